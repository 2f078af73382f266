#pragma once

#include "history/JournalBatch.h"

#include <QObject>
#include <QString>

#include <memory>

class JournalInsert;
class JournalQueue;
class QTimer;

// The journal's writer, on a thread of its own: every kFlushMs it writes the rows waiting in
// the queue in one transaction, so a row is in the file a fraction of a second after its
// access and the window never waits for the disk; at a higher rate each kBatchRows rows are
// written as they are complete, which bounds what waits in memory. Between batches it deletes the rows a
// retention cut-off leaves behind, a small batch at a time, so new rows never wait long.
class JournalWriter : public QObject {
    Q_OBJECT

public:
    static constexpr int kFlushMs = 100;
    static constexpr int kBatchRows = 8192;
    // Rows one retention statement deletes, and how long deleting may hold up the next batch.
    static constexpr int kDeleteBatch = 2000;
    static constexpr int kDeleteBudgetMs = 40;

    JournalWriter(QString path, QString connectionName, JournalQueue &queue);
    ~JournalWriter() override;

    // These run on the writer's thread (queued calls).
    void start();
    void flush();
    // Writes the rows waiting now, without the retention work of a turn.
    void writeWaiting();
    // Deletes, from now on, the rows older than the cut-off (a time text of the journal's
    // form); with keepUnsent, never a row the history server does not have yet.
    void retain(const QString &cutOff, bool keepUnsent);
    // Writes what is waiting, closes the file and ends the thread.
    void stop();

signals:
    // After each batch written: the highest id in the file.
    void written(qint64 lastId);
    // The file refused a batch (the rows wait in the queue); said once until a batch goes in.
    void failed(const QString &reason);
    void recovered();
    // A retention run finished, having deleted this many rows.
    void retained(qint64 deleted);

private:
    bool writeBatch();
    // The insert on the writer's connection, opened and prepared the first time; null while
    // the file refuses them (m_insertError says why).
    JournalInsert *prepared();
    void deleteSome();

    QString m_path;
    QString m_connection;
    JournalQueue &m_queue;
    std::unique_ptr<JournalInsert> m_insert;
    QString m_insertError;
    QTimer *m_timer = nullptr;
    // The batch being written; kept from one batch to the next with its memory.
    JournalBatch m_batch;
    bool m_failing = false;
    QString m_cutOff;
    bool m_keepUnsent = false;
    qint64 m_deleted = 0;
};
