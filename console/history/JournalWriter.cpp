/*
 * Moves waiting rows from the queue into the SQLite journal, one transaction per batch, and
 * deletes old rows in small steps between batches. A timer set up by start() drives flush(), which
 * writes first and deletes only if the write went well. A refused batch goes back to the queue and
 * is tried again at a later write. The connection is looked up by name and the prepared insert is
 * kept across batches, so stop() has to let go of both in order.
 */
#include "history/JournalWriter.h"

#include "history/JournalInsert.h"
#include "history/JournalQueue.h"
#include "history/JournalSchema.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

JournalWriter::JournalWriter(QString path, QString connectionName, JournalQueue &queue)
    : m_path(std::move(path)), m_connection(std::move(connectionName)), m_queue(queue)
{
}

JournalWriter::~JournalWriter() = default;

void JournalWriter::start()
{
    QSqlDatabase db = JournalSchema::connect(m_path, m_connection);
    if (!db.isOpen())
        emit failed(db.lastError().text());
    m_timer = new QTimer(this);
    m_timer->setInterval(kFlushMs);
    connect(m_timer, &QTimer::timeout, this, &JournalWriter::flush);
    // The timer runs even if the file did not open, since prepared() tries to open it again when
    // rows are waiting.
    m_timer->start();
}

void JournalWriter::flush()
{
    // An empty queue counts as success, so deletion goes on while no rows arrive.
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
    JournalBatch &rows = m_batch;
    // take() swaps the two batches, so m_batch must be empty here; both ways out below clear it.
    m_queue.take(rows);
    if (rows.empty())
        return true;
    QString error;
    if (JournalInsert *insert = prepared()) {
        // All the rows go in or none do, so putting the whole batch back cannot store a row twice
        // after a rollback.
        bool ok = insert->execute("BEGIN");
        JournalBatch::Reader reader(rows);
        JournalBatch::Row row;
        while (ok && reader.next(&row))
            ok = insert->insert(row);
        if (ok && insert->execute("COMMIT")) {
            rows.clear();
            if (m_failing) {
                m_failing = false;
                emit recovered();
            }
            emit written(insert->lastId());
            return true;
        }
        // Read before the rollback, whose own failure would overwrite it.
        error = insert->error();
        insert->execute("ROLLBACK");
    } else {
        error = m_insertError;
    }
    // If A and B were refused while C arrived, the queue becomes A, B, C and the order holds.
    m_queue.putBack(rows);
    rows.clear();
    // Reported once per outage; m_failing stays set until a batch is committed.
    if (!m_failing) {
        m_failing = true;
        emit failed(error);
    }
    return false;
}

JournalInsert *JournalWriter::prepared()
{
    if (m_insert)
        return m_insert.get();
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.isOpen() && !db.open()) {
        m_insertError = db.lastError().text();
        return nullptr;
    }
    // Kept in a local until it proves valid, so m_insert never holds an unusable statement and the
    // next call tries afresh.
    auto insert = std::make_unique<JournalInsert>(db);
    if (!insert->isValid()) {
        m_insertError = insert->error();
        return nullptr;
    }
    m_insert = std::move(insert);
    return m_insert.get();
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
    // Rows above the sent mark stay, however old; while the mark is 0, nothing is deleted.
    const QString unsentKept = m_keepUnsent
        ? QStringLiteral(" AND id <= (SELECT ultimo_enviado FROM servidor)")
        : QString();
    // The limit sits in a subquery because SQLite takes DELETE with LIMIT only when built for it.
    // Comparing the times as text works because their fixed form sorts as time does.
    remove.prepare(QStringLiteral("DELETE FROM historico WHERE id IN (SELECT id FROM historico"
                                  " WHERE datahora < ?%1 ORDER BY datahora LIMIT %2)")
                       .arg(unsentKept)
                       .arg(kDeleteBatch));
    QElapsedTimer spent;
    spent.start();
    // The budget is checked between deletes. When it runs out, m_cutOff stays set and the next
    // successful flush carries on.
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
        // A short batch means nothing older is left. If the last rows fill a batch exactly, one
        // more pass deletes 0 and ends it here.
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
    // The statement must be finalized before its connection closes.
    m_insert.reset();
    {
        // The inner block ends this handle's life before removeDatabase() runs.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    QThread::currentThread()->quit();
}
