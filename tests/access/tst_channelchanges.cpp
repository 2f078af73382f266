// Terminals that come and go over TCP while others stay: what a terminal leaves behind never
// reaches the next one, what the console knows of a terminal moves with its connection when
// the channels move down, and a terminal that stops in the middle of a transfer does not
// leave its channel deaf while others keep talking.
#include "Clock.h"
#include "FixedPeriod.h"
#include "FreePort.h"
#include "ReleasedBadge.h"
#include "ScriptedOperator.h"
#include "TerminalPair.h"
#include "shell/Console.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;
constexpr int kQuietMs = 200;
const QString kBadge = QStringLiteral("0000000000012345");

} // namespace

class TestChannelChanges : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;
    quint16 m_port = 0;

    TerminalLink &link() { return m_console->link(); }

    std::unique_ptr<RawTerminal> connectTerminal() { return connectedTerminal(link(), QString(), kWaitMs); }

    void leave(std::unique_ptr<RawTerminal> &terminal)
    {
        const int before = link().state().connections;
        terminal->socket.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(link().state().connections, before - 1, kWaitMs);
        terminal.reset();
    }

    void addBadge() { addReleasedBadge(m_console->tables().lista(), kBadge); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_port = freePort();
        m_console->settings().setIndex(Key::cbInterface, 1);
        m_console->settings().setIndex(Key::cbTipoTeminal, 0); // a turnstile: rows wait for the passage
        m_console->settings().setText(Key::edPortaTCP, QString::number(m_port));
        link().btIniciarClick();
        QVERIFY(link().isRunning());
    }

    void cleanup()
    {
        m_console.reset();
    }

    void halfMessageOfADepartedTerminal()
    {
        auto first = connectTerminal();
        QVERIFY(first);
        first->send("01;09;1;000");
        QTRY_VERIFY_WITH_TIMEOUT(!link().reassembly().tcpState(0).buffer.isEmpty(), kWaitMs);
        leave(first);

        auto next = connectTerminal();
        QVERIFY(next);
        next->send("02;19;\r");
        QTRY_COMPARE_WITH_TIMEOUT(m_console->settings().text(Key::lbOnline), QStringLiteral("ON-LINE"), kWaitMs);
        expectQuietFor(kQuietMs);
        QCOMPARE(next->replies(), QStringList());
        QCOMPARE(m_console->tables().historico().recordCount(), 0);
    }

    void transferOfADepartedTerminal()
    {
        auto first = connectTerminal();
        QVERIFY(first);
        first->send("07;41;\r");
        QTRY_VERIFY_WITH_TIMEOUT(link().reassembly().tcpState(0).reception == Reception::List, kWaitMs);
        leave(first);

        auto next = connectTerminal();
        QVERIFY(next);
        next->send("02;29;V2.10;\r");
        QTRY_COMPARE_WITH_TIMEOUT(m_console->settings().text(Key::lblVerFirmware), QStringLiteral("V2.10"), 1000);
    }

    void pendingAccessMovesWithItsTerminal()
    {
        addBadge();
        auto first = connectTerminal();
        auto second = connectTerminal();
        QVERIFY(first && second);
        second->send(QStringLiteral("02;09;1;%1;E;14;12;24;10;31;05\r").arg(kBadge).toLatin1());
        QTRY_VERIFY_WITH_TIMEOUT(second->replies().contains(QStringLiteral("02;02;E;05;     Acesso     ;    Liberado    ;")), kWaitMs);
        leave(first); // the second terminal moves down to channel 0

        second->send("02;10;1;E;\r");
        Table &history = m_console->tables().historico();
        QTRY_COMPARE_WITH_TIMEOUT(history.recordCount(), 1, kWaitMs);
        history.first();
        QCOMPARE(history.text("Cracha"), kBadge);
        QCOMPARE(history.dateTime("DataHora"), QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)));
    }

    void silentTransferWhileOthersTalk()
    {
        constexpr int kSilenceMs = 400;
        link().setSilenceBound(kSilenceMs);
        auto quiet = connectTerminal();
        auto busy = connectTerminal();
        QVERIFY(quiet && busy);
        quiet->send("07;41;\r");
        QTRY_VERIFY_WITH_TIMEOUT(link().reassembly().tcpState(0).reception == Reception::List, kWaitMs);
        // The other terminal talks all the time, so the channel's own silence still counts.
        QTimer talking;
        connect(&talking, &QTimer::timeout, this, [&busy] { busy->send("08;19;\r"); });
        busy->send("08;19;\r");
        talking.start(50);
        QTRY_COMPARE_WITH_TIMEOUT(link().reassembly().tcpState(0).reception, Reception::Messages, 3 * kSilenceMs);
        talking.stop();
        quiet->send("07;29;V3.01;\r");
        QTRY_COMPARE_WITH_TIMEOUT(m_console->settings().text(Key::lblVerFirmware), QStringLiteral("V3.01"), 1000);
    }

    void acknowledgementFollowsItsTerminal()
    {
        auto first = connectTerminal();
        auto second = connectTerminal();
        auto third = connectTerminal();
        QVERIFY(first && second && third);
        // The first terminal is gone before the pause ends: the acknowledgement meant for the
        // second must not go to the third, which takes channel 1 meanwhile.
        first->socket.abort();
        link().EnviaAck(1);
        QTRY_COMPARE_WITH_TIMEOUT(link().state().connections, 2, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(second->received.contains('\x06'), kWaitMs);
        expectQuietFor(kQuietMs);
        QVERIFY(!third->received.contains('\x06'));
    }

    void pausedActionOfADepartedTerminalIsDropped()
    {
        auto first = connectTerminal();
        auto second = connectTerminal();
        QVERIFY(first && second);
        QList<int> calls;
        link().afterPause(1, 100, this, [&calls](int channel) { calls << channel; });
        link().afterPause(0, 100, this, [&calls](int channel) { calls << channel; });
        leave(second);
        QTRY_COMPARE_WITH_TIMEOUT(calls, QList<int> { 0 }, kWaitMs);
        expectQuietFor(kQuietMs); // the departed terminal's action would come now
        QCOMPARE(calls, QList<int> { 0 });
    }
};

QTEST_GUILESS_MAIN(TestChannelChanges)
#include "tst_channelchanges.moc"
