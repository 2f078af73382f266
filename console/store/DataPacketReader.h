#pragma once

#include "store/FieldDef.h"
#include "store/PackedRow.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <optional>
#include <vector>

// Reads one XML data packet (a table file) into rows of typed values.
//
// The files are not always well-formed XML: the time-table file names its fields "1PerEntIni"
// and so on, and those names appear as attribute names, which XML forbids. So instead of an
// XML library we scan the small subset the files use ourselves: an optional declaration,
// comments, elements, attributes quoted with ' or ", the five named entities and decimal or
// hexadecimal character references. Names may begin with a digit; white space and line breaks
// between elements are ignored. The bytes are Windows-1252; they are scanned as they are and
// each value is decoded on its own, straight into its string (a file that begins with a UTF-8
// byte-order mark is UTF-8, as an editor saved it, and is decoded as a whole first). Lines and
// columns count characters either way. Tab, line
// feed and carriage return inside attribute values are kept as they are (no XML attribute
// normalisation), so a value survives even when a writer forgot to escape a line break.
// Texts are taken as the table holds them (storableText): the other control characters, raw
// or as character references, are dropped, so that whatever we accept we can write back.
//
// What we take from the packet:
// - The values of the fields the table declares, found by name without regard to case. The
//   packet's own field list must be well formed, but fields it has and we do not are ignored,
//   as are unknown attributes on a row; a declared field the packet lacks is empty. Values are
//   read by the kind the table declares, so a file can never smuggle a string into an integer.
//   Calculated fields are never read.
// - Only the current rows. A file written with its change log kept marks rows with RowState
//   bits: 1 = the original of a row modified later, 2 = deleted, 4 = inserted, 8 = modified
//   (the new values). A row is current when neither bit 1 nor bit 2 is set; rows without
//   RowState are current. A modified row is taken as written, complete. The CHANGE_LOG
//   parameter only repeats the same information and is not needed for this.
//
// Anything else that is wrong - an empty or truncated file, unbalanced tags, a root other than
// DATAPACKET, no METADATA or ROWDATA, an unknown entity, a value that is not of the field's
// kind, a field of ours that the packet declares of another type (its "fieldtype") - fails the
// whole read with a message, in the operator's words, naming line and column.
class DataPacketReader
{
public:
    // A Windows-1252 packet of at least halvedFrom bytes has its rows read in two halves at
    // once, on this thread and another: a large list loads in about half the time on a second
    // core, with the same rows and the same first error as one scan from the start.
    explicit DataPacketReader(QList<FieldDef> fields, qsizetype halvedFrom = kHalvedBytes);
    static constexpr qsizetype kHalvedBytes = 1024 * 1024;

    bool parse(QByteArrayView bytes);
    // Reads and parses a file; the error names the file.
    bool readFile(const QString &path);

    QString errorString() const { return m_error; }
    // The current rows, in file order, each with every declared field (empty where the row
    // has no value for it).
    const std::vector<PackedRow> &rows() const { return m_rows; }
    std::vector<PackedRow> takeRows() { return std::exchange(m_rows, {}); }
    // The field names of the packet's own field list, in its order.
    QStringList packetFields() const { return m_packetFields; }

    // Value forms of the packet, see DataPacketWriter for the other direction.
    static std::optional<int> parseInteger(QStringView text);
    static std::optional<QTime> parseTime(QStringView text);
    static std::optional<QDateTime> parseDateTime(QStringView text);
    static std::optional<QByteArray> parseBlob(QStringView text);

private:
    // The scanner runs over Windows-1252 bytes as they are (char) or over the UTF-16 of a
    // UTF-8 file (char16_t).
    template<typename Char> friend class DataPacketScanner;
    bool parseWindows1252(QByteArrayView bytes);

    QList<FieldDef> m_fields;
    QString m_error;
    std::vector<PackedRow> m_rows;
    QStringList m_packetFields;
    qsizetype m_halvedFrom;
};
