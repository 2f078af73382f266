#include "history/JournalOutbox.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

QString columnList()
{
    QStringList names;
    for (const char *name : kOutboxColumns)
        names << QLatin1String(name);
    return names.join(QStringLiteral(", "));
}

// Runs a prepared statement; on failure the driver's reason goes to `error`.
bool run(QSqlQuery &query, QString *error)
{
    if (query.exec())
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

JournalOutbox::JournalOutbox(QString path, QString connectionName)
    : m_path(std::move(path))
    , m_connectionName(std::move(connectionName))
{
}

JournalOutbox::~JournalOutbox()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool JournalOutbox::open(QString *error)
{
    if (isOpen())
        return true;
    if (!QFileInfo::exists(m_path)) {
        if (error)
            *error = QStringLiteral("no journal at %1 yet").arg(m_path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (db.open())
        return true;
    if (error)
        *error = db.lastError().text();
    return false;
}

bool JournalOutbox::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName)
        && QSqlDatabase::database(m_connectionName, false).isOpen();
}

std::optional<qint64> JournalOutbox::sentMark(QString *error) const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT ultimo_enviado FROM servidor"));
    if (!run(query, error))
        return std::nullopt;
    if (!query.next()) {
        if (error)
            *error = QStringLiteral("the servidor table has no row");
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

std::optional<qint64> JournalOutbox::countAfter(qint64 id, QString *error) const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM historico WHERE id > ?"));
    query.addBindValue(id);
    if (!run(query, error) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

std::optional<QList<OutboxRow>> JournalOutbox::rowsAfter(qint64 id, int limit, QString *error) const
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, %1 FROM historico WHERE id > ? ORDER BY id LIMIT ?")
                      .arg(columnList()));
    query.addBindValue(id);
    query.addBindValue(limit);
    if (!run(query, error))
        return std::nullopt;
    QList<OutboxRow> rows;
    while (query.next()) {
        OutboxRow row;
        row.id = query.value(0).toLongLong();
        for (int column = 1; column <= int(kOutboxColumns.size()); ++column)
            row.values.append(query.value(column));
        rows.append(std::move(row));
    }
    return rows;
}

bool JournalOutbox::markSent(qint64 id, QString *error)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral(
        "UPDATE servidor SET ultimo_enviado = ? WHERE ultimo_enviado < ?"));
    query.addBindValue(id);
    query.addBindValue(id);
    return run(query, error);
}
