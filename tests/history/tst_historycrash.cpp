// A console killed while terminals are passing keeps in Historico.db every access it answered
// more than a fifth of a second before: the history lasts through a crash or a power cut.
#include "FixedPeriod.h"
#include "FreePort.h"
#include "ListeningConsole.h"
#include "SimulatedTerminal.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;
// A row is in the file this long after its access, at the latest. The console runs in a process
// of its own with the real clock, and the promise is this period, so the test lets it pass.
constexpr int kDurableMs = 200;

QString request(const QString &terminal, int n)
{
    return QStringLiteral("%1;09;1;%2;E;14;12;24;10;31;05").arg(terminal).arg(n, 16, 10, QLatin1Char('0'));
}

} // namespace

class TestHistoryCrash : public QObject {
    Q_OBJECT

private slots:
    void killedWhileTerminalsPass()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const quint16 port = freePort();
        ListeningConsole console(QStringLiteral(HEADLESS_CONSOLE), dir.path(), port);
        QVERIFY(console.listening());

        // Two terminals; every reply stands for a row.
        constexpr int kRequests = 150;
        SimulatedTerminal first(QStringLiteral("07"));
        SimulatedTerminal second(QStringLiteral("08"));
        QSignalSpy firstClock(&first, &SimulatedTerminal::dateTimeSet);
        QSignalSpy secondClock(&second, &SimulatedTerminal::dateTimeSet);
        first.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs);
        second.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(firstClock.size() > 0 && secondClock.size() > 0, kWaitMs);
        QSignalSpy firstLines(&first, &SimulatedTerminal::lineReceived);
        QSignalSpy secondLines(&second, &SimulatedTerminal::lineReceived);
        for (int n = 1; n <= kRequests; ++n) {
            first.sendLine(request(QStringLiteral("07"), n));
            second.sendLine(request(QStringLiteral("08"), 1000 + n));
        }
        QTRY_VERIFY_WITH_TIMEOUT(firstLines.size() >= kRequests && secondLines.size() >= kRequests, kWaitMs);
        letTimePass(kDurableMs);
        // Rows answered just before the kill may or may not be there; they are no part of the
        // promise, and their presence must not damage the file.
        for (int n = 1; n <= 20; ++n)
            first.sendLine(request(QStringLiteral("07"), 500 + n));

        QVERIFY(console.killed());

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("depois"));
        db.setDatabaseName(QDir(dir.path()).filePath(QStringLiteral("Historico.db")));
        QVERIFY(db.open());
        {
            QSqlQuery check(db);
            QVERIFY(check.exec(QStringLiteral("PRAGMA integrity_check")) && check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
            QSqlQuery rows(db);
            QVERIFY(rows.exec(QStringLiteral("SELECT cracha, terminal FROM historico ORDER BY id")));
            QSet<QString> seen;
            while (rows.next())
                seen.insert(QStringLiteral("%1/%2").arg(rows.value(1).toInt()).arg(rows.value(0).toString()));
            for (int n = 1; n <= kRequests; ++n) {
                const QString one = QStringLiteral("7/%1").arg(n, 16, 10, QLatin1Char('0'));
                const QString other = QStringLiteral("8/%1").arg(1000 + n, 16, 10, QLatin1Char('0'));
                QVERIFY2(seen.contains(one), qPrintable(one));
                QVERIFY2(seen.contains(other), qPrintable(other));
            }
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("depois"));
    }
};

QTEST_GUILESS_MAIN(TestHistoryCrash)
#include "tst_historycrash.moc"
