#pragma once

#include "store/ByteBuffer.h"
#include "store/FieldDef.h"
#include "store/PackedRow.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <functional>

// Writes one XML data packet (a table file) in the form the console's files have always had:
//   <?xml version="1.0" standalone="yes"?><DATAPACKET Version="2.0"><METADATA><FIELDS>
//   <FIELD attrname=".." fieldtype=".." .../>...</FIELDS><PARAMS/></METADATA>
//   <ROWDATA><ROW .../>...</ROWDATA></DATAPACKET>
// all on one line, with no white space between elements, as the engine that first wrote these
// files did; the bytes are Windows-1252 (characters without a byte become "?").
//
// Only current rows are written, never change bookkeeping (no RowState, no CHANGE_LOG), so a
// file we save is always a plain snapshot. Empty fields and calculated fields are left out.
// The nine characters the format names (< > & ' " CR LF TAB and backslash) are escaped; the
// other control characters below 0x20 cannot be carried by XML at all and are left out, so
// that whatever we write our reader takes back (see storableText).
class DataPacketWriter
{
public:
    explicit DataPacketWriter(QList<FieldDef> fields);

    void addRow(const PackedRow &row) { appendRow(m_rows, row); }
    // Every row of a table at once (valuesOf gives a row's PackedRow). A large table's second
    // half is put together on another thread while this one does the first: saving a big list
    // is most of the time the operator waits for, and the halves share nothing.
    template<typename Rows, typename ValuesOf> void addRows(const Rows &rows, ValuesOf valuesOf)
    {
        formatRows(qsizetype(rows.size()), [&](ByteBuffer &out, qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i)
                appendRow(out, valuesOf(rows[std::size_t(i)]));
        });
    }
    // From this many rows on, addRows uses the second thread.
    static constexpr qsizetype kHalvedRows = 8192;

    QByteArray toBytes() const;
    // Through QSaveFile: either the whole new file replaces the old one or nothing changes,
    // except in a read-only folder, where the file is written in place. *error names the file
    // and says why not.
    bool writeFile(const QString &path, QString *error = nullptr) const;

    // The text escaped as above, in Windows-1252.
    static void appendEscaped(QByteArray &out, QStringView text);
    // The same for a text already in Windows-1252 bytes.
    static void appendEscaped(QByteArray &out, QByteArrayView bytes);
    static QString formatTime(QTime time);
    static QString formatDateTime(const QDateTime &dateTime);

private:
    // The declaration and the field list, up to the rows.
    QByteArray head() const;
    static constexpr QByteArrayView kTail = "</ROWDATA></DATAPACKET>";
    void appendRow(ByteBuffer &out, const PackedRow &row) const;
    using RowRange = std::function<void(ByteBuffer &out, qsizetype from, qsizetype to)>;
    void formatRows(qsizetype count, const RowRange &format);

    QList<FieldDef> m_fields;
    // ' Name="' of each field, made once rather than for every cell.
    QList<QByteArray> m_attributeStarts;
    ByteBuffer m_rows;
    // The second half of the rows given to addRows, written after the first.
    ByteBuffer m_laterRows;
};
