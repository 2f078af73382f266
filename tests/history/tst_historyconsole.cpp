// The console with [Historico] Banco in its Config.ini: accesses that terminals ask for reach
// the shared server under this computer's name, and an address that carries a password is
// refused with a message that repeats nothing of it, the log neither, while the history goes
// on being written here.
#include "Clock.h"
#include "DataFolder.h"
#include "FreePort.h"
#include "RawTerminal.h"
#include "TerminalPair.h"
#include "ReleasedBadge.h"
#include "ScriptedOperator.h"
#include "TestServer.h"
#include "history/JournalSchema.h"
#include "shell/Console.h"

#include <QLoggingCategory>
#include <QSysInfo>
#include <QtTest>

namespace {

constexpr int kWaitMs = 20000;

// Everything the program logs while a test runs, the history's debug lines included.
QStringList g_logged;
QtMessageHandler g_previous = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logged.append(QString::fromLatin1(context.category ? context.category : "") + u' ' + message);
    g_previous(type, context, message);
}

} // namespace

class TestHistoryConsole : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DataFolder> m_dir;
    ScriptedOperator m_operator;
    SystemClock m_clock;
    TestServer m_server;
    std::unique_ptr<Console> m_console;

    void startConsole(const QString &serverAddress)
    {
        QVERIFY(m_dir->write("Config.ini", "[Historico]\r\nBanco=" + serverAddress.toUtf8() + "\r\n"));
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_console->windowShown();
    }

    bool closeConsole()
    {
        m_operator.answers.enqueue(true); // "Deseja realmente finalizar o programa?"
        return m_console->closeRequested();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<DataFolder>();
        m_operator = ScriptedOperator();
        g_logged.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("zpt.history.*=true"));
        g_previous = qInstallMessageHandler(keepMessage);
    }

    void cleanup()
    {
        m_console.reset();
        qInstallMessageHandler(g_previous);
        QLoggingCategory::setFilterRules(QString());
    }

    void passwordIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("secret");
        QTest::newRow("in the user's part") << "postgresql://zpt:Segredo-4711@127.0.0.1:%1/zpt_historico"
                                            << "Segredo-4711";
        QTest::newRow("in the options") << "postgresql://zpt@127.0.0.1:%1/zpt_historico?password=Outro-0815"
                                        << "Outro-0815";
    }

    void passwordIsRefused()
    {
        QFETCH(QString, address);
        QFETCH(QString, secret);
        startConsole(address.arg(freePort()));
        QCOMPARE(m_operator.shown.size(), 1);
        // A copy: closing the console asks a question, which the operator records too.
        const ScriptedOperator::Shown message = m_operator.shown[0];
        QCOMPARE(message.title, "Histórico");
        QCOMPARE(message.icon, MessageIcon::Warning);
        QVERIFY2(message.text.contains("O histórico continua gravado só neste computador."),
            qPrintable(message.text));
        QVERIFY(!message.waited);
        QVERIFY(!m_console->historyForwarder().isRunning());

        // The history is still written here.
        QSignalSpy written(&m_console->historyJournal(), &HistoryJournal::written);
        m_console->historyJournal().append({ m_clock.now(), "0000000000000042", "Liberado", 1,
            "Entrada", "Catraca ZPT II", "FULANO" });
        QVERIFY(written.wait(kWaitMs));
        QVERIFY(closeConsole());

        QVERIFY2(!message.text.contains(secret), qPrintable(message.text));
        QVERIFY(!g_logged.isEmpty()); // the refusal is logged, in its own words
        for (const QString &line : std::as_const(g_logged))
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }

    // Terminals' accesses, through the dispatcher and the access list, land on the server once
    // each, as the journal holds them, under this computer's name.
    void accessesReachTheServer()
    {
        if (!m_server.isConfigured())
            QSKIP(TestServer::kMissing);
        QVERIFY2(m_server.isRunning() || m_server.start(), "the test server does not start");
        QVERIFY(m_server.dropTable());
        startConsole(m_server.url());
        QVERIFY(m_operator.shown.isEmpty());
        QVERIFY(m_console->historyForwarder().isRunning());
        addReleasedBadge(m_console->tables().lista(), "0000000000000042");

        const quint16 port = listenForTerminals(m_console->settings(), m_console->link());
        QVERIFY(port != 0);
        RawTerminal terminal;
        QVERIFY(terminal.connectTo(port));
        constexpr int kAccesses = 30;
        for (int n = 0; n < kAccesses; ++n) {
            const qsizetype before = terminal.replies().size();
            // Mostly a listed badge let in, now and then one nobody has.
            const bool listed = n % 3 != 0;
            terminal.send(listed ? "01;09;1;0000000000000042;E;14;12;24;08;30;05\r"
                                 : "01;09;1;0000000000000099;S;14;12;24;08;30;05\r");
            QTRY_VERIFY_WITH_TIMEOUT(terminal.replies().size() > before, kWaitMs);
            // The turnstile turned: the grant is a passage.
            if (listed)
                terminal.send("01;10;E\r");
        }
        // Each passage and each refusal is one row of the journal, in the file a moment later.
        HistoryJournal &history = m_console->historyJournal();
        QTRY_COMPARE_WITH_TIMEOUT(history.newestRows(1000).size(), kAccesses, kWaitMs);
        const QList<HistoryRow> journal = history.newestRows(1000);
        const QString console = QSysInfo::machineHostName();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(), qint64(journal.size()), kWaitMs);
        QSqlQuery rows = m_server.exec(
            "SELECT console, datahora, cracha, estado, terminal, sentido, tipo_terminal, funcionario "
            "FROM historico ORDER BY id");
        for (const HistoryRow &expected : journal) {
            QVERIFY(rows.next());
            QCOMPARE(rows.value(0).toString(), console);
            QCOMPARE(rows.value(1).toString(), JournalSchema::timeText(expected.at));
            QCOMPARE(rows.value(2).toString(), expected.badge);
            QCOMPARE(rows.value(3).toString(), expected.outcome);
            QCOMPARE(rows.value(4).toInt(), expected.terminal);
            QCOMPARE(rows.value(5).toString(), expected.direction);
            QCOMPARE(rows.value(6).toString(), expected.terminalKind);
            QCOMPARE(rows.value(7).toString(), expected.employee);
        }
        QVERIFY(!rows.next());
        QVERIFY(closeConsole());
        QVERIFY(!m_console->historyForwarder().isRunning());
    }
};

QTEST_GUILESS_MAIN(TestHistoryConsole)
#include "tst_historyconsole.moc"
