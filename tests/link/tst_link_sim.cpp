// The console's link against simulated terminals over loopback TCP: terminals that wait
// for the console to listen, the wake-up and the clock, the communication test, messages.
#include "Clock.h"
#include "FreePort.h"
#include "RecordingReceiver.h"
#include "ScriptedOperator.h"
#include "SimulatedTerminal.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QTcpServer>
#include <QtTest>

namespace {

constexpr int kWaitMs = 8000;

} // namespace

class TestLinkSim : public QObject {
    Q_OBJECT

private slots:
    void simulatedTerminalsMeetTheConsole()
    {
        Settings settings;
        SettingsCatalog::declareAll(settings);
        ScriptedOperator op;
        TrafficLog log;
        FixedClock clock(QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)));
        RecordingReceiver receiver;
        TerminalLink link(settings, op, log, clock, receiver);
        const quint16 port = freePort();
        settings.setIndex(Key::cbInterface, 1);
        settings.setText(Key::edPortaTCP, QString::number(port));

        // The terminals are up before the console listens; they keep trying.
        SimulatedTerminal one(QStringLiteral("01"));
        SimulatedTerminal two(QStringLiteral("02"));
        QSignalSpy oneClock(&one, &SimulatedTerminal::dateTimeSet);
        QSignalSpy twoClock(&two, &SimulatedTerminal::dateTimeSet);
        one.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(one.connectAttempts() >= 1, kWaitMs);
        link.btIniciarClick();
        QTRY_COMPARE_WITH_TIMEOUT(link.state().connections, 1, kWaitMs);
        two.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(link.state().connections, 2, kWaitMs);

        QVERIFY(oneClock.size() == 1 || oneClock.wait(kWaitMs));
        QVERIFY(twoClock.size() == 1 || twoClock.wait(kWaitMs));
        QCOMPARE(one.wakeUps(), 1);
        QCOMPARE(two.wakeUps(), 1);
        // Saturday 14 December 2024, 10:31:05.
        const QStringList fields { "14", "12", "24", "10", "31", "05", "07" };
        QCOMPARE(one.lastDateTimeFields(), fields);
        QCOMPARE(two.lastDateTimeFields(), fields);

        // The communication test goes to the addressed terminal (the first from that address),
        // which answers.
        settings.setText(Key::edIP, QStringLiteral("127.0.0.1"));
        link.testarComunicacao();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.calls.size(), 1, kWaitMs);
        QCOMPARE(receiver.calls.first(), QStringLiteral("message:0:01;19;"));

        // An access request from the second terminal reaches the dispatcher on its channel.
        two.sendLine(QStringLiteral("02;09;1;0000000000012345;E;14;12;24;10;31;05"));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.calls.size(), 2, kWaitMs);
        QCOMPARE(receiver.calls.last(),
            QStringLiteral("message:1:02;09;1;0000000000012345;E;14;12;24;10;31;05"));

        // Stopping closes both; the simulators notice.
        QSignalSpy oneGone(&one, &SimulatedTerminal::disconnected);
        link.btIniciarClick();
        QVERIFY(oneGone.size() == 1 || oneGone.wait(kWaitMs));
        one.close();
        two.close();
    }
};

QTEST_GUILESS_MAIN(TestLinkSim)
#include "tst_link_sim.moc"
