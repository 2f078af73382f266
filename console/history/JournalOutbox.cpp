/*
 * Reads the local journal in id order for forwarding and keeps the mark of how far that has got.
 * The connection lives in Qt's registry under m_connectionName, and each method looks it up there,
 * so open() must have succeeded before any query. The mark from sentMark() is the id to give
 * countAfter() and rowsAfter(), and markSent() moves it on. Failed statements return no value or
 * false, with the driver's text in `error`.
 */
#include "history/JournalOutbox.h"

#include "history/JournalSchema.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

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
    // The false keeps Qt from opening the connection just to close it. The temporary handle is
    // gone by the end of this statement, as removeDatabase() needs.
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool JournalOutbox::open(QString *error)
{
    if (isOpen())
        return true;
    // SQLite would create an empty file when opening a path that does not exist.
    if (!QFileInfo::exists(m_path)) {
        if (error)
            *error = QStringLiteral("no journal at %1 yet").arg(m_path);
        return false;
    }
    QSqlDatabase db = JournalSchema::connect(m_path, m_connectionName);
    if (db.isOpen())
        return true;
    if (error)
        *error = db.lastError().text();
    // The handle is let go before the name is removed, since Qt warns of a connection still in
    // use. With the name free, a later open() can start over.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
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
    // Rows are read once and in order, so Qt need not cache the results for moving back.
    query.setForwardOnly(true);
    // Column names cannot be bound as values, so they are put into the text. Their order matters:
    // the id is column 0 and rowOf() reads from column 1 on.
    query.prepare(QStringLiteral("SELECT %1 FROM historico WHERE id > ? ORDER BY id LIMIT ?")
                      .arg(QLatin1String(JournalSchema::kColumns)));
    query.addBindValue(id);
    query.addBindValue(limit);
    if (!run(query, error))
        return std::nullopt;
    QList<OutboxRow> rows;
    while (query.next()) {
        rows.append({ query.value(0).toLongLong(), JournalSchema::rowOf(query) });
    }
    // An empty list means that no row lies after `id`; a statement that could not run gives
    // nullopt instead.
    return rows;
}

bool JournalOutbox::markSent(qint64 id, QString *error)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    // The condition keeps the mark from going back: with the mark at 120, markSent(100) changes no
    // row and still returns true. The id is bound twice, once for each placeholder.
    query.prepare(QStringLiteral(
        "UPDATE servidor SET ultimo_enviado = ? WHERE ultimo_enviado < ?"));
    query.addBindValue(id);
    query.addBindValue(id);
    return run(query, error);
}
