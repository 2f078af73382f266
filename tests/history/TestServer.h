#pragma once

#include "history/HistoryServerAddress.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QtTest>

// The private PostgreSQL server that scripts/test.sh starts for the suites
// (scripts/pg-cluster.sh): where it is, a connection of the test's own to look at what arrived,
// and pg_ctl to stop and start it. Without its variables the server tests are skipped.
class TestServer {
public:
    // From the variables scripts/pg-cluster.sh exports.
    TestServer()
    {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        m_url = env.value(QStringLiteral("ZPT_TEST_PG_URL"));
        m_pgCtl = env.value(QStringLiteral("ZPT_TEST_PG_CTL"));
        m_dataDir = env.value(QStringLiteral("ZPT_TEST_PG_DATA"));
        m_runAs = env.value(QStringLiteral("ZPT_TEST_PG_USER"));
        QString refusal;
        if (const auto address = HistoryServerAddress::parse(m_url, &refusal))
            m_address = *address;
        m_configured = !m_pgCtl.isEmpty() && !m_dataDir.isEmpty() && !m_address.host.isEmpty();
    }
    ~TestServer() { closeConnection(); }
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // False on a plain ctest run, without scripts/test.sh's server.
    bool isConfigured() const { return m_configured; }
    static constexpr const char *kMissing
        = "no test server: run through scripts/test.sh, or export the variables of "
          "scripts/pg-cluster.sh start DIR (DIR/env)";

    const QString &url() const { return m_url; }
    const HistoryServerAddress &address() const { return m_address; }

    // A statement on the test's own connection, made again when a stop of the server broke it.
    QSqlQuery exec(const QString &statement)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            QSqlDatabase db = connection();
            QSqlQuery query(db);
            if (db.isOpen() && query.exec(statement))
                return query;
            m_lastError = db.isOpen() ? query.lastError().text() : db.lastError().text();
            db.close();
        }
        return QSqlQuery();
    }
    QString lastError() const { return m_lastError; }

    qint64 count(const QString &where = QString())
    {
        QSqlQuery query = exec(QStringLiteral("SELECT COUNT(*) FROM historico")
            + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        return query.next() ? query.value(0).toLongLong() : -1;
    }

    // Every test begins with the table missing, so that its sending makes it.
    bool dropTable() { return exec(QStringLiteral("DROP TABLE IF EXISTS historico")).isActive(); }

    // pg_ctl as the cluster's owner; every wait bounded.
    bool stop() { return pgCtl({ QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop") }); }
    bool start() { return pgCtl({ QStringLiteral("start") }); }
    bool isRunning() { return pgCtl({ QStringLiteral("status") }); }

private:
    static constexpr int kPgCtlWaitS = 30;

    QSqlDatabase connection()
    {
        if (QSqlDatabase::contains(kConnection))
            return QSqlDatabase::database(kConnection);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), kConnection);
        db.setHostName(m_address.host);
        db.setPort(m_address.port);
        db.setDatabaseName(m_address.database);
        db.setUserName(m_address.user);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        db.open();
        return db;
    }

    void closeConnection()
    {
        if (!QSqlDatabase::contains(kConnection))
            return;
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }

    bool pgCtl(const QStringList &command)
    {
        // A stopped server takes the test's connection with it.
        closeConnection();
        const QStringList args = QStringList { QStringLiteral("-D"), m_dataDir, QStringLiteral("-w"),
                                     QStringLiteral("-t"), QString::number(kPgCtlWaitS) }
            + command;
        QProcess process;
        // Somewhere the cluster's owner may stand.
        process.setWorkingDirectory(m_dataDir);
        // The server started here outlives the call: it must not hold the test's output open.
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (m_runAs.isEmpty())
            process.start(m_pgCtl, args);
        else
            process.start(QStringLiteral("runuser"),
                QStringList { QStringLiteral("-u"), m_runAs, QStringLiteral("--"), m_pgCtl } + args);
        return process.waitForFinished((kPgCtlWaitS + 10) * 1000)
            && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    static inline const QString kConnection = QStringLiteral("zpt-test-server");
    QString m_url;
    QString m_pgCtl;
    QString m_dataDir;
    QString m_runAs;
    HistoryServerAddress m_address;
    bool m_configured = false;
    QString m_lastError;
};
