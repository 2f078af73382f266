// Whether a file's field list is the table's own, alone: the console's seven tables and the
// field lists a file may bring.
#include "store/ConsoleTables.h"
#include "store/Table.h"
#include "store/TableFileCheck.h"

#include <QtTest>

// Runs TableFileCheck::foreignReason against real ConsoleTables objects and compares its answer,
// word for word, with the Portuguese text expected. Qt Test pairs each slot with the one of the
// same name ending in _data, running it once per row. One pair varies the field list, the other
// the number of rows held.
class TestTableFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void fieldLists_data()
    {
        // QFETCH finds columns by name and type, so a change here must be repeated in fieldLists.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("packetFields");
        QTest::addColumn<QString>("reason"); // empty: the table's own

        QTest::newRow("the SAT list's own")
            << "cdsListaSAT" << QStringList { "Cracha" } << QString();
        QTest::newRow("names in another case")
            << "cdsListaSAT" << QStringList { "CRACHA" } << QString();
        // A partial list passes, though Cracha alone would be refused for this table, being the
        // whole of the SAT list's.
        QTest::newRow("some of the fields, by hand")
            << "cdsLista" << QStringList { "Cracha", "Nome" } << QString();
        QTest::newRow("the table's fields and one more")
            << "cdsDigitais" << QStringList { "Cracha", "digital", "Dedo", "Extra" } << QString();
        // Sharing Cracha with the checked table does not help: the list as a whole matches another
        // table's, and the reason names that table's file.
        QTest::newRow("the access list's in the SAT list's place")
            << "cdsListaSAT"
            << QStringList { "Cracha", "Nome", "Estado", "Linha1", "Linha2", "ExigeDigital",
                   "Retem" }
            << "os campos do arquivo (Cracha, Nome, Estado, Linha1, Linha2, ExigeDigital, Retem) "
               "são os de "
               "Lista.xml: é o arquivo de outra tabela";
        QTest::newRow("the SAT list's in the access list's place, in another case")
            << "cdsLista" << QStringList { "cracha" }
            << "os campos do arquivo (cracha) são os de ListaSAT.xml: é o arquivo de outra tabela";
        QTest::newRow("no field of the table")
            << "cdsSinaleiros" << QStringList { "Codigo", "Outro" }
            << "nenhum campo do arquivo (Codigo, Outro) é desta tabela, que tem Duracao, "
               "DiaSemana, Hora";
        // With an empty list, the reason shows the word nenhum between the parentheses.
        QTest::newRow("no field at all")
            << "cdsSinaleiros" << QStringList()
            << "nenhum campo do arquivo (nenhum) é desta tabela, que tem Duracao, DiaSemana, Hora";
    }

    void fieldLists()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, packetFields);
        QFETCH(QString, reason);
        ConsoleTables tables;
        const QList<const Table *> withFiles { &tables.lista(), &tables.digitais(),
            &tables.listaCad(), &tables.horarios(), &tables.sinaleiros(), &tables.listaSAT() };
        const Table *checked = nullptr;
        // An unknown name leaves checked null, and the QVERIFY below ends the test before it is
        // dereferenced.
        for (const Table *t : withFiles)
            checked = t->name() == table ? t : checked;
        QVERIFY(checked);
        const std::optional<QString> got
            = TableFileCheck::foreignReason(*checked, packetFields, withFiles);
        // An absent reason becomes the empty string that marks acceptance in the rows.
        QCOMPARE(got.value_or(QString()), reason);
    }

    void rowsBeyondTheTablesMost_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<QString>("reason");
        // The bound is inclusive: 3 rows of 3 pass, 4 of 3 do not.
        QTest::newRow("at the most") << 3 << 3 << QString();
        QTest::newRow("one more") << 4 << 3
                                  << "o arquivo tem 4 registros, e a tabela guarda no máximo 3";
        // A maximum of 0 means unlimited, so 50 rows pass.
        QTest::newRow("no bound") << 50 << 0 << QString();
    }

    void rowsBeyondTheTablesMost()
    {
        QFETCH(int, rows);
        QFETCH(int, maxRows);
        QFETCH(QString, reason);
        ConsoleTables tables;
        Table &sat = tables.listaSAT();
        sat.createEmpty();
        sat.open();
        for (int i = 1; i <= rows; ++i) {
            QVERIFY(sat.insert());
            // Pads to 16 digits, so row 1 holds 0000000000000001 and each row differs.
            sat.setValue("Cracha", QString::number(i).rightJustified(16, u'0'));
            QVERIFY(sat.post());
        }
        // The fields are the table's own and no other table is offered, leaving the row count as
        // the thing tested.
        const std::optional<QString> got
            = TableFileCheck::foreignReason(sat, { QStringLiteral("Cracha") }, { &sat }, maxRows);
        QCOMPARE(got.value_or(QString()), reason);
    }
};

QTEST_GUILESS_MAIN(TestTableFileCheck)
#include "tst_tablefilecheck.moc"
