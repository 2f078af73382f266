// The offline tables' transfers end to end: the console and the terminal simulator over
// loopback TCP, and the console on one end of a pseudo-terminal with the test as the terminal.
#include "Clock.h"
#include "FixedPeriod.h"
#include "Packets.h"
#include "PseudoTerminal.h"
#include "ScriptedOperator.h"
#include "SimulatedTerminal.h"
#include "TerminalPair.h"
#include "link/Reassembler.h"
#include "shell/Console.h"
#include "store/Table.h"
#include "tables/TableTransfers.h"

#include <QtTest>

namespace {

// Upper bound for each wait on a signal or a condition. The waits return as soon as what they wait
// for happens, so the full five seconds are spent only when a test is failing.
constexpr int kWaitMs = 5000;
// The one-byte answer that accepts a row or a unit. The pseudo-terminal test writes it when it
// plays the terminal and expects it when the console receives.
const QByteArray kAck(1, '\x06');
// Closes a stream of units sent to the console, which answers with the same byte.
const QByteArray kEnd(1, char(0xAA));
const QString kSendError = QStringLiteral("Erro Ao Enviar Dados.");

// Reads the rows as displayed, in the table's current order, one string a row: a bell comes out as
// "07:30|Segunda à Sexta|5". Rows hidden by the current view are left out, so callers that need
// the whole time table call showAll() first.
QStringList rowsOf(Table &table, const QStringList &fields)
{
    QStringList rows;
    for (int row = 0; row < table.visibleRowCount(); ++row) {
        QStringList values;
        for (const QString &field : fields)
            values << table.textAt(row, table.fieldIndex(field));
        rows << values.join(u'|');
    }
    return rows;
}

// Ties a memory of the terminal to the console table holding the same data, and to the columns
// compared after a round trip.
struct Kind {
    TableMemory::Kind memory;
    QString table;
    QStringList fields;
};

} // namespace

// One console and one simulated terminal serve all the tests but the last, which builds a console
// of its own. They stay connected from initTestCase() to cleanupTestCase(), so a test that changes
// a setting of either must leave it as init() or the next test expects it.
class TestTableTransfers : public QObject {
    Q_OBJECT

private:
    // The directory, the operator and the clock are handed to the console, so they are declared
    // before it and outlive it.
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<SimulatedTerminal> m_terminal;
    quint16 m_port = 0;

    // Valid only while m_console exists, that is between initTestCase() and cleanupTestCase().
    TableTransfers &transfers() { return m_console->tableTransfers(); }
    ConsoleTables &tables() { return m_console->tables(); }

    // Fills all four tables, whichever one the test then sends. The first list row gets a name
    // with an accented letter and the first bell a time and day of its own, so the round trip also
    // covers a character outside ASCII and rows that differ from the generated ones. Day 8 is
    // displayed as "Segunda à Sexta".
    void fillTables()
    {
        transfers().offlineList().generate(QStringLiteral("3"));
        Table &cad = tables().listaCad();
        cad.first();
        cad.setText("Nome", QStringLiteral("JOSÉ"));
        cad.post();
        transfers().timeTables().generate(QStringLiteral("2"));
        transfers().bellSchedules().generate(QStringLiteral("2"));
        Table &bells = tables().sinaleiros();
        bells.first();
        bells.setValue("Hora", QTime(7, 30));
        bells.setValue("DiaSemana", 8);
        bells.post();
        transfers().satList().generate(QStringLiteral("11"));
    }

    // Waits until the send loop has ended, with the outcome.
    RowSender::Outcome sendAndWait(const std::function<void()> &click)
    {
        // The spy has to exist before the click, and the signal has to arrive while wait() runs
        // the event loop. A time-out or a second finish is reported as Cancelled, which no caller
        // expects, so the comparison in the test fails.
        QSignalSpy finished(&transfers().sender(), &RowSender::finished);
        click();
        if (!finished.wait(kWaitMs) || finished.size() != 1)
            return RowSender::Outcome::Cancelled;
        return finished.first().first().value<RowSender::Outcome>();
    }

private slots:
    // The order matters: the console must be listening before its port is known, and the terminal
    // needs that port to connect.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_port = listenForTerminals(m_console->settings(), m_console->link());
        QVERIFY(m_port != 0);
        m_terminal = std::make_unique<SimulatedTerminal>(QStringLiteral("01"));
        // The console sets the terminal's clock once it is connected, so this signal shows that
        // data already flows between the two. The spy is made before connecting so that it cannot
        // miss it.
        QSignalSpy clockSet(m_terminal.get(), &SimulatedTerminal::dateTimeSet);
        m_terminal->connectTcp(QStringLiteral("127.0.0.1"), m_port, kWaitMs);
        QVERIFY(clockSet.wait(kWaitMs));
        m_console->settings().setText(Key::edIP, QStringLiteral("127.0.0.1"));
    }

    // Qt Test runs this before each test function and again before each data row. The terminal's
    // memory and the operator's queued answers are not reset here: a test that depends on the
    // terminal's records sets them itself, and a queued answer has to be used up by the test that
    // queued it.
    void init()
    {
        for (Table *table : { &tables().listaCad(), &tables().horarios(), &tables().sinaleiros(),
                 &tables().listaSAT() })
            table->emptyTable();
        // Comes after the tables are emptied, so that the time tables start from an empty table
        // and not from the view the previous test left.
        transfers().timeTables().startUp();
        m_operator.shown.clear();
        m_terminal->setFailureMode(FailureMode::None());
        // failures() shortens this bound; the normal one must be back before any other transfer
        // runs.
        m_console->link().setSilenceBound(Reassembler::kWatchdogMs);
    }

    // The terminal goes first, while the console it is connected to still exists.
    void cleanupTestCase()
    {
        m_terminal.reset();
        m_console.reset();
    }

    // The number is an index into the kinds, send and receive arrays of roundTrip(), so the four
    // must keep the same order.
    void roundTrip_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("offline list") << 0;
        QTest::newRow("time tables") << 1;
        QTest::newRow("bell schedules") << 2;
        QTest::newRow("SAT list") << 3;
    }
    // Each table goes to the terminal and comes back the same.
    void roundTrip()
    {
        QFETCH(int, kind);
        const QStringList timeFields = TimeTables::timeFields();
        const Kind kinds[] = {
            { TableMemory::Kind::List, "cdsListaCad", { "Codigo", "Nome", "Horario", "Leitores", "Libterminal" } },
            { TableMemory::Kind::TimeTables, "cdsHorarios", QStringList { "NumTabela" } + timeFields },
            { TableMemory::Kind::Bells, "cdsSinaleiros", { "Hora", "DiaSemana", "Duracao" } },
            { TableMemory::Kind::Sat, "cdsListaSAT", { "Cracha" } },
        };
        const Kind &k = kinds[kind];
        fillTables();
        Table &table = *tables().byName(k.table);
        // Without this the snapshot could hold only the time table in view, and the comparison
        // after the reception would cover less than was sent.
        transfers().timeTables().showAll();
        QStringList before = rowsOf(table, k.fields);
        const std::function<void()> send[] = { [this] { transfers().btnEnviarListaClick(); },
            [this] { transfers().btnEnviarHorClick(); }, [this] { transfers().btnEnvSinaleirosClick(); },
            [this] { transfers().btnEnviarListaSATClick(); } };
        const std::function<void()> receive[] = { [this] { transfers().btnReceberListaClick(); },
            [this] { transfers().btnReceberHorClick(); }, [this] { transfers().btnRecSinaleirosClick(); },
            [this] { transfers().btnReceberListaSATClick(); } };

        QCOMPARE(sendAndWait(send[kind]), RowSender::Outcome::Completed);
        // The loop does not wait for the last acknowledgement; the terminal stores what it
        // acknowledged.
        QTRY_COMPARE_WITH_TIMEOUT(m_terminal->tables().records(k.memory).size(),
            kind == 1 ? 2 : int(before.size()), kWaitMs);
        // A time table travels as one record however many rows it fills in the console, which is
        // why two records are awaited for kind 1 and one for each row otherwise. The copy is kept
        // to compare with what the second send delivers.
        const QList<QByteArray> atTerminal = m_terminal->tables().records(k.memory);
        for (const QByteArray &record : atTerminal)
            QCOMPARE(record.size(), TableMemory::recordLength(k.memory));
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.takeFirst().title, QStringLiteral("Envio de Tabela"));

        // Received time tables replace those held, so they are left in place and the count must
        // still be 2 at the end. The other receptions add to the rows already there, and without
        // emptying the table each row would appear twice.
        if (kind != 1)
            table.emptyTable();
        QSignalSpy done(m_terminal.get(), &SimulatedTerminal::streamFinished);
        receive[kind]();
        QVERIFY(done.wait(kWaitMs));
        transfers().timeTables().showAll();
        QStringList after = rowsOf(table, k.fields);
        // Names come back as they travel, filled with spaces to 16 characters.
        if (kind == 0) {
            // Only the expected rows are changed. Nome is the second column, so values[1] is
            // padded: "JOSÉ" is expected back as those four letters and twelve spaces.
            for (QString &row : before) {
                QStringList values = row.split(u'|');
                values[1] = RPad(values[1], 16);
                row = values.join(u'|');
            }
        }
        // In the order they went: a table sent back reaches the terminal as it came.
        QCOMPARE(after, before);
        // This send starts from the rows as received, with the names already padded, and must
        // still give the same records.
        QCOMPARE(sendAndWait(send[kind]), RowSender::Outcome::Completed);
        QTRY_COMPARE_WITH_TIMEOUT(m_terminal->tables().records(k.memory), atTerminal, kWaitMs);
        if (kind == 1) {
            // Two tables went out and two came back; four would mean that the reception had
            // appended them.
            QCOMPARE(transfers().timeTables().tableCount(), 2);
            QCOMPARE(transfers().timeTables().currentTable(), 0);
            QCOMPARE(m_console->settings().text(Key::lbNumTabela), QStringLiteral(" 0 "));
        }
    }

    // The console holds badges 1 and 2 and receives 5 and then 1. Badge 1 is kept twice, since a
    // reception does not drop duplicates, and the 5 that arrived first ends up last because the
    // SAT list is sorted.
    void receivedRowsAreAdded()
    {
        m_terminal->tables().setRecords(TableMemory::Kind::Sat, { "0000000000000005", "0000000000000001" });
        transfers().satList().generate(QStringLiteral("2"));
        QSignalSpy done(m_terminal.get(), &SimulatedTerminal::streamFinished);
        transfers().btnReceberListaSATClick();
        QVERIFY(done.wait(kWaitMs));
        QCOMPARE(rowsOf(tables().listaSAT(), { "Cracha" }),
            QStringList({ "0000000000000001", "0000000000000001", "0000000000000002", "0000000000000005" }));
    }

    // The operator is in the middle of a row when the terminal's rows of that table arrive:
    // a complete row is stored beside them, one without its badge comes back in a message,
    // and no received row takes the typing or is written over by it.
    void operatorsRowWhenTheTerminalSends_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("pending"); // 0 nothing typed, 1 a row being entered, 2 an edit
        QTest::addColumn<QString>("typedBadge");
        QTest::addColumn<QString>("kept"); // a row the table must hold afterwards, "" none
        QTest::addColumn<QString>("message"); // part of the message shown, "" none

        // The columns are kind, pending, typedBadge, kept and message. This row starts with one
        // generated entry, stores the typed one as badge 777 and receives two, which makes four
        // rows.
        QTest::newRow("list: new row stored") << 0 << 1 << "777" << "0000000000000777|MARIA" << "";
        QTest::newRow("list: edited row stored") << 0 << 2 << "0000000000000001" << "0000000000000001|MARIA" << "";
        QTest::newRow("list: new row without badge given back")
            << 0 << 1 << "" << "" << "A linha 1 da tabela \"Lista Offline\" estava em edição";
        QTest::newRow("list: nothing typed, nothing said") << 0 << 0 << "" << "" << "";
        QTest::newRow("bells: edited row stored") << 2 << 2 << "" << "09:15|Todos os Dias|5" << "";
        QTest::newRow("SAT: new badge stored") << 3 << 1 << "42" << "0000000000000042" << "";
        // A badge of 0 counts as missing: the row is not stored, and the table ends with the two
        // received badges only.
        QTest::newRow("SAT: badge 0 given back") << 3 << 1 << "0" << "" << "Informe o Crachá!!!";
    }

    void operatorsRowWhenTheTerminalSends()
    {
        QFETCH(int, kind);
        QFETCH(int, pending);
        QFETCH(QString, typedBadge);
        QFETCH(QString, kept);
        QFETCH(QString, message);

        const TableMemory::Kind memory[] = { TableMemory::Kind::List, TableMemory::Kind::TimeTables,
            TableMemory::Kind::Bells, TableMemory::Kind::Sat };
        // A list record is 38 characters: 16 for the badge, 16 for the name padded with spaces,
        // and six digits. A bell is eight digits: 0730 for the time, 08 for the day, 05 for the
        // duration. The slot for time tables is empty here and in the arrays below; a data row of
        // kind 1 would need all of them filled, as its table pointer is null and its receive
        // function is empty.
        const QList<QByteArray> sent[] = {
            { "0000000000000501PEDRO           010301", "0000000000000502ANA             020302" },
            {},
            { "07300805", "12001003" },
            { "0000000000000901", "0000000000000902" },
        };
        m_terminal->tables().setRecords(memory[kind], sent[kind]);
        OfflineList &list = transfers().offlineList();
        OfflineList::Entry typed { typedBadge, QStringLiteral("MARIA"), QStringLiteral("01"),
            QStringLiteral("01"), {} };
        // Stands in for the entry fields of the form: the list calls it to learn what the operator
        // has typed so far.
        list.setTypedEntry([&typed] { return typed; });
        const QStringList fields[] = { { "Codigo", "Nome" }, {}, { "Hora", "DiaSemana", "Duracao" },
            { "Cracha" } };
        Table *tablesByKind[] = { &tables().listaCad(), nullptr, &tables().sinaleiros(),
            &tables().listaSAT() };
        Table &table = *tablesByKind[kind];

        // Each branch leaves the table with a row open when pending is not 0. Nothing is posted
        // here, so it is the reception that has to settle the row.
        if (kind == 0) {
            list.generate(QStringLiteral("1"));
            if (pending == 1)
                list.novo();
            else if (pending == 2)
                list.editarCancelar();
        } else if (kind == 2) {
            transfers().bellSchedules().generate(QStringLiteral("1"));
            table.first();
            QVERIFY(table.setValue("Hora", QTime(9, 15)));
        } else {
            QVERIFY(table.insert());
            QVERIFY(table.setText("Cracha", typedBadge));
        }
        // A row still being inserted is not counted, so a new row that gets stored adds one to
        // this number, while an edited row is already part of it.
        const int before = table.recordCount(); // without a row being entered

        QSignalSpy done(m_terminal.get(), &SimulatedTerminal::streamFinished);
        const std::function<void()> receive[] = { [this] { transfers().btnReceberListaClick(); }, {},
            [this] { transfers().btnRecSinaleirosClick(); }, [this] { transfers().btnReceberListaSATClick(); } };
        receive[kind]();
        QVERIFY(done.wait(kWaitMs));
        // The callback refers to the local variable typed, so it is removed once the transfer is
        // over.
        list.setTypedEntry({});

        // Whether the row was stored or given back, no edit may stay open after the reception.
        QCOMPARE(table.state(), Table::State::Browse);
        QCOMPARE(list.mode(), OfflineList::Mode::Browsing);
        const QStringList rows = rowsOf(table, fields[kind]);
        const bool added = pending == 1 && !kept.isEmpty();
        // For "list: new row stored" this is 1 + 1 + 2 = 4, for the edited row 1 + 0 + 2 = 3, and
        // for SAT badge 0 it is 0 + 0 + 2 = 2.
        QCOMPARE(rows.size(), before + (added ? 1 : 0) + int(sent[kind].size()));
        if (!kept.isEmpty())
            QVERIFY2(rows.contains(kept), qPrintable(rows.join(u'/')));
        // Every received record is there whole, none written over by the typing.
        for (const QByteArray &unit : sent[kind]) {
            // Builds the start of the row as rowsOf() gives it. A list unit gets a bar after its
            // 16-character badge, the bell "07300805" becomes "07:30|", and a SAT badge is used as
            // it is. For bells only the time is compared.
            const QString expected = kind == 0 ? QString::fromLatin1(unit.left(16) + '|' + unit.mid(16, 16))
                : kind == 2 ? QStringLiteral("%1:%2|").arg(QString::fromLatin1(unit.left(2)), QString::fromLatin1(unit.mid(2, 2)))
                            : QString::fromLatin1(unit);
            QVERIFY2(std::any_of(rows.begin(), rows.end(), [&](const QString &r) { return r.startsWith(expected); }),
                qPrintable(expected));
        }
        // The reception ends with its own message, after anything the operator's row caused.
        QVERIFY(!m_operator.shown.isEmpty());
        // Taking the report out leaves only what the operator's own row caused, which must be
        // nothing or exactly one message.
        const ScriptedOperator::Shown report = m_operator.shown.takeLast();
        QCOMPARE(report.title, QStringLiteral("Recepção de Tabela"));
        QVERIFY2(report.text.startsWith(QStringLiteral("%1 registro").arg(sent[kind].size())),
            qPrintable(report.text));
        QVERIFY(!report.waited);
        if (message.isEmpty()) {
            QVERIFY(m_operator.shown.isEmpty());
        } else {
            QCOMPARE(m_operator.shown.size(), 1);
            QVERIFY2(m_operator.shown.first().text.contains(message), qPrintable(m_operator.shown.first().text));
            QVERIFY(!m_operator.shown.first().waited);
            // The message for the list also repeats the typed name, so the entry is not lost with
            // the row.
            if (kind == 0)
                QVERIFY(m_operator.shown.first().text.contains(QStringLiteral("Nome \"MARIA\"")));
        }
    }

    // A list that holds a badge twice goes to the terminal only when the operator says so.
    void repeatedBadgesAskBeforeSending_data()
    {
        QTest::addColumn<int>("kind"); // 0 offline list, 3 SAT list
        QTest::addColumn<bool>("sendAnyway");
        QTest::newRow("offline list, No") << 0 << false;
        QTest::newRow("offline list, Yes") << 0 << true;
        QTest::newRow("SAT list, No") << 3 << false;
        QTest::newRow("SAT list, Yes") << 3 << true;
    }

    // Generating two rows and then one gives the badges 1, 2, 1. The offline list has the repeated
    // badge in rows 1 and 3; the SAT list sorts to 1, 1, 2 and has it in rows 1 and 2.
    void repeatedBadgesAskBeforeSending()
    {
        QFETCH(int, kind);
        QFETCH(bool, sendAnyway);
        const TableMemory::Kind memory = kind == 0 ? TableMemory::Kind::List : TableMemory::Kind::Sat;
        // The terminal keeps its records between tests, so they are cleared for the three awaited
        // below to come from this send.
        m_terminal->tables().setRecords(memory, {});
        if (kind == 0) {
            transfers().offlineList().generate(QStringLiteral("2"));
            transfers().offlineList().generate(QStringLiteral("1"));
        } else {
            transfers().satList().generate(QStringLiteral("2"));
            transfers().satList().generate(QStringLiteral("1"));
        }
        QSignalSpy lines(m_terminal.get(), &SimulatedTerminal::lineReceived);
        // Queued before the click, because the question is asked and answered while the click is
        // handled.
        m_operator.answers.enqueue(sendAnyway);
        const QString listName = kind == 0 ? QStringLiteral("Lista Offline") : QStringLiteral("Lista SAT");
        if (sendAnyway) {
            QCOMPARE(sendAndWait([this, kind] {
                kind == 0 ? transfers().btnEnviarListaClick() : transfers().btnEnviarListaSATClick();
            }),
                RowSender::Outcome::Completed);
            QTRY_COMPARE_WITH_TIMEOUT(m_terminal->tables().records(memory).size(), 3, kWaitMs);
            // The question comes first and the report last. Removing the report leaves the
            // question alone, so the checks after the branches hold for both answers.
            QCOMPARE(m_operator.shown.size(), 2);
            QVERIFY(m_operator.shown.takeLast().text.startsWith(QStringLiteral("3 registros enviados ao terminal ")));
        } else {
            kind == 0 ? transfers().btnEnviarListaClick() : transfers().btnEnviarListaSATClick();
            // Nothing signals that a send did not happen, so the test lets some time pass and then
            // checks that no line reached the terminal.
            expectQuietFor(200);
            QCOMPARE(lines.size(), 0);
        }
        QCOMPARE(m_operator.shown.size(), 1);
        const ScriptedOperator::Shown &asked = m_operator.shown.first();
        QVERIFY(asked.question);
        QCOMPARE(asked.preselected, DefaultAnswer::No);
        // The offline list keeps its rows where they were added; the SAT list sorts them.
        const QString rows = kind == 0 ? QStringLiteral("linhas 1 e 3") : QStringLiteral("linhas 1 e 2");
        QVERIFY2(asked.text.startsWith(QStringLiteral("A %1 tem crachás repetidos: 0000000000000001 nas %2.").arg(listName, rows)),
            qPrintable(asked.text));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("rowsAtTerminal");
        QTest::newRow("refused at row 3") << "nak-on-row=3" << 3;
        // Row 3 goes unanswered; the silence timeout sets both indications, so row 4 still
        // goes out before the message.
        QTest::newRow("silent after row 2 on TCP") << "silent-after=2" << 4;
    }
    void failures()
    {
        QFETCH(QString, mode);
        QFETCH(int, rowsAtTerminal);
        // A short silence bound makes the unanswered row fail after 300 ms instead of the normal
        // watchdog time.
        m_console->link().setSilenceBound(300);
        m_terminal->setFailureMode(*FailureMode::parse(mode));
        // Six rows leave some unsent in both cases, so a loop that went on after the failure would
        // show up in the count.
        transfers().offlineList().generate(QStringLiteral("6"));
        QSignalSpy rows(m_terminal.get(), &SimulatedTerminal::rowReceived);
        QCOMPARE(sendAndWait([this] { transfers().btnEnviarListaClick(); }), RowSender::Outcome::Failed);
        QTRY_COMPARE_WITH_TIMEOUT(rows.size(), rowsAtTerminal, kWaitMs);
        // The wait above stops as soon as the expected count is reached. The pause and the second
        // comparison catch a row sent after that.
        expectQuietFor(50);
        QCOMPARE(rows.size(), rowsAtTerminal);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.first().text, kSendError);
        QCOMPARE(m_operator.shown.first().title, QStringLiteral("Atenção"));
        // The silent terminal's connection may have been reset: bring it back for the next.
        m_terminal->setFailureMode(FailureMode::None());
    }

    // The directions are named from the console's side: startSatSend() makes the console send its
    // list, and startSatReceive() makes it take the terminal's.
    void terminalStartsTheSatTransfers()
    {
        transfers().satList().generate(QStringLiteral("3"));
        QSignalSpy rows(m_terminal.get(), &SimulatedTerminal::rowReceived);
        QSignalSpy finished(&transfers().sender(), &RowSender::finished);
        QVERIFY(m_terminal->startSatSend());
        QVERIFY(finished.wait(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(m_terminal->tables().records(TableMemory::Kind::Sat).size(), 3, kWaitMs);

        // Emptied so that the three rows counted at the end can only be those sent back by the
        // terminal.
        tables().listaSAT().emptyTable();
        QSignalSpy done(m_terminal.get(), &SimulatedTerminal::streamFinished);
        m_terminal->startSatReceive();
        QVERIFY(done.wait(kWaitMs));
        QCOMPARE(tables().listaSAT().recordCount(), 3);
    }

    // The table is empty after init(). The send loop still reports that it has finished, but not
    // even an opening line goes out.
    void emptySatListSendsNothing()
    {
        QSignalSpy lines(m_terminal.get(), &SimulatedTerminal::lineReceived);
        QSignalSpy finished(&transfers().sender(), &RowSender::finished);
        QVERIFY(m_terminal->startSatSend());
        QVERIFY(finished.wait(kWaitMs));
        expectQuietFor(100);
        QCOMPARE(lines.size(), 0);
    }

    void badTimeTableIsNotStored()
    {
        QSignalSpy sent(&m_console->trafficLog(), &TrafficLog::sent);
        // One whole time table is 84 times of four digits, 336 characters. Replacing characters 4
        // to 7 changes the second time, and "0961" is refused because its minutes exceed 59.
        QByteArray unit = QByteArray("0600").repeated(84);
        unit.replace(4, 4, "0961");
        m_terminal->tables().setRecords(TableMemory::Kind::TimeTables, { unit });
        // The console does not acknowledge the bad unit, so the terminal's stream ends by its
        // watchdog; 300 ms keeps that wait short.
        m_terminal->setStreamWatchdogMs(300);
        QSignalSpy failed(m_terminal.get(), &SimulatedTerminal::streamFailed);
        transfers().btnReceberHorClick();
        QVERIFY(failed.wait(kWaitMs));
        // One bad time refuses the whole table: the 83 good ones are not stored either.
        QCOMPARE(tables().horarios().recordCount(), 0);
        QStringList lines;
        for (const auto &line : std::as_const(sent))
            lines << line.first().toString();
        QVERIFY(lines.contains(u"Erro: horário inválido \"0961\" na tabela 1, dia 1 (1PerEntFim)"_qs));
        // The log writes an acknowledgement as the address in brackets followed by the byte 0x06;
        // its absence shows that the unit was not accepted.
        QVERIFY(!lines.contains(u"[127.0.0.1]\x06"_qs));
        QVERIFY(m_operator.shown.isEmpty());
        // init() does not restore this value, so it is put back here for the tests that follow.
        m_terminal->setStreamWatchdogMs(SimulatedTerminal::kStreamWatchdogMs);
    }

    // Uses its own console, directory and operator, so neither the TCP connection nor the shared
    // tables take part. The test plays the terminal byte by byte, which lets it check exactly what
    // the console writes and when.
    void receiveOverAPseudoTerminal()
    {
        PseudoTerminal line;
        QVERIFY(line.isValid());
        QTemporaryDir dir;
        ScriptedOperator op;
        Console console(dir.path(), op, m_clock);
        QVERIFY(console.start());
        // The port's path has to be set before btIniciarClick(), which opens it.
        console.settings().serialPort(1).port = line.slavePath();
        console.link().btIniciarClick();
        QVERIFY(console.link().serialPortOpen(1));
        line.releaseSlave();
        // The result includes the end marker itself, so a result equal to kAck means that nothing
        // else came before the acknowledgement.
        auto readUntil = [&line](const QByteArray &end) { return line.readUntil(end, kWaitMs); };
        // Takes the line the console writes on opening the port, so that the next read starts with
        // the answer to the button.
        QVERIFY(readUntil("\r").contains(";01;"));
        QSignalSpy sent(&console.trafficLog(), &TrafficLog::sent);

        console.tableTransfers().btnRecSinaleirosClick();
        QCOMPARE(readUntil("\r"), QByteArray("01;49;\r"));
        // The terminal repeats the command and sends the first unit right behind it in the same
        // write; the console has to separate the two.
        line.write("01;49;\r07300805");
        QCOMPARE(readUntil(kAck), kAck);
        // The unit "25001005" arrives in two pieces and has to be joined before it is judged. Hour
        // 25 does not exist, so no acknowledgement may follow.
        line.write("2500");
        line.write("1005");
        expectQuietFor(100);
        QCOMPARE(line.readAvailable(), QByteArray());
        // A good unit after the refused one is still accepted, so a bad bell does not end the
        // reception.
        line.write("00001005");
        QCOMPARE(readUntil(kAck), kAck);
        line.write(kEnd);
        QCOMPARE(readUntil(kEnd), kEnd);
        // The bells stay in the order of arrival, with 07:30 before 00:00.
        QCOMPARE(rowsOf(console.tables().sinaleiros(), { "Hora", "DiaSemana", "Duracao" }),
            QStringList({ "07:30|Segunda à Sexta|5", "00:00|Todos os Dias|5" }));
        QStringList lines;
        for (const auto &l : std::as_const(sent))
            lines << l.first().toString();
        QVERIFY(lines.contains(u"Erro: sinaleiro \"25001005\": horário inválido \"25:00\""_qs));
        // Only the rows stored count; the one refused stays in the terminal.
        QCOMPARE(op.shown.size(), 1);
        QCOMPARE(op.shown.takeFirst().text,
            QStringLiteral("2 registros recebidos do terminal %1 em \"Sinaleiros\".").arg(line.slavePath()));

        // And a list sent the other way, acknowledged byte by byte.
        console.tableTransfers().offlineList().generate(QStringLiteral("2"));
        console.tableTransfers().btnEnviarListaClick();
        // The opening line announces the number of rows in five digits, here 00002. The first row
        // goes out after the terminal has repeated the command.
        QCOMPARE(readUntil("\r"), QByteArray("01;40;00002;\r"));
        line.write("01;40;\r");
        // 38 characters of record and the closing carriage return.
        QCOMPARE(readUntil("\r").size(), 39);
        line.write(kAck);
        QCOMPARE(readUntil("\r").size(), 39);
        // The second row is left unacknowledged on purpose: the send loop ends without waiting for
        // the last answer.
        QTRY_VERIFY_WITH_TIMEOUT(!console.tableTransfers().sender().isRunning(), kWaitMs);
        QCOMPARE(op.shown.size(), 1);
        QCOMPARE(op.shown.first().text,
            QStringLiteral("2 registros enviados ao terminal %1 (\"Lista Offline\").").arg(line.slavePath()));
    }
};

// The tests need an event loop for signals and sockets but no windows, so a main function without
// a GUI is enough.
QTEST_GUILESS_MAIN(TestTableTransfers)
#include "tst_tabletransfers.moc"
