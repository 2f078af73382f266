#include "history/ServerTable.h"

#include "history/JournalSchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The journal's columns with the server's types, then the console; a row is known by the
// console that wrote it and its id there, so consoles sharing the table never collide.
const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS historico ("
    " console TEXT NOT NULL,"
    " id BIGINT NOT NULL,"
    " datahora TEXT NOT NULL,"
    " cracha TEXT NOT NULL,"
    " estado TEXT NOT NULL,"
    " terminal INTEGER NOT NULL,"
    " sentido TEXT NOT NULL,"
    " tipo_terminal TEXT NOT NULL,"
    " funcionario TEXT NOT NULL,"
    " PRIMARY KEY (console, id))");

// The journal's own column list, after the console's name.
const QString kInsert = QStringLiteral(
    "INSERT INTO historico (console, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (console, id) DO NOTHING")
                            .arg(QLatin1String(JournalSchema::kColumns));

bool failed(const QSqlError &sqlError, QString *error)
{
    if (error)
        *error = sqlError.text();
    return false;
}

} // namespace

ServerTable::ServerTable(HistoryServerAddress address, QString console, QString connectionName)
    : m_address(std::move(address))
    , m_console(std::move(console))
    , m_connectionName(std::move(connectionName))
{
}

ServerTable::~ServerTable()
{
    close();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

bool ServerTable::open(QString *error)
{
    if (isOpen())
        return true;
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    if (!db.isValid())
        return failed(db.lastError(), error);
    db.setHostName(m_address.host);
    db.setPort(m_address.port);
    db.setDatabaseName(m_address.database);
    db.setUserName(m_address.user);
    // Keepalives and a bound on unacknowledged data end a connection whose server vanished
    // without a word (a cable pulled, a machine switched off) instead of waiting for ever.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=10;"
                                        "keepalives_interval=5;keepalives_count=2;"
                                        "tcp_user_timeout=%2;application_name=zpt2config")
                             .arg(kConnectTimeoutS)
                             .arg(kStatementTimeoutMs));
    if (!db.open())
        return failed(db.lastError(), error);
    bool ready = false;
    {
        QSqlQuery query(db);
        ready = query.exec(QStringLiteral("SET statement_timeout = %1").arg(kStatementTimeoutMs))
            ? createTableIfMissing(error)
            : failed(query.lastError(), error);
    }
    if (!ready)
        close();
    return ready;
}

bool ServerTable::createTableIfMissing(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        return failed(db.lastError(), error);
    bool done = false;
    {
        QSqlQuery query(db);
        // Consoles that start together would otherwise race to create the table; the lock
        // ends with the transaction. The table is looked for first: a site may have made it for
        // a role that may write to it but not create anything, which CREATE ... IF NOT EXISTS
        // would still need.
        done = query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zpt2config historico'))"))
            && query.exec(QStringLiteral("SELECT to_regclass('historico') IS NOT NULL")) && query.next()
            && (query.value(0).toBool() || query.exec(kCreateTable));
        if (!done)
            failed(query.lastError(), error);
    }
    if (!done) {
        db.rollback();
        return false;
    }
    return db.commit() || failed(db.lastError(), error);
}

bool ServerTable::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName)
        && QSqlDatabase::database(m_connectionName, false).isOpen();
}

void ServerTable::close()
{
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::database(m_connectionName, false).close();
}

bool ServerTable::insert(const QList<OutboxRow> &rows, QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        return failed(db.lastError(), error);
    {
        QSqlQuery query(db);
        if (!query.prepare(kInsert)) {
            const QSqlError reason = query.lastError();
            db.rollback();
            return failed(reason, error);
        }
        for (const auto &[id, row] : rows) {
            query.addBindValue(m_console);
            query.addBindValue(id);
            // The time as the journal keeps it, so that both hold the same text.
            query.addBindValue(JournalSchema::timeText(row.at));
            query.addBindValue(row.badge);
            query.addBindValue(row.outcome);
            query.addBindValue(row.terminal);
            query.addBindValue(row.direction);
            query.addBindValue(row.terminalKind);
            query.addBindValue(row.employee);
            if (!query.exec()) {
                const QSqlError reason = query.lastError();
                query.finish();
                db.rollback();
                return failed(reason, error);
            }
        }
    }
    if (!db.commit())
        return failed(db.lastError(), error);
    return true;
}
