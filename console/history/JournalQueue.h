#pragma once

#include "history/JournalBatch.h"

#include <QMutex>
#include <QMutexLocker>

#include <utility>

// Rows on their way from the window's thread, where terminals are answered, to the journal's
// writer: the window only packs a row under a lock, the writer takes everything at once.
class JournalQueue {
public:
    // Returns how many rows wait now, so that the window can wake the writer when a batch
    // is full rather than let rows pile up until its next turn.
    qsizetype push(const HistoryRow &row)
    {
        const QMutexLocker lock(&m_mutex);
        m_rows.append(row);
        return m_rows.size();
    }

    // Moves every waiting row into `rows`, which must be empty; the queue goes on in the
    // memory `rows` had, so neither side allocates again from one batch to the next.
    void take(JournalBatch &rows)
    {
        const QMutexLocker lock(&m_mutex);
        std::swap(rows, m_rows);
    }

    // A batch the file refused goes back in front of what came since, to be tried again.
    void putBack(const JournalBatch &rows)
    {
        const QMutexLocker lock(&m_mutex);
        m_rows.prepend(rows);
    }

    qsizetype size()
    {
        const QMutexLocker lock(&m_mutex);
        return m_rows.size();
    }

private:
    QMutex m_mutex;
    JournalBatch m_rows;
};
