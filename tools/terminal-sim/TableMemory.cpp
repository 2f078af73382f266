/*
 * Maps the four table kinds to their message codes, record lengths and names, and fills a table
 * from a file. The lookups all draw on one constant array, searched by code or name and indexed
 * directly by kind. A command-line option is split into name and path, then passed to the file
 * loader, which checks lengths against the same array.
 */
#include "TableMemory.h"

#include <QFile>

namespace {

struct TableCodes {
    TableMemory::Kind kind;
    int announcement;
    int request;
    int length;
    const char *name;
};

// The rows must stay in the order of the Kind enum, because codesOf() uses the enum value as the
// index: Bells is 2, so it must be the third row.
constexpr TableCodes kTables[] = {
    { TableMemory::Kind::List, 40, 41, 38, "list" },
    { TableMemory::Kind::TimeTables, 42, 43, 336, "timetables" },
    { TableMemory::Kind::Bells, 48, 49, 8, "bells" },
    { TableMemory::Kind::Sat, 60, 61, 16, "sat" },
};

const TableCodes &codesOf(TableMemory::Kind kind)
{
    return kTables[static_cast<int>(kind)];
}

} // namespace

std::optional<TableMemory::Kind> TableMemory::ofAnnouncement(int code)
{
    for (const TableCodes &t : kTables) {
        if (t.announcement == code)
            return t.kind;
    }
    return std::nullopt;
}

std::optional<TableMemory::Kind> TableMemory::ofRequest(int code)
{
    for (const TableCodes &t : kTables) {
        if (t.request == code)
            return t.kind;
    }
    return std::nullopt;
}

int TableMemory::announcementCode(Kind kind)
{
    return codesOf(kind).announcement;
}

int TableMemory::requestCode(Kind kind)
{
    return codesOf(kind).request;
}

int TableMemory::recordLength(Kind kind)
{
    return codesOf(kind).length;
}

std::optional<TableMemory::Kind> TableMemory::parseName(QStringView name)
{
    for (const TableCodes &t : kTables) {
        if (name == QLatin1String(t.name))
            return t.kind;
    }
    return std::nullopt;
}

QString TableMemory::name(Kind kind)
{
    return QLatin1String(codesOf(kind).name);
}

bool TableMemory::loadFile(Kind kind, const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Records gather here first, so a bad line halfway through leaves the table as it was.
    QList<QByteArray> records;
    int lineNumber = 0;
    while (!file.atEnd()) {
        ++lineNumber;
        QByteArray line = file.readLine();
        // Handles both line endings: a bells line ending in "\r\n" is read as 10 bytes and chopped
        // to the required 8.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line.size() != recordLength(kind)) {
            if (error) {
                *error = QStringLiteral("%1 line %2: %3 characters, a %4 record has %5")
                             .arg(path)
                             .arg(lineNumber)
                             .arg(line.size())
                             .arg(name(kind))
                             .arg(recordLength(kind));
            }
            return false;
        }
        records.append(line);
    }
    // A file that is empty or holds only blank lines gets here too, and empties the table.
    setRecords(kind, records);
    return true;
}

bool TableMemory::loadOption(const QString &option, QString *error)
{
    const qsizetype equals = option.indexOf(QLatin1Char('='));
    // Only the first "=" splits, so "sat=a=b.txt" loads "a=b.txt"; with "=" missing (-1) or
    // leading (0) there is no name and the option is refused.
    const std::optional<Kind> kind = equals > 0 ? parseName(QStringView(option).left(equals))
                                                : std::nullopt;
    if (!kind) {
        if (error)
            *error = QStringLiteral("\"%1\" is not list=FILE, timetables=FILE, bells=FILE or sat=FILE")
                         .arg(option);
        return false;
    }
    return loadFile(*kind, option.mid(equals + 1), error);
}
