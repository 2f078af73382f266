#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The four offline tables a second-generation terminal keeps: what the console sent it (each
// transfer replaces that table) and what it sends back when asked, one record per entry,
// without carriage returns. Records can also be loaded from a file, one per line.
class TableMemory {
public:
    enum class Kind { List, TimeTables, Bells, Sat };
    static constexpr int kKinds = 4;

    // 40, 42, 48, 60: the console announces records of a table.
    static std::optional<Kind> ofAnnouncement(int code);
    // 41, 43, 49, 61: the console asks for a table.
    static std::optional<Kind> ofRequest(int code);
    static int announcementCode(Kind kind);
    static int requestCode(Kind kind);
    // The length of one record: 38, 336, 8 and 16 characters.
    static int recordLength(Kind kind);
    // "list", "timetables", "bells", "sat".
    static std::optional<Kind> parseName(QStringView name);
    static QString name(Kind kind);

    QList<QByteArray> records(Kind kind) const { return m_records.at(index(kind)); }
    void setRecords(Kind kind, const QList<QByteArray> &records) { m_records[index(kind)] = records; }
    void add(Kind kind, const QByteArray &record) { m_records[index(kind)].append(record); }
    void clear(Kind kind) { m_records[index(kind)].clear(); }

    // Replaces a table's records with the lines of a file (line ends dropped, blank lines
    // skipped); each must have the table's record length. False, keeping the records, with
    // *error set otherwise.
    bool loadFile(Kind kind, const QString &path, QString *error = nullptr);
    // "name=path", the command-line spelling of loadFile.
    bool loadOption(const QString &option, QString *error = nullptr);

private:
    static int index(Kind kind) { return static_cast<int>(kind); }

    std::array<QList<QByteArray>, kKinds> m_records;
};
