// Slow (about 40 s): the shared server goes away for 30 s while the console goes on writing its
// access history at a steady pace, then comes back. Every row reaches it exactly once and in
// order: none lost, none twice. Against the real server of scripts/test.sh; skipped without it.
#include "Clock.h"
#include "FixedPeriod.h"
#include "TestJournal.h"
#include "TestServer.h"
#include "history/HistoryForwarder.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

constexpr int kOutageMs = 30000;
constexpr int kRowEveryMs = 50;
constexpr int kWaitMs = 30000;

} // namespace

class TestHistoryOutage : public QObject {
    Q_OBJECT

private:
    SystemClock m_clock;
    TestServer m_server;

private slots:
    void cleanup()
    {
        if (m_server.isConfigured() && !m_server.isRunning())
            m_server.start();
    }

    void everyRowOnceAfterAnOutage()
    {
        if (!m_server.isConfigured())
            QSKIP(TestServer::kMissing);
        QVERIFY2(m_server.isRunning() || m_server.start(), "the test server does not start");
        QVERIFY(m_server.dropTable());
        // A column of the site's own numbers the rows as they arrive.
        QVERIFY(m_server.exec("CREATE TABLE historico (chegada BIGSERIAL, console TEXT NOT NULL, "
                              "id BIGINT NOT NULL, datahora TEXT, cracha TEXT, estado TEXT, "
                              "terminal INTEGER, sentido TEXT, tipo_terminal TEXT, funcionario TEXT, "
                              "PRIMARY KEY (console, id))")
                    .isActive());
        QTemporaryDir dir;
        TestJournal journal(dir.filePath("Historico.db"), m_clock);
        QVERIFY(journal.isOpen());
        HistoryForwarder forwarder(m_clock);
        forwarder.start(journal.path(), m_server.address(), "portaria");

        QTimer writer;
        connect(&writer, &QTimer::timeout, this, [&journal] { journal.write(1); });
        writer.start(kRowEveryMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.count() >= 20, kWaitMs);

        QVERIFY(m_server.stop());
        const qint64 atStop = journal.appended();
        QTRY_COMPARE_WITH_TIMEOUT(forwarder.state().server, ForwardingState::Server::Unreachable, kWaitMs);
        QElapsedTimer outage;
        outage.start();
        // The outage itself is what this test is about: its length is the wait.
        letTimePass(int(kOutageMs - outage.elapsed()));
        // The status bar's count keeps up with the journal, a poll or two behind at most.
        const qint64 shown = forwarder.state().waiting;
        const qint64 unsent = journal.appended() - journal.mark();
        QVERIFY2(shown <= unsent && shown >= unsent - 20,
            qPrintable(QStringLiteral("%1 shown, %2 unsent").arg(shown).arg(unsent)));
        QVERIFY2(journal.appended() - atStop >= kOutageMs / kRowEveryMs / 2,
            qPrintable(QString::number(journal.appended() - atStop)));
        QCOMPARE(describe(forwarder.state()),
            QStringLiteral("Histórico: servidor indisponível, %1 registros aguardando").arg(shown));

        QVERIFY(m_server.start());
        QTRY_COMPARE_WITH_TIMEOUT(forwarder.state().server, ForwardingState::Server::Reachable, kWaitMs);
        // Writing goes on while the backlog leaves, until rows written since the server came
        // back have followed it.
        const qint64 atRestart = journal.appended();
        QTRY_VERIFY_WITH_TIMEOUT(journal.mark() > atRestart, kWaitMs);
        writer.stop();
        const qint64 rows = journal.appended();
        QTRY_COMPARE_WITH_TIMEOUT(journal.mark(), rows, kWaitMs);
        QSqlQuery arrived = m_server.exec("SELECT id FROM historico ORDER BY chegada");
        qint64 expected = 0;
        while (arrived.next())
            QCOMPARE(arrived.value(0).toLongLong() - journal.base(), ++expected);
        QCOMPARE(expected, rows);
        QCOMPARE(m_server.count("console = 'portaria'"), rows);
        QTRY_COMPARE_WITH_TIMEOUT(forwarder.state(),
            (ForwardingState { ForwardingState::Server::Reachable, 0 }), kWaitMs);
    }
};

QTEST_GUILESS_MAIN(TestHistoryOutage)
#include "tst_historyoutage.moc"
