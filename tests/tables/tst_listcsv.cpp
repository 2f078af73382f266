// The lists in and out of CSV files: the access list, the offline list and the SAT list.
// Refused rows are named by line and reason, nothing is imported on "Não", the access list
// keeps its ten-row limit, and a list exported and imported again is the same list.
#include "CsvText.h"
#include "ScriptedOperator.h"
#include "access/AccessList.h"
#include "store/ConsoleTables.h"
#include "store/Table.h"
#include "tables/OfflineList.h"
#include "tables/SatList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Everything one test needs: scripted operator, tables, the three lists and a folder that is
// deleted with the fixture. The lists are built from op and tables, so those two must stay
// declared before them.
struct Fixture {
    ScriptedOperator op;
    ConsoleTables tables;
    AccessList access { tables.lista(), tables.historico(), op };
    OfflineList offline { tables.listaCad(), op };
    SatList sat { tables.listaSAT(), op };
    QTemporaryDir dir;

    Fixture()
    {
        for (Table *table : tables.all()) {
            table->createEmpty();
            table->open();
        }
    }

    // Uses the same file name each time and truncates it, so a second call replaces the first
    // file. The path comes back empty when the bytes could not all be written.
    QString write(const QByteArray &bytes)
    {
        const QString path = dir.filePath(u"entrada.csv"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // The operator picks the file and answers the question.
    void choose(const QString &path, bool yes)
    {
        op.files.enqueue(path);
        // Both answers are queued before the import runs. An import that ends in a message instead
        // of a question leaves its answer in the queue, where the next question of the same
        // fixture would take it.
        op.answers.enqueue(yes);
    }

    // Sets just the badge and the name; the other columns keep what insert() gives a new row,
    // which the export test shows to be Liberado, Acesso, Liberado, NAO and NAO. The short badge
    // is stored filled with zeros to 16 digits.
    void addListRow(const QString &badge, const QString &name)
    {
        Table &t = tables.lista();
        QVERIFY(t.insert());
        t.setValue("Cracha", badge);
        t.setValue("Nome", name);
        QVERIFY(t.post());
    }
};

// Serves both as the start of imported files and as the exact start expected of an exported one.
// The literal is split after the byte order mark because the C of Cracha is a hexadecimal digit
// and would be read as part of the escape.
const QByteArray kAccessHeader = "\xEF\xBB\xBF" "Cracha;Nome;Estado;Linha1;Linha2;Cracha e Digital;Retem\r\n";

// Values come in the table's own row order, so comparing them checks the sorting as well as the
// content.
QStringList column(const Table &table, const QString &field)
{
    QStringList values;
    for (int row = 0; row < table.recordCount(); ++row)
        values.append(table.textAt(row, table.fieldIndex(field)));
    return values;
}

// A copy of all fields of all rows as text, which stays valid for comparison after the table is
// emptied and filled again.
QList<QStringList> rowsOf(const Table &table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table.recordCount(); ++row) {
        QStringList values;
        for (int field = 0; field < table.fields().size(); ++field)
            values.append(table.textAt(row, field));
        rows.append(values);
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. Each test, and each data row, builds its own Fixture, so no list or
// queued answer carries over.
class TestListCsv : public QObject {
    Q_OBJECT

private slots:
    void accessRowsRefusedByLine_data();
    void accessRowsRefusedByLine();
    void accessRowsStoredAsTheListKeepsThem();
    void cancelImportsNothing();
    void accessListKeepsItsTenRows();
    void duplicatesOfListedBadgesAndOfEarlierLines();
    void brokenFilesNameFileAndLine_data();
    void brokenFilesNameFileAndLine();
    void columnsFoundByTitleInAnyOrder();
    void manyRefusalsListTheFirstOnes();
    void exportThenImportGivesTheSameList_data();
    void exportThenImportGivesTheSameList();
    void exportedFileIsTheDialect();
    void offlineRowsRefusedByLine_data();
    void offlineRowsRefusedByLine();
    void offlineCodesLosingTheirZeroGetItBack();
    void satBadgesFilledAndRefused();
};

// Each row breaks one rule and is otherwise acceptable, so the expected reason can come from that
// rule alone.
void TestListCsv::accessRowsRefusedByLine_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty badge") << QByteArray(";Ana;Liberado;Acesso;Liberado;NAO;NAO") << u"Cracha vazio."_s;
    QTest::newRow("letters in badge") << QByteArray("12a4;Ana;Liberado;Acesso;Liberado;NAO;NAO")
                                      << u"Cracha \"12a4\" não é só de algarismos."_s;
    QTest::newRow("badge too long") << QByteArray("12345678901234567;Ana;Liberado;Acesso;Liberado;NAO;NAO")
                                    << u"Cracha 12345678901234567 tem 17 algarismos; o máximo é 16."_s;
    QTest::newRow("nobody's badge") << QByteArray("0000;Ana;Liberado;Acesso;Liberado;NAO;NAO")
                                    << u"Cracha 0000 não é de ninguém (só zeros)."_s;
    QTest::newRow("no name") << QByteArray("42;;Liberado;Acesso;Liberado;NAO;NAO") << u"Nome vazio."_s;
    // One character more than the 40 allowed.
    QTest::newRow("name too long") << QByteArray("42;" + QByteArray(41, 'x') + ";Liberado;Acesso;Liberado;NAO;NAO")
                                   << u"Nome tem 41 caracteres; o máximo é 40."_s;
    // The three bytes are the star in UTF-8. The file can carry it but Windows-1252 has no place
    // for it, so the row is refused rather than stored with a substitute.
    QTest::newRow("name outside Windows-1252")
        << QByteArray("42;Ana \xE2\x98\x85;Liberado;Acesso;Liberado;NAO;NAO")
        << u"Nome tem um caractere que a lista não guarda: \"★\" (U+2605)."_s;
    QTest::newRow("line break in a display line")
        << QByteArray("42;Ana;Liberado;\"Aces\nso\";Liberado;NAO;NAO")
        << u"Linha1 tem uma quebra de linha ou um caractere de controle."_s;
    QTest::newRow("display line too long") << QByteArray("42;Ana;Liberado;Acesso;Liberado para todos;NAO;NAO")
                                           << u"Linha2 tem 19 caracteres; o máximo é 16."_s;
    QTest::newRow("unknown state") << QByteArray("42;Ana;Suspenso;Acesso;Liberado;NAO;NAO")
                                   << u"Estado \"Suspenso\" não é Liberado nem Bloqueado."_s;
    QTest::newRow("fingerprint choice") << QByteArray("42;Ana;Liberado;Acesso;Liberado;Talvez;NAO")
                                        << u"Cracha e Digital \"Talvez\" não é Sim nem Nao."_s;
    // The first letter alone is not taken as an abbreviation, although upper and lower case are
    // treated alike.
    QTest::newRow("retained choice") << QByteArray("42;Ana;Liberado;Acesso;Liberado;NAO;N")
                                     << u"Retem \"N\" não é NAO nem SIM."_s;
    QTest::newRow("too few fields") << QByteArray("42;Ana;Liberado") << u"tem 3 campos e a linha dos títulos tem 7."_s;
}

void TestListCsv::accessRowsRefusedByLine()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, reason);
    Fixture f;
    // A good row before and after the refused one: the refusal names its own line.
    const QString path = f.write(kAccessHeader + "1;Bia;Liberado;Acesso;Liberado;NAO;NAO\r\n" + row
        + "\r\n3;Caio;Bloqueado;Acesso;Negado;Sim;SIM\r\n");
    f.choose(path, true);
    f.access.importCsv();
    // The question is the one thing shown; a confirmed import adds no closing message.
    QCOMPARE(f.op.shown.size(), 1);
    const ScriptedOperator::Shown &question = f.op.shown.first();
    QVERIFY(question.question);
    QCOMPARE(question.title, u"Importar CSV"_s);
    QCOMPARE(question.text,
        u"Importar 2 registros de %1 na Lista de Acesso?\n\nOs registros são acrescentados aos que a lista já tem; nenhum é substituído."
        "\n\n1 linha recusada:\nlinha 3: %2"_s.arg(QDir::toNativeSeparators(path), reason));
    // A refused row does not hold back the good ones around it.
    QCOMPARE(column(f.tables.lista(), "Cracha"), (QStringList { u"0000000000000001"_s, u"0000000000000003"_s }));
}

void TestListCsv::accessRowsStoredAsTheListKeepsThem()
{
    Fixture f;
    // State, fingerprint choice and retention are typed in lower case on purpose, and the first
    // display line has spaces at both ends, which must arrive unchanged.
    f.choose(f.write(kAccessHeader + "42;Conceição Araújo;bloqueado;\" Acesso \";Negado;sim;sim\r\n"), true);
    f.access.importCsv();
    Table &t = f.tables.lista();
    QCOMPARE(t.recordCount(), 1);
    // The badge filled to 16, the state and retention as the grid offers them (the decisions
    // compare them exactly), the fingerprint choice as written (it is read in any case).
    QCOMPARE(rowsOf(t).first(), (QStringList { u"0000000000000042"_s, u"Conceição Araújo"_s, u"Bloqueado"_s,
                                    u" Acesso "_s, u"Negado"_s, u"sim"_s, u"SIM"_s }));
    // The imported row is one the access requests find.
    QVERIFY(f.access.locate(u"0000000000000042"_s));
}

void TestListCsv::cancelImportsNothing()
{
    Fixture f;
    f.addListRow(u"7"_s, u"ZE"_s);
    // The file itself is good, so the answer No is all that keeps the row out.
    f.choose(f.write(kAccessHeader + "1;Bia;Liberado;Acesso;Liberado;NAO;NAO\r\n"), false);
    f.access.importCsv();
    QCOMPARE(f.op.shown.size(), 1);
    QVERIFY(f.op.shown.first().question);
    QCOMPARE(column(f.tables.lista(), "Cracha"), QStringList { u"0000000000000007"_s });

    // Closing the file chooser asks nothing and changes nothing either.
    f.access.importCsv();
    // No file is queued any more, so the scripted chooser returns nothing, as a closed one does.
    // The count is still the one from the first import.
    QCOMPARE(f.op.shown.size(), 1);
    QCOMPARE(f.tables.lista().recordCount(), 1);
}

void TestListCsv::accessListKeepsItsTenRows()
{
    Fixture f;
    for (int i = 1; i <= 7; ++i)
        f.addListRow(QString::number(100 + i), u"P%1"_s.arg(i));
    QByteArray bytes = kAccessHeader;
    for (int i = 1; i <= 5; ++i)
        bytes += QByteArray::number(i) + ";N" + QByteArray::number(i) + ";Liberado;Acesso;Liberado;NAO;NAO\r\n";
    f.choose(f.write(bytes), true);
    f.access.importCsv();
    const QString refusal = u"a lista chegaria a mais de 10 linhas, o máximo que ela guarda."_s;
    // The limit is applied before the question, so the operator agrees to the number that really
    // goes in.
    QVERIFY2(f.op.shown.first().text.contains(u"Importar 3 registros"_s), qPrintable(f.op.shown.first().text));
    QVERIFY(f.op.shown.first().text.contains(u"2 linhas recusadas:\nlinha 5: %1\nlinha 6: %1"_s.arg(refusal)));
    QCOMPARE(f.tables.lista().recordCount(), 10);

    // A full list imports nothing, and says so without a question.
    f.choose(f.write(kAccessHeader + "99;Zeca;Liberado;Acesso;Liberado;NAO;NAO\r\n"), true);
    f.access.importCsv();
    // The second entry is the message for the full list; the first is still the question of the
    // earlier import.
    QCOMPARE(f.op.shown.size(), 2);
    QVERIFY(!f.op.shown.last().question);
    // A warning, not an error: the file could be read, but none of its rows can be taken.
    QCOMPARE(f.op.shown.last().icon, MessageIcon::Warning);
    QVERIFY(f.op.shown.last().text.startsWith(u"Nenhum registro de "_s));
    QVERIFY(f.op.shown.last().text.endsWith(u"linha 2: %1"_s.arg(refusal)));
    QCOMPARE(f.tables.lista().recordCount(), 10);
}

void TestListCsv::duplicatesOfListedBadgesAndOfEarlierLines()
{
    Fixture f;
    f.addListRow(u"42"_s, u"ANA"_s);
    f.choose(f.write(kAccessHeader + "0042;Outra;Liberado;Acesso;Liberado;NAO;NAO\r\n"
                                     "5;Bia;Liberado;Acesso;Liberado;NAO;NAO\r\n"
                                     "0000000000000005;Bia 2;Liberado;Acesso;Liberado;NAO;NAO\r\n"),
        true);
    f.access.importCsv();
    QVERIFY(f.op.shown.first().text.endsWith(
        u"2 linhas recusadas:\nlinha 2: Cracha 0000000000000042 já está na lista.\n"
        "linha 4: Cracha 0000000000000005 repete a linha 3."_s));
    // Bia comes first although ANA was there before, because 5 sorts ahead of 42. The first of two
    // equal lines is the one kept.
    QCOMPARE(column(f.tables.lista(), "Nome"), (QStringList { u"Bia"_s, u"ANA"_s }));
}

// Faults in the structure of the file, as opposed to a single row, refuse the file as a whole.
void TestListCsv::brokenFilesNameFileAndLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // The line named is the one where the quote opens, not the end of the file where the fault is
    // noticed.
    QTest::newRow("unclosed quote") << QByteArray(kAccessHeader + "1;\"Bia;Liberado;Acesso;Liberado;NAO;NAO\r\n")
                                    << u"Linha 2: as aspas abertas nesta linha não se fecham até o fim do arquivo."_s;
    QTest::newRow("empty file") << QByteArray()
                                << u"Ele está vazio; a primeira linha deve ter os títulos Cracha; Nome; Estado; Linha1; Linha2; Cracha e Digital; Retem."_s;
    QTest::newRow("missing column") << QByteArray("Cracha;Nome;Estado;Linha1;Linha2;Retem\r\n")
                                    << u"Linha 1: falta a coluna \"Cracha e Digital\"; a primeira linha deve ter os títulos Cracha; Nome; Estado; Linha1; Linha2; Cracha e Digital; Retem."_s;
    // A comma does not separate fields, so the whole line is read as one unknown title.
    QTest::newRow("comma separated") << QByteArray("Cracha,Nome,Estado,Linha1,Linha2,Cracha e Digital,Retem\r\n")
                                     << u"Linha 1: a coluna \"Cracha,Nome,Estado,Linha1,Linha2,Cracha e Digital,Retem\" não é desta lista; as colunas são Cracha; Nome; Estado; Linha1; Linha2; Cracha e Digital; Retem."_s;
    // The titles match without regard to case, so nome repeats Nome; the message uses the list's
    // own spelling.
    QTest::newRow("column twice") << QByteArray("Cracha;Nome;nome;Estado;Linha1;Linha2;Cracha e Digital;Retem\r\n")
                                  << u"Linha 1: a coluna \"Nome\" aparece duas vezes."_s;
}

void TestListCsv::brokenFilesNameFileAndLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    Fixture f;
    const QString path = f.write(bytes);
    f.choose(path, true);
    f.access.importCsv();
    // One error and no question: there is nothing to agree to, and the queued Yes stays unused.
    QCOMPARE(f.op.shown.size(), 1);
    QCOMPARE(f.op.shown.first().icon, MessageIcon::Error);
    QCOMPARE(f.op.shown.first().text,
        u"O arquivo %1 não pôde ser importado. %2"_s.arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(f.tables.lista().recordCount(), 0);

    // A file that is not there is named too.
    const QString missing = f.dir.filePath(u"nao-existe.csv"_s);
    f.choose(missing, true);
    f.access.importCsv();
    // Just the start is compared, since the rest is the reason for the failed open, whose wording
    // is not the test's concern.
    QVERIFY(f.op.shown.last().text.startsWith(u"Não foi possível abrir o arquivo %1: "_s.arg(QDir::toNativeSeparators(missing))));
}

void TestListCsv::columnsFoundByTitleInAnyOrder()
{
    Fixture f;
    // Titles typed without accents or in another case are the same columns.
    f.choose(f.write("retem;CRACHA E DIGITAL;Linha2;Linha1;Estado;nome;cracha\n"
                     "NAO;Nao;Liberado;Acesso;Liberado;Bia;9\n"),
        true);
    f.access.importCsv();
    // The values land in the table's field order, whatever the order in the file.
    QCOMPARE(rowsOf(f.tables.lista()), (QList<QStringList> { { u"0000000000000009"_s, u"Bia"_s, u"Liberado"_s,
                                           u"Acesso"_s, u"Liberado"_s, u"Nao"_s, u"NAO"_s } }));
}

void TestListCsv::manyRefusalsListTheFirstOnes()
{
    Fixture f;
    QByteArray bytes = "Crach\xC3\xA1\r\n1\r\n";
    for (int i = 0; i < 25; ++i)
        bytes += "x\r\n";
    f.choose(f.write(bytes), true);
    f.sat.importCsv();
    const QString text = f.op.shown.first().text;
    QVERIFY(text.contains(u"25 linhas recusadas:\nlinha 3: Crachá \"x\" não é só de algarismos."_s));
    QVERIFY(text.contains(u"\nlinha 12: "_s));
    QVERIFY(!text.contains(u"\nlinha 13: "_s));
    QVERIFY(text.endsWith(u"\n... e mais 15 linhas."_s));
    QCOMPARE(f.tables.listaSAT().recordCount(), 1);
}

void TestListCsv::exportThenImportGivesTheSameList_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("access") << u"access"_s;
    QTest::newRow("offline") << u"offline"_s;
    QTest::newRow("sat") << u"sat"_s;
}

void TestListCsv::exportThenImportGivesTheSameList()
{
    QFETCH(QString, list);
    Fixture f;
    // The branches below fill the chosen list with awkward content and set these three, so the
    // round trip itself is written once for all lists.
    Table *table = nullptr;
    std::function<void()> exportCsv;
    std::function<void()> importCsv;
    if (list == u"access") {
        table = &f.tables.lista();
        // Quotes and a semicolon inside the name force the export to quote the field and double
        // its quotes.
        f.addListRow(u"12"_s, u"O \"Zé\"; da Conceição"_s);
        // These signs exist in Windows-1252 but not in Latin-1, so a conversion through Latin-1
        // would lose them.
        f.addListRow(u"7"_s, u"€ Œ Ÿ “aspas” — ok"_s);
        table->last();
        table->edit();
        table->setValue("Linha1", u" espaço "_s);
        table->setValue("ExigeDigital", u"Sim"_s);
        QVERIFY(table->post());
        exportCsv = [&f] { f.access.exportCsv(); };
        importCsv = [&f] { f.access.importCsv(); };
    } else if (list == u"offline") {
        table = &f.tables.listaCad();
        f.offline.generate(u"3"_s);
        f.offline.novo();
        // The name needs quoting too, and with 12 characters stays within the offline list's 16.
        OfflineList::Entry entry { u"99"_s, u"Açaí; \"Ltda\""_s, u"02"_s, u"05"_s, {} };
        entry.readers[0] = entry.readers[6] = true;
        QVERIFY(f.offline.gravar(entry));
        exportCsv = [&f] { f.offline.exportCsv(); };
        importCsv = [&f] { f.offline.importCsv(); };
    } else {
        table = &f.tables.listaSAT();
        f.sat.generate(u"4"_s);
        exportCsv = [&f] { f.sat.exportCsv(); };
        importCsv = [&f] { f.sat.importCsv(); };
    }
    const QList<QStringList> before = rowsOf(*table);
    // With a single row, a wrong order would go unnoticed.
    QVERIFY(before.size() >= 2);

    const QString path = f.dir.filePath(u"lista.csv"_s);
    // The save chooser takes its answer from the same queue as the open chooser.
    f.op.files.enqueue(path);
    exportCsv();
    // The rows go out a chunk per turn of the event loop; the message comes at the end.
    QTRY_COMPARE(f.op.shown.size(), 1);
    QCOMPARE(f.op.shown.first().title, u"Exportar CSV"_s);
    QVERIFY2(f.op.shown.first().text.endsWith(u": %1 em %2."_s.arg(u"%1 registros"_s.arg(before.size()),
                 QDir::toNativeSeparators(path))),
        qPrintable(f.op.shown.first().text));

    // Emptied first, because badges still in the list would be refused as duplicates.
    table->emptyTable();
    f.choose(path, true);
    importCsv();
    QVERIFY(f.op.shown.last().question);
    // The stem matches both the singular and the plural of the refusal text.
    QVERIFY(!f.op.shown.last().text.contains(u"recusad"_s));
    // Every field must match exactly, including outer spaces and the case of Sim.
    QCOMPARE(rowsOf(*table), before);
}

void TestListCsv::exportedFileIsTheDialect()
{
    Fixture f;
    f.addListRow(u"5"_s, u"Ana; Bia"_s);
    const QString path = f.dir.filePath(u"acesso.csv"_s);
    f.op.files.enqueue(path);
    f.access.exportCsv();
    QTRY_COMPARE(f.op.shown.size(), 1);
    QCOMPARE(f.op.saveChoosers.size(), 1);
    QCOMPARE(f.op.saveChoosers.first().proposed, u"ListaAcesso.csv"_s);
    QCOMPARE(f.op.saveChoosers.first().defaultSuffix, u"csv"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: byte order mark, titles, CRLF line ends, and quotes around the one
    // field that contains the separator.
    QCOMPARE(file.readAll(), kAccessHeader + "0000000000000005;\"Ana; Bia\";Liberado;Acesso;Liberado;NAO;NAO\r\n");

    // A folder that cannot take the file: the message names it and says why.
    const QString nowhere = f.dir.filePath(u"falta/acesso.csv"_s);
    f.op.files.enqueue(nowhere);
    f.access.exportCsv();
    // Checked without waiting, unlike the export above: a file that cannot be created is reported
    // before exportCsv() returns.
    QCOMPARE(f.op.shown.last().icon, MessageIcon::Error);
    QCOMPARE(f.op.shown.size(), 2);
    QVERIFY(f.op.shown.last().text.startsWith(u"Não foi possível criar o arquivo %1: "_s.arg(QDir::toNativeSeparators(nowhere))));
}

void TestListCsv::offlineRowsRefusedByLine_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("reason");

    QTest::newRow("badge") << QByteArray("abc;Ana;01;03;01") << u"Código \"abc\" não é só de algarismos."_s;
    QTest::newRow("name too long") << QByteArray("1;Ana Maria da Silva;01;03;01") << u"Nome tem 18 caracteres; o máximo é 16."_s;
    QTest::newRow("schedule too long") << QByteArray("1;Ana;123;03;01") << u"Horário \"123\" deve ter 2 caracteres, como 01."_s;
    // An empty code is refused, whereas a single digit is filled: 1 becomes 01.
    QTest::newRow("schedule empty") << QByteArray("1;Ana;;03;01") << u"Horário \"\" deve ter 2 caracteres, como 01."_s;
    QTest::newRow("mask not hexadecimal") << QByteArray("1;Ana;01;G3;01") << u"Leitores \"G3\" não é uma máscara de 00 a 7F."_s;
    // 80 is valid hexadecimal but one above the highest mask, 7F; the row before it fails for not
    // being hexadecimal at all.
    QTest::newRow("mask above 7F") << QByteArray("1;Ana;01;80;01") << u"Leitores \"80\" não é uma máscara de 00 a 7F."_s;
    QTest::newRow("release code") << QByteArray("1;Ana;01;03;abc") << u"Liberado \"abc\" deve ter 2 caracteres, como 01."_s;
}

void TestListCsv::offlineRowsRefusedByLine()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, reason);
    Fixture f;
    // The literal is split after the accented letter because the d that follows would be read as
    // part of the hexadecimal escape.
    f.choose(f.write("C\xC3\xB3" "digo;Nome;Hor\xC3\xA1rio;Leitores;Liberado\r\n" + row + "\r\n2;Bia;01;03;01\r\n"), true);
    f.offline.importCsv();
    QVERIFY(f.op.shown.first().text.endsWith(u"1 linha recusada:\nlinha 2: %1"_s.arg(reason)));
    QCOMPARE(column(f.tables.listaCad(), "Codigo"), QStringList { u"0000000000000002"_s });
}

void TestListCsv::offlineCodesLosingTheirZeroGetItBack()
{
    Fixture f;
    // What a spreadsheet leaves of 0000000000001234, "01" and "03" once it has read them as
    // numbers; imported rows follow the list's rows, in the file's order.
    f.offline.generate(u"1"_s);
    f.choose(f.write("C\xC3\xB3" "digo;Nome;Hor\xC3\xA1rio;Leitores;Liberado\n1234;MARIA SILVA;1;3;1\n77;Jo;12;7f;02\n"), true);
    f.offline.importCsv();
    // A record is 16 digits, the name padded with spaces to 16, then schedule, readers and release
    // code of two characters each. MARIA SILVA has 11 letters and spaces, so five are added, and
    // 1, 3 and 1 become 010301. Record 0 is the generated row.
    QCOMPARE(f.offline.record(1), u"0000000000001234MARIA SILVA     010301"_s);
    // The mask typed as 7f is stored in capitals.
    QCOMPARE(f.offline.record(2), u"0000000000000077Jo              127F02"_s);
    QVERIFY(!f.offline.sendProblem());
}

void TestListCsv::satBadgesFilledAndRefused()
{
    Fixture f;
    f.sat.generate(u"2"_s);
    f.choose(f.write("\xEF\xBB\xBF" "Crach\xC3\xA1\r\n10\r\n2\r\n\r\n;\r\n0009\r\n"), true);
    f.sat.importCsv();
    QVERIFY(f.op.shown.first().text.contains(u"Importar 2 registros"_s));
    QVERIFY(f.op.shown.first().text.endsWith(u"linha 3: Crachá 0000000000000002 já está na lista."_s));
    // Sorted as the list keeps its badges.
    QCOMPARE(column(f.tables.listaSAT(), "Cracha"),
        (QStringList { u"0000000000000001"_s, u"0000000000000002"_s, u"0000000000000009"_s, u"0000000000000010"_s }));
}

// Runs on a core application without a display, which still provides the event loop the export
// needs. The moc file is included below because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestListCsv)
#include "tst_listcsv.moc"
