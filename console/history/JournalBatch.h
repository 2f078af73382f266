#pragma once

#include "history/HistoryRow.h"

#include <QByteArray>
#include <QStringEncoder>

#include <array>
#include <string_view>

// Rows on their way to the journal, packed one after another in one block of bytes as the
// file will hold them: the time as its text, the terminal, and each text in UTF-8. A row costs
// some hundred bytes and no allocation of its own, on the window's thread where it is packed
// as on the writer's where it is read and freed; and the writer binds the bytes as they lie.
class JournalBatch {
public:
    // One packed row, its texts viewing the batch's bytes.
    struct Row {
        std::string_view time;
        int terminal = 0;
        // badge, outcome, direction, terminal kind, employee: HistoryRow's order.
        std::array<std::string_view, 5> texts;
    };

    void append(const HistoryRow &row);
    // Puts `earlier` (a batch the file refused) before this batch's rows.
    void prepend(const JournalBatch &earlier);
    // Empties the batch and keeps its memory, up to a bound: what an outage piled up is not
    // kept for the small batches that follow.
    void clear();

    qsizetype size() const { return m_rows; }
    bool empty() const { return m_rows == 0; }

    // Reads the rows in order: `next` gives each until the end.
    class Reader {
    public:
        explicit Reader(const JournalBatch &batch) : m_at(batch.m_bytes.constData()), m_end(m_at + batch.m_bytes.size()) {}
        bool next(Row *row);

    private:
        const char *m_at;
        const char *m_end;
    };

private:
    QByteArray m_bytes;
    qsizetype m_rows = 0;
    QStringEncoder m_utf8 { QStringEncoder::Utf8, QStringConverter::Flag::Stateless };
};
