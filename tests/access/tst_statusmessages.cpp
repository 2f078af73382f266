// Status, ticket and transfer messages through the serial link (an in-memory port): what
// each shows, answers or switches.
#include "Clock.h"
#include "MemorySerialPort.h"
#include "ScriptedOperator.h"
#include "SettingNamed.h"
#include "shell/Console.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using Expectations = QMap<QString, QString>;

} // namespace

// Each test gets a new console whose serial ports live in memory. Most tests push a message in
// through terminal 1's port, from where the link passes it to the dispatcher, and then look at
// what changed: the settings that hold the shown labels, the operator's message boxes, the tables,
// the channel's reception or the bytes written back. Everything is checked right after the call,
// without waiting for events.
class TestStatusMessages : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    // The date and time in the expected ticket, 15;03;24;14;05;09, come from this clock.
    FixedClock m_clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };
    // Not owned: the console owns the ports, so these pointers are only good while it lives. They
    // stand in the order in which the console asked for ports.
    QList<MemorySerialPort *> m_ports;
    // Declared after the directory, operator and clock it is given, so it is destroyed before
    // them.
    std::unique_ptr<Console> m_console;

    Settings &settings() { return m_console->settings(); }
    MemorySerialPort &port() { return *m_ports[0]; }

    // Clears the port's output first, so the result holds only what this message caused. The
    // closing '\r' is added here, and rows leave it out. An answer sent later from the event loop
    // would not be in the result.
    QByteArray feed(const QByteArray &message)
    {
        port().written.clear();
        port().feed(message + '\r');
        return port().written;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_operator = ScriptedOperator();
        // Without this, index 0 would still be a port of the previous test's console.
        m_ports.clear();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock, [this] {
            auto memory = std::make_unique<MemorySerialPort>();
            // The raw pointer is noted before the ownership goes to the console with the return.
            m_ports.append(memory.get());
            return memory;
        });
        QVERIFY(m_console->start());
        m_console->link().btIniciarClick(); // opens terminal 1's port
        QVERIFY(port().isOpen());
    }

    // The console goes here and not in the next init, which replaces the directory first and would
    // take it away from under a living console.
    void cleanup()
    {
        m_console.reset();
    }

    void shownValues_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<Expectations>("expected");

        QTest::newRow("door open on a door terminal")
            << 1 << QByteArray("03;12;P;A;")
            << Expectations { { "lbNumTerminal", "03" }, { "lbPorta", "Principal" }, { "lbStatusPorta", "Porta Aberta" } };
        // No semicolon after the last field: it must be read all the same.
        QTest::newRow("door closed, both doors")
            << 3 << QByteArray("04;12;D;F")
            << Expectations { { "lbNumTerminal", "04" }, { "lbPorta", "Duas" }, { "lbStatusPorta", "Porta Fechada" } };
        // A state other than A or F shows as an empty text, while the door is still named.
        QTest::newRow("secondary door, unknown state")
            << 5 << QByteArray("02;12;S;X;")
            << Expectations { { "lbNumTerminal", "02" }, { "lbPorta", "Secundária" }, { "lbStatusPorta", "" } };
        // With model 0 the message changes nothing, so the labels keep the values a new console
        // starts with, "0", "0" and empty.
        QTest::newRow("door status on a turnstile is ignored")
            << 0 << QByteArray("03;12;P;A;")
            << Expectations { { "lbNumTerminal", "0" }, { "lbPorta", "0" }, { "lbStatusPorta", "" } };
        QTest::newRow("counters") << 0 << QByteArray("01;24;000125;000090;")
                                  << Expectations { { "lbLCD", "<-000125  000090->" } };
        QTest::newRow("firmware version") << 0 << QByteArray("01;29;2.2.15;")
                                          << Expectations { { "lblVerFirmware", "2.2.15" } };
        // The leading "$" must not keep the message from being recognised.
        QTest::newRow("communication test answer") << 0 << QByteArray("$01;19")
                                                   << Expectations { { "lbOnline", "ON-LINE" } };
    }

    void shownValues()
    {
        QFETCH(int, model);
        QFETCH(QByteArray, message);
        QFETCH(Expectations, expected);
        settings().setIndex(Key::cbTipoTeminal, model);
        // The model rules are told of the new model before the message arrives, as its handling
        // depends on the model.
        m_console->modelRules().modelChanged();
        // None of these messages is answered, so nothing may be written to the port.
        QCOMPARE(feed(message), QByteArray());
        // Only the labels named in the row are compared.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(settings().text(keyNamed(it.key())), it.value());
    }

    void printerStatus_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("sent");
        // The only status that sends something: the release goes to the terminal and the operator
        // sees no message.
        QTest::newRow("00 releases") << QByteArray("01;27;00;") << QString()
                                     << QByteArray("01;02;I;05;     Acesso     ;    Liberado    ;\r");
        QTest::newRow("01") << QByteArray("01;27;01;") << "Impressora Não Responde!" << QByteArray();
        QTest::newRow("02") << QByteArray("01;27;02") << "Impressora Destravada!" << QByteArray();
        QTest::newRow("03") << QByteArray("01;27;03;") << "Impressora Sem Papel!" << QByteArray();
        QTest::newRow("04") << QByteArray("01;27;04;") << "Impressora OK!" << QByteArray();
        QTest::newRow("05 does nothing") << QByteArray("01;27;05;") << QString() << QByteArray();
        // Status 04 alone shows a message, but with a second field after it the message is
        // ignored.
        QTest::newRow("two fields do nothing") << QByteArray("01;27;04;00;") << QString() << QByteArray();
    }

    void printerStatus()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, shown);
        QFETCH(QByteArray, sent);
        settings().setIndex(Key::cbTipoTeminal, 0);
        m_console->modelRules().modelChanged();
        QCOMPARE(feed(message), sent);
        // An empty text in the row means no message at all, not a message without words.
        QCOMPARE(m_operator.shown.size(), shown.isEmpty() ? 0 : 1);
        if (!shown.isEmpty())
            QCOMPARE(m_operator.shown[0].text, shown);
    }

    void memoryFormatted()
    {
        feed("01;44;");
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Ação Concluída"));
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Memória Formatada!"));
        QCOMPARE(m_operator.shown[0].icon, MessageIcon::Information);
    }

    void moduleStep()
    {
        // The spy has to exist before the message, because the signal is emitted while feed runs.
        QSignalSpy reported(&m_console->dispatcher(), &Dispatcher::moduleStepReported);
        QVERIFY(!m_console->dispatcher().moduleStepDone());
        feed("01;11;");
        QVERIFY(m_console->dispatcher().moduleStepDone());
        QCOMPARE(reported.size(), 1);
    }

    void receptionModes_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("mode");
        QTest::newRow("list") << QByteArray("01;41;") << "list";
        QTest::newRow("time tables") << QByteArray("01;43;") << "time";
        QTest::newRow("all records") << QByteArray("01;45;") << "collection";
        QTest::newRow("new records") << QByteArray("01;46;") << "collection";
        QTest::newRow("bell schedules") << QByteArray("01;49;") << "bell";
        QTest::newRow("SAT list") << QByteArray("01;61;") << "sat";
    }

    void receptionModes()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, mode);
        Table &horarios = m_console->tables().horarios();
        // One row that the filter below matches, "1.1" against '1.%', so it still counts with the
        // filter on. A count of 0 afterwards can then only mean that the table was emptied.
        QVERIFY(horarios.append());
        horarios.setValue("NumTabela", QStringLiteral("1.1"));
        QVERIFY(horarios.post());
        horarios.setFilterText(QStringLiteral("NumTabela like '1.%'"));
        horarios.setFiltered(true);

        feed(message);
        const QHash<QString, Reception> modes { { QStringLiteral("list"), Reception::List },
            { QStringLiteral("time"), Reception::TimeTables },
            { QStringLiteral("collection"), Reception::Collection },
            { QStringLiteral("bell"), Reception::Bells }, { QStringLiteral("sat"), Reception::Sat } };
        // Port 0 belongs to terminal 1, so the switch shows on serial channel 1. A mode name
        // missing from the hash falls back to Messages and fails the row, since each message here
        // opens a transfer.
        QCOMPARE(m_console->link().reassembly().serialState(1).reception,
            modes.value(mode, Reception::Messages));
        // Only the time tables' answer empties the time tables and their filter.
        const bool timeTables = mode == QLatin1String("time");
        QCOMPARE(horarios.recordCount(), timeTables ? 0 : 1);
        QCOMPARE(horarios.filtered(), !timeTables);
        QCOMPARE(horarios.filterText().isEmpty(), timeTables);
    }

    // With the interface set to TCP, the channel given with the message is the one switched.
    // Serial channel 1 is checked as well, to show that the two sets of channels are kept apart.
    void receptionOnTheMessagesTcpChannel()
    {
        settings().setIndex(Key::cbInterface, 1);
        m_console->dispatcher().ProcessaMensagem(QStringLiteral("01;41;"), 4);
        QCOMPARE(m_console->link().reassembly().tcpState(4).reception, Reception::List);
        QCOMPARE(m_console->link().reassembly().serialState(1).reception, Reception::Messages);
    }

    void ticketsAdvanceTheNumber()
    {
        settings().setText(Key::edMsg1, QStringLiteral("BEM VINDO"));
        settings().setText(Key::edMsg2, QString());
        TicketText &ticket = m_console->ticketText();
        ticket.setLines({ QStringLiteral("ABC") });
        const QByteArray first = feed("01;26;");
        // The messages are centred in 16 characters, with the odd space on the right: "BEM VINDO"
        // has 9, so 3 go before it and 4 after. The empty second message becomes 16 spaces.
        const QByteArray head = "01;26;   BEM VINDO    ;                ;0000000000000001;15;03;24;14;05;09;06;";
        QVERIFY2(first.startsWith(head), first.constData());
        QVERIFY(first.endsWith(";\r"));
        // The ticket's text takes 296 characters, eight times the 37 of one line, and ";\r" adds
        // the last 2.
        QCOMPARE(first.size(), head.size() + 296 + 2);
        // "ABC" is centred in its line of 37: 17 spaces, 3 letters, 17 spaces.
        QCOMPARE(first.mid(head.size(), 37), QByteArray(17, ' ') + "ABC" + QByteArray(17, ' '));
        const QByteArray second = feed("01;26;");
        QVERIFY(second.contains(";0000000000000002;"));
        // The setting holds the number of the next ticket: 1 and 2 have been sent, so 3 is left.
        QCOMPARE(settings().text(Key::edNumTicket), QStringLiteral("0000000000000003"));
    }

    // The ticket is still sent, with the text as it stands and without padding to 16 digits. Only
    // the step to the next number fails: the setting stays as it was and the traffic log gets the
    // error.
    void ticketNumberThatIsNotANumber()
    {
        QStringList sent;
        connect(&m_console->trafficLog(), &TrafficLog::sent, this, [&sent](const QString &line) { sent << line; });
        settings().setText(Key::edNumTicket, QStringLiteral("25x"));
        QVERIFY(feed("01;26;").contains(";25x;"));
        QCOMPARE(settings().text(Key::edNumTicket), QStringLiteral("25x"));
        QVERIFY(sent.contains(QStringLiteral("Erro: '25x' is not a valid integer value")));
    }

    // The message comes from terminal 2 on channel 2, but terminal 1 is still the chosen one after
    // init. The answer therefore carries "01" and leaves through the first port.
    void repliesGoToTheChosenSerialTerminal()
    {
        // Terminal 2's exit button, answered through the chosen terminal's port.
        m_console->dispatcher().ProcessaMensagem(QStringLiteral("02;21;"), 2);
        QVERIFY(port().written.endsWith("01;02;S;05;     SAIDA      ;    LIBERADA    ;\r"));
        QVERIFY(m_ports[1]->written.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStatusMessages)
#include "tst_statusmessages.moc"
