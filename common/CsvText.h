#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The one CSV dialect the programs write and read: what a spreadsheet set up for Brazilian
// Portuguese (Excel, LibreOffice) opens with a double click and without questions. UTF-8 with
// its byte order mark (without the mark Excel reads the bytes as Windows-1252), ";" between
// fields (the "," is the decimal comma there), CR LF after every record, one title line first.
// A field is put in double quotes when it holds a ";", a quote, a CR or an LF, or begins or ends
// with white space (which a spreadsheet would otherwise trim); quotes inside are doubled.
//
// Writing goes a record at a time, so a big export appends each line to its QSaveFile as it is
// built: header() first, then line() per row.
//
// Reading is lenient where spreadsheets and editors differ (with or without the mark, LF or
// CR LF or a lone CR, a quoted field holding line breaks, blank lines between records) and strict
// where the text is broken (an unclosed quote, text glued to a closing quote, a quote inside an
// unquoted field, bytes that are not UTF-8): those stop the reading with a reason that names the
// line, since guessing there would put data in the wrong column.
namespace CsvText {

inline constexpr char16_t kSeparator = u';';
// Dates and times as a Brazilian spreadsheet writes and reads them: 31/12/2024 23:59:58.
inline constexpr auto kDateTimeFormat = "dd/MM/yyyy HH:mm:ss";

// The UTF-8 byte order mark.
QByteArray bom();
// The start of a file: the byte order mark and the line of column titles.
QByteArray header(const QStringList &titles);
// One record: the fields, quoted where needed, separated by ";" and followed by CR LF, in UTF-8.
QByteArray line(const QStringList &fields);
// One field as it is written (quoted when needed).
QString field(const QString &text);
// A date and time in the dialect's form; an invalid one gives the empty field.
QString dateTime(const QDateTime &at);

struct Record {
    // The file's line (1-based) where the record begins; a field holding line breaks makes a
    // record span several lines.
    int line = 0;
    QStringList fields;
};

struct Parsed {
    // The title line is the first record.
    QList<Record> records;
    // Empty when the whole text was read; otherwise why not, in Portuguese, naming the line.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

Parsed parse(QByteArrayView bytes);

} // namespace CsvText
