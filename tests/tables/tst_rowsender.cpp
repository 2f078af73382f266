// The send loop shared by the offline tables, over an in-memory serial line: what goes out
// record by record for each way the terminal answers, and the message that ends it.
#include "Clock.h"
#include "FixedPeriod.h"
#include "MemorySerialPort.h"
#include "ScriptedOperator.h"
#include "shell/Console.h"
#include "store/Table.h"
#include "tables/TableTransfers.h"

#include <QtTest>

namespace {

// Builds a whole console for each test and plays the terminal against it: bytes fed to an
// in-memory port are the terminal's answers, and the bytes the console wrote there are cut back
// into records. A test starts its Rig, fills a table and lets a button or a terminal request start
// the loop, then answers record by record. Sending goes on in the event loop, so a test polls for
// a record before answering it. Operator messages are compared as whole lists, so an extra one
// fails as surely as a missing one.
constexpr int kWaitMs = 3000;
// Short enough for a quick suite, long enough to tell from the 10 ms pause.
constexpr int kBoundMs = 300;
// Compared letter for letter with the text shown to the operator, under the title "Atenção",
// whenever a send ends in Failed.
const QString kSendError = QStringLiteral("Erro Ao Enviar Dados.");

// What the terminal does after a record has arrived.
enum class Answer { Ack, Nak, Silent, BothIndications, Cancel };

// Member order matters: console comes last, so the directory, operator, clock and port list it
// refers to exist before it and outlive it. The port factory captures this, so a Rig must stay
// where it was built.
struct Rig {
    QTemporaryDir dir;
    ScriptedOperator op;
    FixedClock clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };
    QList<MemorySerialPort *> ports;
    Console console { dir.path(), op, clock, [this] {
                         // The console takes ownership of the port; the list keeps only a raw
                         // pointer for the test to feed and read, valid as long as the console
                         // keeps the port alive.
                         auto port = std::make_unique<MemorySerialPort>();
                         ports.append(port.get());
                         return port;
                     } };

    bool start()
    {
        if (!console.start())
            return false;
        console.link().btIniciarClick();
        if (ports.isEmpty() || !ports[0]->isOpen())
            return false;
        // Whatever opening the link wrote is dropped, so that records() starts from an empty line
        // and holds only what the table code sends.
        ports[0]->written.clear();
        console.link().setSilenceBound(kBoundMs);
        return true;
    }
    TableTransfers &transfers() { return console.tableTransfers(); }
    MemorySerialPort &port() { return *ports[0]; }
    QStringList records() const
    {
        // Every record ends in a carriage return, so the piece after the last one is not a record
        // and is removed. With nothing written, split still gives one empty piece, and removing it
        // leaves an empty list.
        QStringList lines = QString::fromLatin1(ports[0]->written).split(u'\r');
        lines.removeLast();
        return lines;
    }
    QStringList messages() const
    {
        QStringList texts;
        // Title and text are joined as "title|text", so one comparison covers both, along with the
        // number and order of the messages.
        for (const auto &shown : op.shown)
            texts << shown.title + u'|' + shown.text;
        return texts;
    }
};

} // namespace

// QtTest keeps its data columns as metatypes, so a list of answers needs this before addColumn and
// QFETCH can carry it. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Answer>)

class TestRowSender : public QObject {
    Q_OBJECT

private slots:
    void eachRecord_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("error");
        QTest::addColumn<RowSender::Outcome>("outcome");
        using A = Answer;
        using O = RowSender::Outcome;
        // Three rows need only two answers: the loop completes once the last record is written,
        // without waiting for its acknowledgement.
        QTest::newRow("all acknowledged") << 3 << QList<A> { A::Ack, A::Ack } << 3 << false << O::Completed;
        QTest::newRow("refused at row 2") << 3 << QList<A> { A::Ack, A::Nak } << 2 << true << O::Failed;
        QTest::newRow("refused after the last row: the loop has ended")
            << 2 << QList<A> { A::Ack, A::Nak } << 2 << false << O::Completed;
        QTest::newRow("silent at row 2: its silence sets both, so one more record goes")
            << 4 << QList<A> { A::Ack, A::Silent } << 3 << true << O::Failed;
        QTest::newRow("both indications at once: the pending record still goes")
            << 4 << QList<A> { A::Ack, A::BothIndications } << 3 << true << O::Failed;
        QTest::newRow("empty table") << 0 << QList<A> {} << 0 << false << O::Completed;
        // The cancel comes while row 2 waits for its answer: rows 1 and 2 have gone, rows 3 and 4
        // never do, and the outcome is Cancelled without the error message.
        QTest::newRow("cancel after row 2") << 4 << QList<A> { A::Ack, A::Cancel } << 2 << false << O::Cancelled;
    }
    void eachRecord()
    {
        QFETCH(int, rows);
        QFETCH(QList<Answer>, answers);
        QFETCH(int, sent);
        QFETCH(bool, error);
        QFETCH(RowSender::Outcome, outcome);
        Rig rig;
        QVERIFY(rig.start());
        rig.transfers().satList().generate(QString::number(rows));
        RowSender &sender = rig.transfers().sender();
        QSignalSpy finished(&sender, &RowSender::finished);

        rig.transfers().btnEnviarListaSATClick();
        // The button only announces the row count, padded to five digits: 3 rows give
        // "01;60;00003;". No row goes out until the terminal echoes the code, which is fed below
        // after the announcement has been cleared away.
        QCOMPARE(rig.records(), QStringList { QStringLiteral("01;60;%1;").arg(rows, 5, 10, QLatin1Char('0')) });
        rig.port().written.clear();
        rig.port().feed("01;60;\r");
        for (int i = 0; i < answers.size(); ++i) {
            // Waits until record i + 1 is on the line, so that each answer meets the record it is
            // meant for.
            QTRY_COMPARE_WITH_TIMEOUT(rig.records().size(), i + 1, kWaitMs);
            switch (answers.at(i)) {
            case Answer::Ack:
                rig.port().feed(QByteArray(1, '\x06'));
                break;
            case Answer::Nak:
                rig.port().feed(QByteArray(1, '\x15'));
                break;
            case Answer::Silent:
                break;
            case Answer::BothIndications:
                // What the channel's silence does.
                rig.console.link().setIndications(1, { true, true });
                break;
            case Answer::Cancel:
                sender.cancel();
                break;
            }
        }
        // The signal may already have come while the loop above was polling. wait() looks for a
        // further emission, so calling it then would run into the timeout; the count is checked
        // first.
        QVERIFY(finished.size() == 1 || finished.wait(kWaitMs));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().value<RowSender::Outcome>(), outcome);
        QStringList expected;
        // The generated badges run from 1 in row order, so the first records sent are simply the
        // numbers padded to 16 digits: row 2 is "0000000000000002".
        for (int i = 1; i <= sent; ++i)
            expected << QStringLiteral("%1").arg(i, 16, 10, QLatin1Char('0'));
        QCOMPARE(rig.records(), expected);
        // One message ends the send: the loop's error, or how far it got and to which terminal.
        const QString where = rig.console.link().whereIs(1);
        QString report;
        if (outcome == RowSender::Outcome::Completed)
            report = QStringLiteral("Envio de Tabela|%1 ao terminal %2 (\"Lista SAT\").")
                         .arg(sent == 1 ? QStringLiteral("1 registro enviado")
                                        : QStringLiteral("%1 registros enviados").arg(sent),
                             where);
        else if (outcome == RowSender::Outcome::Cancelled)
            report = QStringLiteral("Envio de Tabela|Envio de \"Lista SAT\" ao terminal %1 cancelado: "
                                    "%2 de %3 registros enviados.\nA tabela do terminal ficou "
                                    "incompleta; envie-a de novo.")
                         .arg(where)
                         .arg(sent)
                         .arg(rows);
        QCOMPARE(rig.messages(), error ? QStringList { u"Atenção|"_qs + kSendError } : QStringList { report });
        QVERIFY(!sender.isRunning());
        // The channel must not be left waiting for an acknowledgement, whichever way the loop
        // ended, including after a last record that nobody answered.
        QVERIFY(!rig.console.link().receiveState(1).awaitingAck);
        // Nothing follows the last record: no end mark, no late record.
        expectQuietFor(3 * RowSender::kRowPauseMs);
        QCOMPARE(rig.records(), expected);
    }

    // The terminal's own request starts the loop here, with no button pressed. Both checks are
    // lower bounds: the pause comes before the first record as well as between an acknowledgement
    // and the next one.
    void recordsArePaced()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.transfers().offlineList().generate(QStringLiteral("2"));
        QElapsedTimer clock;
        clock.start();
        rig.port().feed("01;40;\r");
        QTRY_COMPARE_WITH_TIMEOUT(rig.records().size(), 1, kWaitMs);
        QVERIFY(clock.elapsed() >= RowSender::kRowPauseMs);
        clock.restart();
        rig.port().feed(QByteArray(1, '\x06'));
        QTRY_COMPARE_WITH_TIMEOUT(rig.records().size(), 2, kWaitMs);
        QVERIFY(clock.elapsed() >= RowSender::kRowPauseMs);
        // Already finished with the second of two records written and not yet acknowledged.
        QVERIFY(!rig.transfers().sender().isRunning());
        // The last acknowledgement comes after the loop: ordinary input, no second loop.
        rig.port().feed(QByteArray(1, '\x06'));
        expectQuietFor(3 * RowSender::kRowPauseMs);
        QCOMPARE(rig.records().size(), 2);
    }

    void timeTables_data()
    {
        QTest::addColumn<QList<int>>("tables");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("error");
        using A = Answer;
        // Twenty-one day rows make three tables for the announcement, but table 10 is not sent:
        // the packets are those of tables 1 and 2, and the send still ends with a report of two
        // records.
        QTest::newRow("tables 1, 2 and 10: 3 announced, 1 and 2 sent")
            << QList<int> { 1, 2, 10 } << QList<A> { A::Ack } << QStringList { "1", "2" } << false;
        // Unlike a row of the SAT list, where 0x15 ends the send at once, a refused time table
        // leaves the loop waiting. Table 2 still goes out after the silence bound, and then the
        // error is shown.
        QTest::newRow("refused: waits for the acknowledgement until the silence sets both")
            << QList<int> { 1, 2 } << QList<A> { A::Nak } << QStringList { "1", "2" } << true;
        QTest::newRow("both at once: the next table goes, then the error")
            << QList<int> { 1, 2, 3 } << QList<A> { A::BothIndications } << QStringList { "1", "2" } << true;
        QTest::newRow("no tables") << QList<int> {} << QList<A> {} << QStringList {} << false;
    }
    void timeTables()
    {
        QFETCH(QList<int>, tables);
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, sent);
        QFETCH(bool, error);
        Rig rig;
        QVERIFY(rig.start());
        Table &horarios = rig.console.tables().horarios();
        TimeTables &times = rig.transfers().timeTables();
        // Each table's times start at its own number, so the packets tell the tables apart.
        for (int number : tables) {
            // A table is seven rows named "number.day", such as "2.1" to "2.7".
            for (int day = 1; day <= 7; ++day) {
                horarios.insert();
                horarios.setText("NumTabela", QStringLiteral("%1.%2").arg(number).arg(day));
                for (const QString &field : TimeTables::timeFields())
                    horarios.setValue(field, QTime(number, 0));
                horarios.post();
            }
        }
        // The rows were stored directly in the table, past TimeTables, so its count and current
        // table are taken afresh here, before the button announces them.
        times.startUp();
        rig.transfers().btnEnviarHorClick();
        QCOMPARE(rig.records(), QStringList { QStringLiteral("01;42;%1;").arg(tables.size(), 5, 10, QLatin1Char('0')) });
        rig.port().written.clear();
        QSignalSpy finished(&rig.transfers().sender(), &RowSender::finished);
        rig.port().feed("01;42;\r");
        for (int i = 0; i < answers.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.records().size(), i + 1, kWaitMs);
            if (answers.at(i) == Answer::Ack)
                rig.port().feed(QByteArray(1, '\x06'));
            else if (answers.at(i) == Answer::Nak)
                rig.port().feed(QByteArray(1, '\x15'));
            else
                rig.console.link().setIndications(1, { true, true });
        }
        QVERIFY(finished.size() == 1 || finished.wait(kWaitMs));
        QStringList expected;
        // Seven days of twelve times make 84 groups of four digits, so table 2 is "0200" repeated
        // 84 times, 336 characters in one record.
        for (const QString &number : sent)
            expected << QStringLiteral("%1").arg(number.toInt(), 2, 10, QLatin1Char('0')).append(u"00").repeated(84);
        QCOMPARE(rig.records(), expected);
        const QString report = QStringLiteral("Envio de Tabela|%1 ao terminal %2 (\"Horários\").")
                                   .arg(sent.size() == 1 ? QStringLiteral("1 registro enviado")
                                                         : QStringLiteral("%1 registros enviados").arg(sent.size()),
                                       rig.console.link().whereIs(1));
        QCOMPARE(rig.messages(), error ? QStringList { u"Atenção|"_qs + kSendError } : QStringList { report });
    }

    // A list that cannot go out whole is not started at all: neither announcement nor record is
    // written, and the message names the offending row, counted from 1.
    void offlineListNeverGoesBroken()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.transfers().offlineList().generate(QStringLiteral("3"));
        Table &cad = rig.console.tables().listaCad();
        // A row still being edited: the operator's button and the terminal's own request
        // both send nothing, and say which row.
        cad.last();
        QVERIFY(cad.edit());
        const QString editing = u"Atenção|A linha 3 da Lista Offline está em edição: grave-a ou cancele a edição "
                                u"antes de enviar.\nNada foi enviado."_qs;
        rig.transfers().btnEnviarListaClick();
        QCOMPARE(rig.records(), QStringList());
        QCOMPARE(rig.messages(), QStringList { editing });
        rig.port().feed("01;40;\r");
        // The fed request is given time to be handled before the line is checked, otherwise an
        // empty line would prove nothing.
        expectQuietFor(3 * RowSender::kRowPauseMs);
        QCOMPARE(rig.records(), QStringList());
        QVERIFY(!rig.transfers().sender().isRunning());
        QCOMPARE(rig.messages(), QStringList({ editing, editing }));
        cad.cancel();
        // A row whose record would be short (a code of three digits): refused, naming it.
        QVERIFY(cad.append());
        // Stored straight in the table, so the code is not padded as it is when the page saves a
        // row: 3 digits, 16 characters of name and 6 of codes make the 25 in the message, where 38
        // are needed.
        cad.setText("Codigo", QStringLiteral("123"));
        cad.setText("Nome", QStringLiteral("CURTO"));
        cad.setText("Horario", QStringLiteral("01"));
        cad.setText("Leitores", QStringLiteral("03"));
        cad.setText("Libterminal", QStringLiteral("01"));
        QVERIFY(cad.post());
        rig.op.shown.clear();
        rig.transfers().btnEnviarListaClick();
        QCOMPARE(rig.records(), QStringList());
        QCOMPARE(rig.messages(),
            QStringList { u"Atenção|A linha 4 da Lista Offline tem 25 caracteres em vez de 38: confira o Código, "
                          u"o Horário e a Liberação.\nNada foi enviado."_qs });
    }

    // The checks run before the announcement, so the terminal is never told of rows that will not
    // come. A new time table has seven days without times, and the first gap found is day 1's
    // first field. Day 11 lies just past the last known day, 10.
    void refusedBeforeAnnouncing()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.transfers().timeTables().newTable();
        rig.transfers().btnEnviarHorClick();
        rig.transfers().bellSchedules().generate(QStringLiteral("1"));
        Table &bells = rig.console.tables().sinaleiros();
        bells.first();
        bells.setValue("DiaSemana", 11);
        bells.post();
        rig.transfers().btnEnvSinaleirosClick();
        QCOMPARE(rig.records(), QStringList());
        QCOMPARE(rig.messages(),
            QStringList({ u"Atenção|A Tabela 1, dia 1, tem um horário vazio (1PerEntIni).\nNada foi enviado."_qs,
                u"Atenção|A linha 1 tem um Dia da Semana desconhecido (11).\nNada foi enviado."_qs }));
    }

    void oneLoopAtATime()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.transfers().offlineList().generate(QStringLiteral("3"));
        rig.transfers().satList().generate(QStringLiteral("3"));
        // The refusal of the second request is told in the traffic log, not in a message box, so
        // the log's signal is recorded from before the loop starts.
        QSignalSpy sent(&rig.console.trafficLog(), &TrafficLog::sent);
        rig.port().feed("01;40;\r");
        QTRY_COMPARE_WITH_TIMEOUT(rig.records().size(), 1, kWaitMs);
        QVERIFY(rig.transfers().sender().isRunning());
        // Another terminal's unsolicited 60 and the operator's buttons start nothing
        // meanwhile. (On the sending channel itself anything but 0x06 is a refusal.)
        rig.transfers().readyForRows(60, 2);
        rig.transfers().btnEnviarListaSATClick();
        rig.transfers().btnEnviarListaClick();
        QStringList lines;
        for (const auto &line : std::as_const(sent))
            lines << line.first().toString();
        QVERIFY(lines.contains(u"Código 60 do terminal ignorado: um envio de tabela já está em andamento."_qs));
        // The loop must have kept its place through the ignored requests: this acknowledgement
        // brings row 2, the next one row 3.
        rig.port().feed(QByteArray(1, '\x06'));
        QTRY_COMPARE_WITH_TIMEOUT(rig.records().size(), 2, kWaitMs);
        rig.port().feed(QByteArray(1, '\x06'));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.transfers().sender().isRunning(), kWaitMs);
        // Exactly three records, with no announcement or SAT badge among them. The last one ends
        // in the six code digits of an offline-list record, which a bare 16-digit badge does not
        // have.
        QCOMPARE(rig.records().size(), 3);
        QVERIFY(rig.records().last().endsWith(u"010301"));
    }
};

QTEST_GUILESS_MAIN(TestRowSender)
#include "tst_rowsender.moc"
