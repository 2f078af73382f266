// The offline tables' records and page operations, without any link: known-answer records,
// generation, the reader mask, the time-table navigation and the checks before sending.
#include "ScriptedOperator.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"
#include "Packets.h"
#include "store/ConsoleTables.h"
#include "store/RepeatedBadges.h"
#include "store/Table.h"
#include "tables/BellSchedules.h"
#include "tables/OfflineList.h"
#include "tables/SatList.h"
#include "tables/TableTransfers.h"
#include "tables/TimeTables.h"

#include <QtTest>

namespace {

// Checks each offline table from both sides: rows put in by generation, by the page's operations
// or by a received unit, and the fixed-width text that comes out as a record. The page objects are
// built anew in each test over tables shared by the whole class, which init() empties before every
// test function and data row. The settings are shared too but keep their values, so the time-table
// label may hold what an earlier test wrote. Questions to the operator take their answers from a
// queue filled beforehand, and messages are read back from the same scripted operator.
const QString kGeneratedDay = QStringLiteral("060007000800090010001100120013001400150016001700");

// Leaves each table open and without rows. init() closes the tables before calling this, because
// they are still open from the previous test.
void openAll(ConsoleTables &tables)
{
    for (Table *table : tables.all()) {
        table->createEmpty();
        table->open();
    }
}

// Reads the text as the grid shows it, through the current filter and order: a time comes back as
// "07:30", not "0730", and with one time table in view only its seven days are listed.
QStringList column(Table &table, const QString &field)
{
    QStringList values;
    for (int row = 0; row < table.visibleRowCount(); ++row)
        values << table.textAt(row, table.fieldIndex(field));
    return values;
}

} // namespace

class TestTableRecords : public QObject {
    Q_OBJECT

private:
    // One set for the whole class, so a test must not count on rows, messages or answers left by
    // another. init() clears those; m_settings it does not clear.
    ConsoleTables m_tables;
    Settings m_settings;
    ScriptedOperator m_operator;

private slots:
    void init()
    {
        // init() runs before every data row, but the catalogue is declared just once, as the
        // settings object lives on between tests.
        if (!m_settings.contains(TimeTables::kLabel))
            SettingsCatalog::declareAll(m_settings);
        for (Table *table : m_tables.all())
            table->close();
        openAll(m_tables);
        m_operator.shown.clear();
        // An answer left in the queue would otherwise be given to the next test's first question.
        m_operator.answers.clear();
    }

    // Five digits is a minimum width, not a limit: 3 becomes "00003", while 100000 keeps its six
    // digits rather than losing one. An empty table is announced with a count of zero.
    void announcement_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("three rows of the list") << 40 << 3 << "01;40;00003;";
        QTest::newRow("empty list") << 40 << 0 << "01;40;00000;";
        QTest::newRow("empty bell schedule") << 48 << 0 << "01;48;00000;";
        QTest::newRow("a hundred thousand rows take six digits") << 40 << 100000 << "01;40;100000;";
        QTest::newRow("time tables") << 42 << 2 << "01;42;00002;";
        QTest::newRow("SAT list") << 60 << 12 << "01;60;00012;";
    }
    void announcement()
    {
        QFETCH(int, code);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(TableTransfers::announcement(QStringLiteral("01"), code, count), expected);
    }

    // A record is 38 characters: 16 of code, 16 of name and three pairs of digits. "MARIA SILVA"
    // has 11 letters and gets 5 spaces, "ANA" has 3 and gets 13, and a name of 20 loses its last
    // 4.
    void listRecord_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("five spaces after the name")
            << "MARIA SILVA" << "0000000000001234MARIA SILVA     010301";
        QTest::newRow("a long name is cut to 16")
            << "ABCDEFGHIJKLMNOPQRST" << "0000000000001234ABCDEFGHIJKLMNOP010301";
        QTest::newRow("a short name gets 13 spaces")
            << "ANA" << "0000000000001234ANA             010301";
    }
    void listRecord()
    {
        QFETCH(QString, nome);
        QFETCH(QString, expected);
        OfflineList list(m_tables.listaCad(), m_operator);
        list.novo();
        // Only the first two reader boxes are ticked and the other five stay false. That is mask
        // 03, the middle pair of the closing "010301".
        list.gravar({ QStringLiteral("0000000000001234"), nome, QStringLiteral("01"),
            QStringLiteral("01"), { true, true } });
        const QString record = list.record(0);
        QCOMPARE(record, expected);
        QCOMPARE(record.size(), OfflineList::kRecordLength);
    }

    void listGenerate()
    {
        OfflineList list(m_tables.listaCad(), m_operator);
        list.generate(QStringLiteral("2"));
        Table &t = m_tables.listaCad();
        QCOMPARE(t.recordCount(), 2);
        QStringList records { list.record(0), list.record(1) };
        // Sorted before comparing, so the test does not depend on the order in which generated
        // rows are stored.
        records.sort();
        QCOMPARE(records,
            QStringList({ "0000000000000001Nome 00000000001010301",
                "0000000000000002Nome 00000000002010301" }));
        // A second generation adds its rows to those already there: 2 and 2 make 4.
        list.generate(QStringLiteral("2"));
        QCOMPARE(t.recordCount(), 4);
    }

    void quantityNotANumber_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "abc";
    }
    // The four pages share one rule: a quantity that is not an integer gives one message quoting
    // the text, even when it is empty, and stores nothing.
    void quantityNotANumber()
    {
        QFETCH(QString, quantity);
        OfflineList list(m_tables.listaCad(), m_operator);
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        BellSchedules bells(m_tables.sinaleiros(), m_operator);
        SatList sat(m_tables.listaSAT(), m_operator);
        list.generate(quantity);
        times.generate(quantity);
        bells.generate(quantity);
        sat.generate(quantity);
        QCOMPARE(m_operator.shown.size(), 4);
        for (const auto &shown : std::as_const(m_operator.shown))
            QCOMPARE(shown.text, QStringLiteral("'%1' is not a valid integer value").arg(quantity));
        for (Table *t : { &m_tables.listaCad(), &m_tables.horarios(), &m_tables.sinaleiros(),
                 &m_tables.listaSAT() })
            QCOMPARE(t->recordCount(), 0);
    }

    // The lowest bit is the first box: hex 45 is 64 + 4 + 1, which ticks boxes 1, 3 and 7. From 80
    // up no box is ticked at all, so C1 does not show the two low bits it also contains.
    void readerMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QList<bool>>("boxes");
        QTest::newRow("03") << "03" << QList<bool> { true, true, false, false, false, false, false };
        QTest::newRow("45") << "45" << QList<bool> { true, false, true, false, false, false, true };
        QTest::newRow("7F") << "7F" << QList<bool> { true, true, true, true, true, true, true };
        QTest::newRow("80 and up: none") << "80" << QList<bool>(7, false);
        QTest::newRow("C1: none") << "C1" << QList<bool>(7, false);
        QTest::newRow("lower case") << "0a" << QList<bool> { false, true, false, true, false, false, false };
    }
    void readerMask()
    {
        QFETCH(QString, mask);
        QFETCH(QList<bool>, boxes);
        const auto readers = OfflineList::MarcaLeitoresLiberados(mask);
        // A mask of 80 or more still gives a result, with all boxes empty. That is different from
        // text that is not hexadecimal, which is an error and shows no boxes.
        QVERIFY(readers);
        QCOMPARE(QList<bool>(readers->begin(), readers->end()), boxes);
    }

    void gravarStoresTheMaskInHex()
    {
        OfflineList list(m_tables.listaCad(), m_operator);
        list.novo();
        QCOMPARE(list.mode(), OfflineList::Mode::Inserting);
        // During an insertion the button still reads "Editar"; it turns to "Cancelar" only in the
        // Editing mode.
        QCOMPARE(list.editCaption(), OfflineList::kEditar);
        // "Teclado", "Bio. 1 e 2" and "Prox. 2".
        list.gravar({ QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("01"),
            QStringLiteral("01"), { true, false, true, false, false, false, true } });
        // Boxes 1, 3 and 7 are worth 1 + 4 + 64 = 69, which is 45 in hexadecimal.
        QCOMPARE(m_tables.listaCad().text("Leitores"), QStringLiteral("45"));
        QCOMPARE(list.mode(), OfflineList::Mode::Browsing);
    }

    void notHexMaskShowsTheErrorAndKeepsTheBoxes()
    {
        Table &t = m_tables.listaCad();
        OfflineList list(t, m_operator);
        QSignalSpy shown(&list, &OfflineList::readersShown);
        for (const char *mask : { "03", "ZZ" }) {
            t.append();
            t.setText("Codigo", QStringLiteral("1"));
            t.setText("Leitores", QLatin1String(mask));
            t.post();
        }
        // Adding the rows may already have emitted the signal, so counting starts here. The move
        // to the first row then shows mask 03 once.
        shown.clear();
        t.first();
        QCOMPARE(shown.size(), 1);
        t.next();
        // The count stays at 1: for "ZZ" the signal is not emitted, so the boxes keep the previous
        // row's ticks while the operator gets the error.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.first().text, QStringLiteral("'$ZZ' is not a valid integer value"));
    }

    void editingStates()
    {
        Table &t = m_tables.listaCad();
        OfflineList list(t, m_operator);
        list.generate(QStringLiteral("1"));
        // One button does both jobs: the first press begins editing, the next one drops the
        // changes and returns to browsing.
        list.editarCancelar();
        QCOMPARE(list.mode(), OfflineList::Mode::Editing);
        QCOMPARE(list.editCaption(), OfflineList::kCancelar);
        QVERIFY(!list.novoExcluirEnabled());
        // Ignored while a row is being edited. The table stays in Edit and the change made below
        // belongs to the same row, so cancelling brings the generated name back.
        list.novo();
        QCOMPARE(t.state(), Table::State::Edit);
        t.setText("Nome", QStringLiteral("CHANGED"));
        list.editarCancelar();
        QCOMPARE(list.mode(), OfflineList::Mode::Browsing);
        QCOMPARE(t.text("Nome"), QStringLiteral("Nome 00000000001"));
        QVERIFY(list.novoExcluirEnabled());
        // An insertion is left with "Editar" and then "Cancelar".
        list.novo();
        QCOMPARE(t.state(), Table::State::Insert);
        list.editarCancelar();
        list.editarCancelar();
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.state(), Table::State::Browse);
    }

    void deleteQuestions()
    {
        OfflineList list(m_tables.listaCad(), m_operator);
        SatList sat(m_tables.listaSAT(), m_operator);
        list.generate(QStringLiteral("3"));
        sat.generate(QStringLiteral("3"));
        // The answers are used up in the order of the calls: no and yes for the two single
        // deletions, yes for clearing the offline list, no and yes for clearing the SAT list.
        // Another question in between would shift all that follow.
        for (bool answer : { false, true, true, false, true })
            m_operator.answers.enqueue(answer);
        list.excluir();
        QCOMPARE(m_tables.listaCad().recordCount(), 3);
        list.excluir();
        QCOMPARE(m_tables.listaCad().recordCount(), 2);
        list.limpar();
        QCOMPARE(m_tables.listaCad().recordCount(), 0);
        sat.limpar();
        QCOMPARE(m_tables.listaSAT().recordCount(), 3);
        sat.limpar();
        QCOMPARE(m_tables.listaSAT().recordCount(), 0);
        QStringList questions;
        for (const auto &s : std::as_const(m_operator.shown)) {
            QVERIFY(s.question);
            QCOMPARE(s.title, QStringLiteral("Atenção"));
            questions << s.text;
        }
        QCOMPARE(questions,
            QStringList({ "Deseja realmente excluir o registro?", "Deseja realmente excluir o registro?",
                "Deseja realmente apagar a tabela?", "Deseja realmente Limpar a lista de registros?",
                "Deseja realmente Limpar a lista de registros?" }));
    }

    void generatedTimeTable()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        times.generate(QStringLiteral("1"));
        const QString packet = times.MontaPacoteHorarios();
        QCOMPARE(packet.size(), TimeTables::kPacketLength);
        // A generated day holds twelve times an hour apart, 06:00 to 17:00, in 48 digits. Seven
        // equal days make the 336 characters of a packet.
        QCOMPARE(packet, kGeneratedDay.repeated(7));
    }

    // New numbers follow the highest table and the view moves to the last one made: after 3
    // tables, generating 2 gives 4 and 5 and shows 5. The column below therefore lists only the
    // days of table 5.
    void generateAfterThreeTables()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        for (int i = 0; i < 3; ++i)
            times.newTable();
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 3 "));
        times.generate(QStringLiteral("2"));
        QCOMPARE(times.tableCount(), 5);
        QCOMPARE(times.currentTable(), 5);
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 5 "));
        QCOMPARE(column(m_tables.horarios(), "NumTabela"),
            QStringList({ "5.1", "5.2", "5.3", "5.4", "5.5", "5.6", "5.7" }));
        // Generation writes the number between spaces whatever its length.
        for (int i = 0; i < 5; ++i)
            times.newTable();
        // Five more tables make ten, so this one is number 11, and the label has a space on both
        // sides.
        times.generate(QStringLiteral("1"));
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 11 "));
        times.next();
        QCOMPARE(times.currentTable(), 11);
    }

    // A new table takes the next number, becomes the current one and comes with its seven days but
    // no times, which is why it cannot be sent until they are filled in.
    void newTableWithTwoTables()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        times.newTable();
        times.newTable();
        times.newTable();
        QCOMPARE(times.currentTable(), 3);
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 3 "));
        QCOMPARE(column(m_tables.horarios(), "NumTabela"),
            QStringList({ "3.1", "3.2", "3.3", "3.4", "3.5", "3.6", "3.7" }));
        QCOMPARE(column(m_tables.horarios(), "1PerEntIni"), QStringList(7, QString()));
    }

    void navigation()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        for (int i = 0; i < 12; ++i)
            times.newTable();
        // Creating the tables left number 12 current. startUp() counts those stored and goes back
        // to table 1.
        times.startUp();
        QCOMPARE(times.tableCount(), 12);
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 1 "));
        // Stepping back from the first table changes nothing, just as stepping on from the last
        // one does further down. There is no wrap-around.
        times.previous();
        QCOMPARE(times.currentTable(), 1);
        for (int i = 0; i < 10; ++i)
            times.next();
        // Stepping to a table of two digits writes the label without the closing space that
        // generation leaves: " 11" here against " 11 " there.
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 11"));
        times.next();
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 12"));
        QCOMPARE(column(m_tables.horarios(), "NumTabela").first(), QStringLiteral("12.1"));
        times.next();
        QCOMPARE(times.currentTable(), 12);
        times.previous();
        QCOMPARE(times.currentTable(), 11);
        // The dot in the pattern keeps the numbers apart: '1.%' matches "1.1" but not "11.1", so
        // table 1 is not mixed with tables 10 to 12.
        QCOMPARE(m_tables.horarios().filterText(), QStringLiteral("NumTabela like '11.%'"));
    }

    void startUpWithoutTables()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        // Any leftover text will do: it shows that startUp() rewrites the label even when there is
        // no table to go to.
        m_settings.setText(TimeTables::kLabel, QStringLiteral("x"));
        times.startUp();
        QCOMPARE(times.tableCount(), 0);
        QCOMPARE(times.currentTable(), 0);
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 0 "));
        QVERIFY(!m_tables.horarios().filtered());
    }

    // The first and the last time of day 1 are set so that both ends of the field range are seen
    // to be copied. A time that day 1 lacks is still empty in all seven days.
    void copyToWeek()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        times.newTable();
        Table &t = m_tables.horarios();
        t.first();
        t.setValue("1PerEntIni", QTime(7, 30));
        t.setValue("3PerSaiFim", QTime(18, 15));
        t.post();
        times.copyToWeek();
        QCOMPARE(column(t, "1PerEntIni"), QStringList(7, QStringLiteral("07:30")));
        QCOMPARE(column(t, "3PerSaiFim"), QStringList(7, QStringLiteral("18:15")));
        QCOMPARE(column(t, "2PerEntIni"), QStringList(7, QString()));
    }

    void deleteAllTables()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        times.generate(QStringLiteral("2"));
        // No answer is queued for this first call, and the tables must stay. Only the explicit yes
        // below deletes them and brings count, current table and label to zero.
        times.deleteAll();
        QCOMPARE(times.tableCount(), 2);
        m_operator.answers.enqueue(true);
        times.deleteAll();
        QCOMPARE(times.tableCount(), 0);
        QCOMPARE(times.currentTable(), 0);
        QCOMPARE(m_settings.text(TimeTables::kLabel), QStringLiteral(" 0 "));
        times.showAll();
        QCOMPARE(m_tables.horarios().recordCount(), 0);
    }

    void shortTableRepeatsItsLastDay()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        times.generate(QStringLiteral("2"));
        times.setView(1);
        Table &t = m_tables.horarios();
        t.last();
        // Takes day 7 of table 1 away, leaving thirteen rows. The last row in view is now day 6,
        // and its first time is changed so that it can be told from the others.
        QVERIFY(t.deleteRecord());
        t.last();
        t.setValue("1PerEntIni", QTime(5, 0));
        t.post();
        const QString packet = *times.packetOf(1);
        const QString sixth = QStringLiteral("0500") + kGeneratedDay.mid(4);
        // The packet keeps its full length of seven days: five generated ones, then day 6 twice,
        // the second time in place of the missing day 7.
        QCOMPARE(packet, kGeneratedDay.repeated(5) + sixth + sixth);
        // Thirteen rows announce one table, which goes out short.
        QCOMPARE(times.sendProblem(),
            std::optional<QString>(QStringLiteral("A Tabela 1 tem 6 dia(s); cada tabela precisa dos 7 dias.")));
    }

    void emptyTimeIsRefused()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        times.generate(QStringLiteral("2"));
        QCOMPARE(times.sendProblem(), std::nullopt);
        times.setView(2);
        Table &t = m_tables.horarios();
        // Rows are counted from 0 and days from 1, so row 3 of the view is day 4 in the message.
        t.moveTo(3);
        t.setValue("2PerSaiIni", QVariant());
        t.post();
        QCOMPARE(times.sendProblem(),
            std::optional<QString>(QStringLiteral("A Tabela 2, dia 4, tem um horário vazio (2PerSaiIni).")));
    }

    void receiveTimeTable()
    {
        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        QString error;
        QVERIFY(times.receive(kGeneratedDay.repeated(7).toLatin1(), &error));
        // The same packet again is not taken for a repeat of table 1: each one received becomes
        // the next table, so two of them give 14 rows.
        QVERIFY(times.receive(kGeneratedDay.repeated(7).toLatin1(), &error));
        QCOMPARE(times.tableCount(), 2);
        QCOMPARE(m_tables.horarios().recordCount(), 14);
        QCOMPARE(*times.packetOf(2), kGeneratedDay.repeated(7));
        times.showAll();
        QString bad = kGeneratedDay.repeated(7);
        // Offset 100 skips two days of 48 digits and one time of 4, which is the second time of
        // day 3. The table would have been number 3, hence the place named in the error.
        bad.replace(48 * 2 + 4, 4, QStringLiteral("2500"));
        QVERIFY(!times.receive(bad.toLatin1(), &error));
        QCOMPARE(error, QStringLiteral("Erro: horário inválido \"2500\" na tabela 3, dia 3 (1PerEntFim)"));
        QVERIFY(!times.receive(QString(bad).replace(0, 2, QStringLiteral("  ")).toLatin1(), &error));
        // A refused packet leaves nothing behind, although days 1 and 2 of the first bad one were
        // valid.
        QCOMPARE(m_tables.horarios().recordCount(), 14);
        QCOMPARE(times.tableCount(), 2);
    }

    // A record is hour and minute, then two digits of day and two of duration: 07:30, day 8 and 5
    // seconds give "0730" + "08" + "05". A missing day or duration is written as 00.
    void bellRecord_data()
    {
        QTest::addColumn<QVariant>("hora");
        QTest::addColumn<QVariant>("dia");
        QTest::addColumn<QVariant>("duracao");
        QTest::addColumn<QString>("expected");
        QTest::newRow("07:30 Segunda à Sexta 5 s") << QVariant(QTime(7, 30)) << QVariant(8) << QVariant(5) << "07300805";
        QTest::newRow("99 seconds") << QVariant(QTime(23, 59)) << QVariant(10) << QVariant(99) << "23591099";
        QTest::newRow("no day nor duration") << QVariant(QTime(12, 0)) << QVariant() << QVariant() << "12000000";
    }
    void bellRecord()
    {
        QFETCH(QVariant, hora);
        QFETCH(QVariant, dia);
        QFETCH(QVariant, duracao);
        QFETCH(QString, expected);
        BellSchedules bells(m_tables.sinaleiros(), m_operator);
        Table &t = m_tables.sinaleiros();
        t.insert();
        t.setValue("Hora", hora);
        t.setValue("DiaSemana", dia);
        t.setValue("Duracao", duracao);
        t.post();
        QCOMPARE(bells.record(0), expected);
    }

    void bellGenerateAndDayNames()
    {
        BellSchedules bells(m_tables.sinaleiros(), m_operator);
        Table &t = m_tables.sinaleiros();
        bells.generate(QStringLiteral("3"));
        QCOMPARE(column(t, "DiaSemana"), QStringList(3, QStringLiteral("Todos os Dias")));
        QCOMPARE(column(t, "Hora"), QStringList(3, QStringLiteral("00:00")));
        QCOMPARE(column(t, "Duracao"), QStringList(3, QStringLiteral("5")));
        QCOMPARE(bells.record(0), QStringLiteral("00001005"));
        t.first();
        t.setText("DiaSemana", QStringLiteral("Sábado"));
        t.post();
        // Typed as a name, stored as its place in the list of days, counted from 0 for Domingo.
        QCOMPARE(t.integer("DiaSemana"), 6);
        // A name the list does not hold is refused, naming the row; the day stays as it was.
        m_operator.shown.clear();
        // The name must match the list exactly, capital letter included. The post still goes
        // through with the former day, so the row is left valid and sendProblem() has nothing to
        // report.
        t.setText("DiaSemana", QStringLiteral("sábado"));
        t.post();
        QCOMPARE(t.integer("DiaSemana"), 6);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("A linha 1 não recebeu o Dia da Semana \"sábado\": escolha um dia da lista."));
        QCOMPARE(bells.sendProblem(), std::nullopt);
        QCOMPARE(BellSchedules::fLocateInArray(QStringLiteral("Todos os Dias")), 10);
    }

    void bellWithoutTimeIsRefused()
    {
        BellSchedules bells(m_tables.sinaleiros(), m_operator);
        bells.generate(QStringLiteral("2"));
        Table &t = m_tables.sinaleiros();
        t.last();
        // A generated bell has 00:00, which is a valid time; only a missing one stops the send.
        // The second of the two rows is the one named.
        t.setValue("Hora", QVariant());
        t.post();
        QCOMPARE(bells.sendProblem(),
            std::optional<QString>(QStringLiteral("A linha 2 não tem o Horário do Toque.")));
    }

    // A unit is exactly eight digits, with days from 00 to 10. The duration "-5" would pass as a
    // number, so it shows that digits are required and not just something that converts.
    void bellReceive_data()
    {
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Todos os Dias") << QByteArray("07301005") << true << "Todos os Dias|07:30|5";
        QTest::newRow("hour 25") << QByteArray("25001005") << false << "";
        QTest::newRow("blank minutes") << QByteArray("07  1005") << false << "";
        QTest::newRow("day not a number") << QByteArray("0730xx05") << false << "";
        QTest::newRow("Domingo") << QByteArray("07300005") << true << "Domingo|07:30|5";
        QTest::newRow("day 11, beyond the list") << QByteArray("07301105") << false << "";
        QTest::newRow("day 15") << QByteArray("07301505") << false << "";
        QTest::newRow("duration not a number") << QByteArray("073010-5") << false << "";
        QTest::newRow("short unit") << QByteArray("0730100") << false << "";
    }
    void bellReceive()
    {
        QFETCH(QByteArray, unit);
        QFETCH(bool, stored);
        QFETCH(QString, shown);
        BellSchedules bells(m_tables.sinaleiros(), m_operator);
        Table &t = m_tables.sinaleiros();
        QString error;
        QCOMPARE(bells.receive(unit, &error), stored);
        QCOMPARE(t.recordCount(), stored ? 1 : 0);
        // A refused unit must give a reason and a stored one must not, so the error text and the
        // result have to agree in every case.
        QCOMPARE(error.isEmpty(), stored);
        if (stored) {
            QCOMPARE(QStringList({ t.text("DiaSemana"), t.text("Hora"), t.text("Duracao") }).join(u'|'), shown);
            // A stored unit has to come back out unchanged: what one terminal sent can be sent to
            // another as it was.
            QCOMPARE(bells.record(0), QString::fromLatin1(unit));
        }
    }

    void satPaddingAndOrder()
    {
        SatList sat(m_tables.listaSAT(), m_operator);
        Table &t = m_tables.listaSAT();
        sat.salvar(QStringLiteral("42"));
        // An empty badge adds no row, so the count below stays at 1.
        sat.salvar(QString());
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(sat.record(0), QStringLiteral("0000000000000042"));
        sat.generate(QStringLiteral("10"));
        // Each generation starts again from 1 and repeats are allowed: 1 saved, 10 and 3 generated
        // make 14 rows, with badge 1 twice at the top.
        sat.generate(QStringLiteral("3"));
        QCOMPARE(t.recordCount(), 14);
        const QStringList badges = column(t, "Cracha");
        QCOMPARE(badges.mid(0, 2), QStringList(2, QStringLiteral("0000000000000001")));
        // Badges are ordered as text. The padding to 16 digits is what puts 10 right after 9;
        // unpadded, "10" would come before "9".
        QCOMPARE(badges.indexOf(QStringLiteral("0000000000000010")),
            badges.indexOf(QStringLiteral("0000000000000009")) + 1);
        QCOMPARE(badges.last(), QStringLiteral("0000000000000042"));
        // Edited in the grid: posting pads it too.
        t.first();
        t.setText("Cracha", QStringLiteral("7"));
        t.post();
        QVERIFY(column(t, "Cracha").contains(QStringLiteral("0000000000000007")));
    }

    // Nobody's badge (empty, zeros, spaces) is refused when the operator stores a row, with a
    // message, and the row stays to be completed; what a terminal sends is stored as it comes.
    void noBadgeIsRefused_data()
    {
        QTest::addColumn<QString>("badge");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("sixteen zeros") << "0000000000000000";
        QTest::newRow("spaces") << "    ";
    }

    void noBadgeIsRefused()
    {
        QFETCH(QString, badge);
        OfflineList list(m_tables.listaCad(), m_operator);
        list.novo();
        // Refusal keeps the insertion open: the mode, the table's state and the row count stay as
        // novo() left them. The correct badge further down is therefore saved without another
        // novo().
        QVERIFY(!list.gravar({ badge, QStringLiteral("MARIA"), QStringLiteral("01"), QStringLiteral("01"), {} }));
        QCOMPARE(list.mode(), OfflineList::Mode::Inserting);
        QCOMPARE(m_tables.listaCad().state(), Table::State::Insert);
        QCOMPARE(m_tables.listaCad().recordCount(), 0);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.last().text, QStringLiteral("Informe o Código!"));
        QVERIFY(list.gravar({ QStringLiteral("5"), QStringLiteral("MARIA"), QStringLiteral("01"), QStringLiteral("01"), {} }));
        QCOMPARE(m_tables.listaCad().text("Codigo"), QStringLiteral("0000000000000005"));

        SatList sat(m_tables.listaSAT(), m_operator);
        Table &t = m_tables.listaSAT();
        // Unlike the offline list, this page drops the refused row itself and leaves the table
        // browsing.
        sat.salvar(badge);
        QCOMPARE(t.recordCount(), 0);
        QCOMPARE(t.state(), Table::State::Browse); // no pending row left behind
        sat.salvar(QStringLiteral("42"));
        t.first();
        // An empty text is replaced by "0" for the edit in the grid, so the empty case repeats the
        // zero case here.
        t.setText("Cracha", badge.isEmpty() ? QStringLiteral("0") : badge);
        QVERIFY(!t.post());
        QCOMPARE(t.state(), Table::State::Edit);
        QCOMPARE(m_operator.shown.last().text, QStringLiteral("Informe o Crachá!!!"));
        // The refused post left the row in Edit; cancelling restores the stored badge, 42.
        t.cancel();
        QCOMPARE(sat.record(0), QStringLiteral("0000000000000042"));

        list.receive("0000000000000000PEDRO           010301");
        sat.receive("0000000000000000");
        // The all-zero rows count beside the valid ones, 5 in the list and 42 in the SAT table,
        // and no operator was asked.
        QCOMPARE(m_tables.listaCad().recordCount(), 2);
        QCOMPARE(t.recordCount(), 2);
    }

    // Badges are listed in the order of their first row, not by number: 7 opens the list at row 1,
    // so it comes before 3. Rows are counted from 1, and a badge met once, like 5, is left out.
    void repeatedBadgesAreNamed_data()
    {
        QTest::addColumn<QStringList>("badges");
        QTest::addColumn<QString>("described");
        QTest::newRow("none") << QStringList { "1", "2", "3" } << "";
        QTest::newRow("two badges, rows in order")
            << QStringList { "7", "3", "7", "7", "5", "3" }
            << "0000000000000007 nas linhas 1, 3 e 4; 0000000000000003 nas linhas 2 e 6";
        // Seven badges are repeated; five are written out and the other two only counted.
        QTest::newRow("the first five, then how many more")
            << QStringList { "1", "2", "3", "4", "5", "6", "7", "1", "2", "3", "4", "5", "6", "7" }
            << "0000000000000001 nas linhas 1 e 8; 0000000000000002 nas linhas 2 e 9; "
               "0000000000000003 nas linhas 3 e 10; 0000000000000004 nas linhas 4 e 11; "
               "0000000000000005 nas linhas 5 e 12 e mais 2 crachás repetidos";
    }

    void repeatedBadgesAreNamed()
    {
        QFETCH(QStringList, badges);
        QFETCH(QString, described);
        OfflineList list(m_tables.listaCad(), m_operator);
        // The rows come in as received units, a way that accepts repeats. Each badge is padded to
        // 16 digits to make up the 38 characters, and the rows stay in the order they arrived.
        for (const QString &badge : badges)
            list.receive((CompletaCracha(badge) + QStringLiteral("NOME            010301")).toLatin1());
        const QList<RepeatedBadge> repeated = repeatedBadges(m_tables.listaCad(), QStringLiteral("Codigo"));
        QCOMPARE(repeated.isEmpty(), described.isEmpty());
        QCOMPARE(describeRepeatedBadges(repeated), described);
    }

    void receivedRowsAreAdded()
    {
        OfflineList list(m_tables.listaCad(), m_operator);
        SatList sat(m_tables.listaSAT(), m_operator);
        list.generate(QStringLiteral("1"));
        const QByteArray unit("0000000000001234MARIA SILVA     010301");
        list.receive(unit);
        list.receive(unit);
        // One generated row and the same unit twice: receiving neither replaces nor merges equal
        // rows.
        QCOMPARE(m_tables.listaCad().recordCount(), 3);
        Table &t = m_tables.listaCad();
        QVERIFY(t.locate("Codigo", QStringLiteral("0000000000001234")));
        // The name is stored with the spaces that filled it up in the record, not trimmed.
        QCOMPARE(t.text("Nome"), QStringLiteral("MARIA SILVA     "));
        QCOMPARE(t.text("Leitores"), QStringLiteral("03"));
        sat.receive("0000000000000042");
        QCOMPARE(sat.record(0), QStringLiteral("0000000000000042"));
    }

    // The demo's simulated terminals hold these files; each record must be one the console
    // takes, and give back the same record, or the demo shows what a site never would.
    void demoTablesAreTakenAsTheyAre()
    {
        // A file that cannot be opened gives an empty list, which the isEmpty() checks below turn
        // into a failure; without them a missing file would pass with nothing tested.
        const auto records = [](const char *name) {
            QFile file(QStringLiteral(ZPT_SOURCE_DIR "/scripts/demo/") + QLatin1String(name));
            if (!file.open(QIODevice::ReadOnly))
                return QList<QByteArray>();
            QList<QByteArray> lines = file.readAll().split('\n');
            // Trimming also takes off the carriage return of a Windows line end, which would make
            // a record one character too long. Blank lines are then dropped.
            for (QByteArray &line : lines)
                line = line.trimmed();
            lines.removeAll(QByteArray());
            return lines;
        };
        OfflineList list(m_tables.listaCad(), m_operator);
        const QList<QByteArray> people = records("zpt2-list.txt");
        QVERIFY(!people.isEmpty());
        for (const QByteArray &unit : people)
            list.receive(unit);
        QCOMPARE(m_tables.listaCad().recordCount(), people.size());
        QStringList sent;
        for (int row = 0; row < people.size(); ++row)
            sent.append(list.record(row));
        // Looks for each unit anywhere among the records, so the order of the rows is not part of
        // the check.
        for (const QByteArray &unit : people)
            QVERIFY2(sent.contains(QString::fromLatin1(unit)), unit.constData());

        TimeTables times(m_tables.horarios(), m_settings, m_operator);
        const QList<QByteArray> tables = records("zpt2-timetables.txt");
        QVERIFY(!tables.isEmpty());
        QString error;
        for (const QByteArray &unit : tables)
            QVERIFY2(times.receive(unit, &error), qPrintable(error));
        QCOMPARE(times.sendProblem(), std::nullopt);
        // Received tables are numbered from 1 in order of arrival, so line n of the file must come
        // back as packet n. The horarios table has to start empty for this to hold, which init()
        // sees to.
        for (int number = 1; number <= tables.size(); ++number)
            QCOMPARE(times.packetOf(number), std::optional(QString::fromLatin1(tables.at(number - 1))));

        BellSchedules bells(m_tables.sinaleiros(), m_operator);
        const QList<QByteArray> schedules = records("zpt2-bells.txt");
        QVERIFY(!schedules.isEmpty());
        for (const QByteArray &unit : schedules)
            QVERIFY2(bells.receive(unit, &error), qPrintable(error));
        // Being received is not enough: the stored rows must also pass the checks made before
        // sending, and every line of the file must have become a row.
        QCOMPARE(bells.sendProblem(), std::nullopt);
        QCOMPARE(m_tables.sinaleiros().recordCount(), schedules.size());
    }
};

QTEST_GUILESS_MAIN(TestTableRecords)
#include "tst_tablerecords.moc"
