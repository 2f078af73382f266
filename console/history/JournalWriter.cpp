#include "history/JournalWriter.h"

#include "history/JournalQueue.h"
#include "history/JournalSchema.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <utility>

namespace {

// An empty text (or a time the terminal sent garbled) is kept as an empty text: the columns
// hold no NULL, so no row can make a batch fail and hold up the ones behind it.
QVariant text(const QString &value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

} // namespace

JournalWriter::JournalWriter(QString path, QString connectionName, JournalQueue &queue)
    : m_path(std::move(path)), m_connection(std::move(connectionName)), m_queue(queue)
{
}

void JournalWriter::start()
{
    QSqlDatabase db = JournalSchema::connect(m_path, m_connection);
    if (!db.isOpen())
        emit failed(db.lastError().text());
    m_timer = new QTimer(this);
    m_timer->setInterval(kFlushMs);
    connect(m_timer, &QTimer::timeout, this, &JournalWriter::flush);
    m_timer->start();
}

void JournalWriter::flush()
{
    if (!writeBatch())
        return;
    if (!m_cutOff.isEmpty())
        deleteSome();
}

void JournalWriter::writeWaiting()
{
    writeBatch();
}

bool JournalWriter::writeBatch()
{
    std::vector<HistoryRow> &rows = m_batch;
    m_queue.take(rows);
    if (rows.empty())
        return true;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QString error;
    bool ok = (db.isOpen() || db.open()) && db.transaction();
    if (ok) {
        QSqlQuery insert(db);
        ok = insert.prepare(QStringLiteral(
            "INSERT INTO historico (datahora, cracha, estado, terminal, sentido, tipo_terminal, funcionario)"
            " VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (auto row = rows.begin(); ok && row != rows.end(); ++row) {
            insert.bindValue(0, text(JournalSchema::timeText(row->at)));
            insert.bindValue(1, text(row->badge));
            insert.bindValue(2, text(row->outcome));
            insert.bindValue(3, row->terminal);
            insert.bindValue(4, text(row->direction));
            insert.bindValue(5, text(row->terminalKind));
            insert.bindValue(6, text(row->employee));
            ok = insert.exec();
        }
        if (!ok)
            error = insert.lastError().text();
        qint64 lastId = 0;
        if (ok) {
            ok = db.commit();
            lastId = insert.lastInsertId().toLongLong();
        }
        if (ok) {
            if (m_failing) {
                m_failing = false;
                emit recovered();
            }
            rows.clear();
            // What an outage piled up is not kept for the small batches that follow.
            if (rows.capacity() > 8 * std::size_t(kBatchRows))
                rows.shrink_to_fit();
            emit written(lastId);
            return true;
        }
        if (error.isEmpty())
            error = db.lastError().text();
        db.rollback();
    } else {
        error = db.lastError().text();
    }
    m_queue.putBack(std::exchange(rows, {}));
    if (!m_failing) {
        m_failing = true;
        emit failed(error);
    }
    return false;
}

void JournalWriter::retain(const QString &cutOff, bool keepUnsent)
{
    m_cutOff = cutOff;
    m_keepUnsent = keepUnsent;
    m_deleted = 0;
}

void JournalWriter::deleteSome()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery remove(db);
    const QString unsentKept = m_keepUnsent
        ? QStringLiteral(" AND id <= (SELECT ultimo_enviado FROM servidor)")
        : QString();
    remove.prepare(QStringLiteral("DELETE FROM historico WHERE id IN (SELECT id FROM historico"
                                  " WHERE datahora < ?%1 ORDER BY datahora LIMIT %2)")
                       .arg(unsentKept)
                       .arg(kDeleteBatch));
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < kDeleteBudgetMs) {
        remove.bindValue(0, m_cutOff);
        if (!remove.exec()) {
            // Tried again at the next start or day, not at every batch.
            m_cutOff.clear();
            emit failed(remove.lastError().text());
            return;
        }
        const int gone = remove.numRowsAffected();
        m_deleted += gone;
        if (gone < kDeleteBatch) {
            m_cutOff.clear();
            emit retained(m_deleted);
            return;
        }
    }
}

void JournalWriter::stop()
{
    if (m_timer)
        m_timer->stop();
    // Everything appended before the stop was asked for is in the queue by now.
    writeBatch();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    QThread::currentThread()->quit();
}
