#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>

#include <memory>

class Table;

// Writes a table's visible rows, in its order, as CSV (CsvText's dialect), a chunk per turn of
// the event loop, so a page of a hundred thousand rows never holds the window up. The rows are
// those shown when the export starts: rows added meanwhile (a history row per access) are left
// out and rows dropped meanwhile are skipped, so no row is written twice. The file appears
// whole at the end, or not at all (QSaveFile): a cancel or an error leaves any earlier file
// with that name as it was.
class TableCsvExport : public QObject {
    Q_OBJECT

public:
    struct Column {
        QString field;
        QString title;
    };
    struct Outcome {
        QString path;
        int rows = 0;
        bool cancelled = false;
        QString error; // empty when written
    };
    static constexpr int kChunkRows = 5000;

    explicit TableCsvExport(QObject *parent = nullptr);
    ~TableCsvExport() override;

    // False, with *error naming the file, when it cannot be created.
    bool start(Table &table, const QList<Column> &columns, const QString &path, QString *error);
    void cancel();
    bool isRunning() const { return m_file != nullptr; }

signals:
    void progress(int done, int total);
    void finished(const TableCsvExport::Outcome &outcome);

private:
    void writeChunk();
    void end(const QString &error, bool cancelled = false);

    QPointer<Table> m_table;
    QList<int> m_fields;
    std::unique_ptr<QSaveFile> m_file;
    QList<QMetaObject::Connection> m_watch;
    // Rows still to write are [m_next, m_end) of the table's visible rows.
    int m_next = 0;
    int m_end = 0;
    int m_total = 0;
    int m_written = 0;
};
