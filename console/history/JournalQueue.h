#pragma once

#include "history/HistoryRow.h"

#include <QMutex>
#include <QMutexLocker>

#include <vector>

// Rows on their way from the window's thread, where terminals are answered, to the journal's
// writer: the window only appends under a lock, the writer takes everything at once.
class JournalQueue {
public:
    // Returns how many rows wait now, so that the window can wake the writer when a batch
    // is full rather than let rows pile up until its next turn.
    qsizetype push(HistoryRow row)
    {
        const QMutexLocker lock(&m_mutex);
        m_rows.push_back(std::move(row));
        return qsizetype(m_rows.size());
    }

    // Moves every waiting row into `rows`, which must be empty; the queue goes on in the
    // memory `rows` had, so neither side allocates again from one batch to the next.
    void take(std::vector<HistoryRow> &rows)
    {
        const QMutexLocker lock(&m_mutex);
        rows.swap(m_rows);
    }

    // A batch the file refused goes back in front of what came since, to be tried again.
    void putBack(std::vector<HistoryRow> rows)
    {
        const QMutexLocker lock(&m_mutex);
        rows.insert(rows.end(), std::make_move_iterator(m_rows.begin()),
            std::make_move_iterator(m_rows.end()));
        m_rows.swap(rows);
    }

    qsizetype size()
    {
        const QMutexLocker lock(&m_mutex);
        return qsizetype(m_rows.size());
    }

private:
    QMutex m_mutex;
    std::vector<HistoryRow> m_rows;
};
