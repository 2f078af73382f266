// The access history sent to a PostgreSQL server that several consoles share, against the real
// server that scripts/test.sh starts (scripts/pg-cluster.sh): each row arrives once and in
// order under its console's name, consoles stay apart, a row sent again is kept once, and while
// the server is away the rows wait in the local journal, counted in the status text, until it
// is back. Without that server these tests are skipped, except the bound on stopping.
#include "Clock.h"
#include "TestJournal.h"
#include "TestServer.h"
#include "history/HistoryForwarder.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kArrivalMs = 20000;

#define REQUIRE_SERVER()                                                                          \
    do {                                                                                          \
        if (!m_server.isConfigured())                                                             \
            QSKIP(TestServer::kMissing);                                                          \
        QVERIFY2(m_server.isRunning() || m_server.start(), "the test server does not start");    \
        QVERIFY2(m_server.dropTable(), qPrintable(m_server.lastError()));                         \
    } while (false)

} // namespace

class TestHistoryForwarding : public QObject {
    Q_OBJECT

private:
    SystemClock m_clock;
    TestServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;

    QString journalPath(const QString &name = QStringLiteral("Historico.db")) const
    {
        return QDir(m_dir->path()).filePath(name);
    }

    // The rows the server holds for `console` (by their number in its journal, see
    // TestJournal::base()), in the order they arrived when the table keeps that order (the
    // site's own table of arrivalKeepsOrder), by id otherwise.
    QList<qint64> idsOnServer(const QString &console, qint64 base, const QString &order = QStringLiteral("id"))
    {
        QSqlQuery query = m_server.exec(
            QStringLiteral("SELECT id FROM historico WHERE console = '%1' ORDER BY %2").arg(console, order));
        QList<qint64> ids;
        while (query.next())
            ids.append(query.value(0).toLongLong() - base);
        return ids;
    }

    static QList<qint64> oneTo(qint64 last)
    {
        QList<qint64> ids;
        for (qint64 id = 1; id <= last; ++id)
            ids.append(id);
        return ids;
    }

    // Every column of every row of `console` as the journal's row of that id held it.
    void verifyValues(const QString &console, qint64 base, qint64 rows)
    {
        QSqlQuery query = m_server.exec(QStringLiteral(
            "SELECT id, datahora, cracha, estado, terminal, sentido, tipo_terminal, funcionario "
            "FROM historico WHERE console = '%1' ORDER BY id").arg(console));
        qint64 seen = 0;
        while (query.next()) {
            ++seen;
            const HistoryRow expected = TestJournal::row(query.value(0).toLongLong() - base);
            QCOMPARE(query.value(1).toString(), JournalSchema::timeText(expected.at));
            QCOMPARE(query.value(2).toString(), expected.badge);
            QCOMPARE(query.value(3).toString(), expected.outcome);
            QCOMPARE(query.value(4).toInt(), expected.terminal);
            QCOMPARE(query.value(5).toString(), expected.direction);
            QCOMPARE(query.value(6).toString(), expected.terminalKind);
            QCOMPARE(query.value(7).toString(), expected.employee);
        }
        QCOMPARE(seen, rows);
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        // A test that failed while its server was stopped leaves it running for the next.
        if (m_server.isConfigured() && !m_server.isRunning())
            m_server.start();
        m_dir.reset();
    }

    void makesTheTable()
    {
        REQUIRE_SERVER();
        TestJournal journal(journalPath(), m_clock);
        QVERIFY(journal.isOpen());
        QVERIFY(journal.append(25));
        HistoryForwarder forwarder(m_clock);
        forwarder.start(journal.path(), m_server.address(), "portaria");
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(), 25, kArrivalMs);
        QTRY_COMPARE_WITH_TIMEOUT(journal.mark(), 25, kArrivalMs);
        verifyValues("portaria", journal.base(), 25);
        QSqlQuery columns = m_server.exec(
            "SELECT column_name FROM information_schema.columns WHERE table_name = 'historico' "
            "ORDER BY ordinal_position");
        QStringList names;
        while (columns.next())
            names << columns.value(0).toString();
        QCOMPARE(names, QStringList({ "console", "id", "datahora", "cracha", "estado", "terminal",
                            "sentido", "tipo_terminal", "funcionario" }));
        QSqlQuery key = m_server.exec(
            "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
            "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = 'historico'::regclass AND i.indisunique "
            "ORDER BY array_position(i.indkey, a.attnum)");
        QStringList keyColumns;
        while (key.next())
            keyColumns << key.value(0).toString();
        QCOMPARE(keyColumns, QStringList({ "console", "id" }));
        QTRY_COMPARE_WITH_TIMEOUT(forwarder.state(),
            (ForwardingState { ForwardingState::Server::Reachable, 0 }), kArrivalMs);
        QCOMPARE(describe(forwarder.state()), QString());
    }

    // The site made the table, with a column of its own that numbers rows as they arrive: the
    // journal's rows come in id order, batch after batch, each once.
    void arrivalKeepsOrder()
    {
        REQUIRE_SERVER();
        QVERIFY(m_server.exec("CREATE TABLE historico (chegada BIGSERIAL, console TEXT NOT NULL, "
                              "id BIGINT NOT NULL, datahora TEXT, cracha TEXT, estado TEXT, "
                              "terminal INTEGER, sentido TEXT, tipo_terminal TEXT, funcionario TEXT, "
                              "PRIMARY KEY (console, id))")
                    .isActive());
        TestJournal journal(journalPath(), m_clock);
        QVERIFY(journal.append(1203)); // more than two batches
        HistoryForwarder forwarder(m_clock);
        forwarder.start(journal.path(), m_server.address(), "portaria");
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(), 1203, kArrivalMs);
        // Rows written while it runs follow the others.
        QVERIFY(journal.append(2));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(), 1205, kArrivalMs);
        QCOMPARE(idsOnServer("portaria", journal.base(), "chegada"), oneTo(1205));
        verifyValues("portaria", journal.base(), 1205);
        QTRY_COMPARE_WITH_TIMEOUT(journal.mark(), 1205, kArrivalMs);
    }

    void consolesStayApart()
    {
        REQUIRE_SERVER();
        TestJournal north(journalPath("norte.db"), m_clock);
        TestJournal south(journalPath("sul.db"), m_clock);
        QVERIFY(north.append(700));
        QVERIFY(south.append(300));
        HistoryForwarder fromNorth(m_clock);
        HistoryForwarder fromSouth(m_clock);
        fromNorth.start(north.path(), m_server.address(), "portaria-norte");
        fromSouth.start(south.path(), m_server.address(), "portaria-sul");
        QTRY_COMPARE_WITH_TIMEOUT(m_server.count(), 1000, kArrivalMs);
        QCOMPARE(idsOnServer("portaria-norte", north.base()), oneTo(700));
        QCOMPARE(idsOnServer("portaria-sul", south.base()), oneTo(300));
        verifyValues("portaria-norte", north.base(), 700);
        verifyValues("portaria-sul", south.base(), 300);
    }

    // The console ended after the server committed a batch and before the journal noted it:
    // the next start sends those rows again, and the server keeps one of each.
    void rowSentAgainIsKeptOnce()
    {
        REQUIRE_SERVER();
        TestJournal journal(journalPath(), m_clock);
        QVERIFY(journal.append(40));
        {
            HistoryForwarder forwarder(m_clock);
            forwarder.start(journal.path(), m_server.address(), "portaria");
            QTRY_COMPARE_WITH_TIMEOUT(journal.mark(), 40, kArrivalMs);
        }
        QVERIFY(journal.setMark(10));
        QVERIFY(journal.append(5));
        HistoryForwarder forwarder(m_clock);
        forwarder.start(journal.path(), m_server.address(), "portaria");
        QTRY_COMPARE_WITH_TIMEOUT(journal.mark(), 45, kArrivalMs);
        QCOMPARE(idsOnServer("portaria", journal.base()), oneTo(45));
        verifyValues("portaria", journal.base(), 45);
    }

    void rowsWaitWhileTheServerIsAway()
    {
        REQUIRE_SERVER();
        TestJournal journal(journalPath(), m_clock);
        QVERIFY(journal.append(12));
        HistoryForwarder forwarder(m_clock);
        forwarder.start(journal.path(), m_server.address(), "portaria");
        QTRY_COMPARE_WITH_TIMEOUT(journal.mark(), 12, kArrivalMs);

        QVERIFY(m_server.stop());
        QVERIFY(journal.append(300));
        QTRY_COMPARE_WITH_TIMEOUT(describe(forwarder.state()),
            "Histórico: servidor indisponível, 300 registros aguardando", kArrivalMs);
        // The count follows the journal while the server stays away.
        QVERIFY(journal.append(12));
        QTRY_COMPARE_WITH_TIMEOUT(describe(forwarder.state()),
            "Histórico: servidor indisponível, 312 registros aguardando", kArrivalMs);
        QCOMPARE(journal.mark(), 12);

        QVERIFY(m_server.start());
        QTRY_COMPARE_WITH_TIMEOUT(journal.mark(), 324, kArrivalMs);
        QCOMPARE(idsOnServer("portaria", journal.base()), oneTo(324));
        QTRY_COMPARE_WITH_TIMEOUT(forwarder.state(),
            (ForwardingState { ForwardingState::Server::Reachable, 0 }), kArrivalMs);
        QCOMPARE(describe(forwarder.state()), QString());
    }

    // A server that takes the connection and never answers holds the sending inside the
    // driver; stopping still ends within its bound, and the rows stay in the journal.
    void stopIsBounded()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        TestJournal journal(journalPath(), m_clock);
        QVERIFY(journal.append(3));
        HistoryServerAddress address { "zpt", "127.0.0.1", silent.serverPort(), "zpt_historico" };
        HistoryForwarder forwarder(m_clock);
        forwarder.start(journal.path(), address, "portaria");
        QSignalSpy connected(&silent, &QTcpServer::newConnection);
        QVERIFY(connected.wait(5000));
        QTest::failOnWarning(QRegularExpression("did not stop"));
        QElapsedTimer elapsed;
        elapsed.start();
        forwarder.stop();
        QVERIFY2(elapsed.elapsed() < HistoryForwarder::kStopWaitMs, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(!forwarder.isRunning());
        QCOMPARE(forwarder.state(), ForwardingState());
        QCOMPARE(journal.mark(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHistoryForwarding)
#include "tst_historyforwarding.moc"
