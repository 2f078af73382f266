/*
 * Writes a table's visible rows to a CSV file in chunks run from the event loop, so the table may
 * change between two of them. start() writes the titles and connects to the table's signals, which
 * keep m_next (next row to write) and m_end (one past the last) on the same records as rows come
 * and go. writeChunk() queues itself again until the two meet. A started export finishes through
 * end(), unless the object is destroyed first.
 */
#include "store/TableCsvExport.h"

#include "CsvText.h"
#include "store/Table.h"

#include <QDir>
#include <QStringList>
#include <QTimer>

TableCsvExport::TableCsvExport(QObject *parent) : QObject(parent)
{
}

TableCsvExport::~TableCsvExport()
{
    // The target file stays as it was, and finished is not emitted, unlike with cancel().
    if (m_file)
        m_file->cancelWriting();
}

bool TableCsvExport::start(Table &table, const QList<Column> &columns, const QString &path, QString *error)
{
    // An export still running ends here as cancelled, and its finished signal is emitted before
    // the new one begins.
    cancel();
    auto file = std::make_unique<QSaveFile>(path);
    QStringList titles;
    QList<int> fields;
    for (const Column &column : columns) {
        titles << column.title;
        fields << table.fieldIndex(column.field);
    }
    if (!file->open(QIODevice::WriteOnly) || file->write(CsvText::header(titles)) < 0) {
        if (error)
            *error = QStringLiteral("Não foi possível criar o arquivo %1: %2.")
                         .arg(QDir::toNativeSeparators(path), file->errorString());
        return false;
    }
    m_file = std::move(file);
    m_table = &table;
    m_fields = fields;
    m_next = 0;
    m_end = m_total = table.visibleRowCount();
    m_written = 0;
    // The rows of the start stay the rows written, wherever the table moves them.
    m_watch << connect(&table, &Table::rowInserted, this, [this](int row) {
        // A row inserted exactly at m_next pushes the next record down, hence <=. One inserted at
        // m_end lies after the last record of the start and stays out, hence <.
        if (row <= m_next)
            ++m_next;
        if (row < m_end)
            ++m_end;
    });
    const auto removed = [this](int first, int last) {
        const int count = last - first + 1;
        // Counts the removed rows that lay before each mark. With m_next 3, m_end 10 and rows 2 to
        // 4 removed, one lay before m_next and three before m_end, giving 2 and 7.
        const int beforeNext = std::clamp(m_next - first, 0, count);
        const int beforeEnd = std::clamp(m_end - first, 0, count);
        m_next -= beforeNext;
        m_end -= beforeEnd;
    };
    m_watch << connect(&table, &Table::rowRemoved, this, [removed](int row) { removed(row, row); });
    m_watch << connect(&table, &Table::rowsRemoved, this, removed);
    m_watch << connect(&table, &Table::rowsReset, this, [this] {
        end(QStringLiteral("a tabela foi esvaziada ou recarregada durante a exportação"));
    });
    QTimer::singleShot(0, this, &TableCsvExport::writeChunk);
    emit progress(0, m_total);
    return true;
}

void TableCsvExport::writeChunk()
{
    // The export may have ended while this call was waiting in the event loop.
    if (!m_file)
        return;
    if (!m_table) {
        end(QStringLiteral("a tabela deixou de existir durante a exportação"));
        return;
    }
    QByteArray bytes;
    QStringList texts;
    const int stop = std::min(m_end, m_next + kChunkRows);
    for (; m_next < stop; ++m_next, ++m_written) {
        texts.clear();
        for (const int field : std::as_const(m_fields)) {
            // A column whose field the table does not know has index -1 and gives an empty text,
            // so each line keeps as many fields as the titles.
            if (field >= 0 && m_table->fields().at(field).kind == FieldKind::DateTime)
                texts << CsvText::dateTime(m_table->valueAt(m_next, field).toDateTime());
            else
                texts << (field >= 0 ? m_table->textAt(m_next, field) : QString());
        }
        bytes += CsvText::line(texts);
    }
    if (m_file->write(bytes) < 0) {
        end(m_file->errorString());
        return;
    }
    emit progress(m_written, m_total);
    if (m_next < m_end)
        QTimer::singleShot(0, this, &TableCsvExport::writeChunk);
    else
        end({});
}

void TableCsvExport::cancel()
{
    if (m_file)
        end({}, true);
}

void TableCsvExport::end(const QString &error, bool cancelled)
{
    // Disconnected first, so that later changes to the table no longer move the marks or end the
    // export again.
    for (const QMetaObject::Connection &connection : std::as_const(m_watch))
        disconnect(connection);
    m_watch.clear();
    Outcome outcome { m_file->fileName(), m_written, cancelled, error };
    if (cancelled || !error.isEmpty()) {
        m_file->cancelWriting();
    } else if (!m_file->commit()) {
        outcome.error = m_file->errorString();
    }
    // Released before the signal, so a slot that calls start() finds no export to cancel; the
    // outcome already holds its own copy of the file name.
    m_file.reset();
    emit finished(outcome);
}
