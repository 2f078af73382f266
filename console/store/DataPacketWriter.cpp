#include "store/DataPacketWriter.h"

#include "Win1252.h"

#include <QSaveFile>

#include <array>

using namespace Qt::StringLiterals;

namespace
{

QString fieldType(const FieldDef &field)
{
    switch (field.kind) {
    case FieldKind::Text:
        return u"fieldtype=\"string\" WIDTH=\"%1\""_s.arg(field.width);
    case FieldKind::Integer:
        return u"fieldtype=\"i4\""_s;
    case FieldKind::Time:
        return u"fieldtype=\"time\""_s;
    case FieldKind::DateTime:
        return u"fieldtype=\"dateTime\""_s;
    case FieldKind::Blob:
        if (field.subtype.isEmpty())
            return u"fieldtype=\"bin.hex\""_s;
        return u"fieldtype=\"bin.hex\" SUBTYPE=\"%1\""_s.arg(field.subtype);
    }
    return {};
}

// The bytes written as they are: all but the control characters and the ones escaped below.
constexpr std::array<bool, 0x100> kWrittenAsIs = [] {
    std::array<bool, 0x100> plain {};
    for (int c = 0x20; c < 0x100; ++c)
        plain[c] = true;
    for (const char escaped : { '<', '>', '&', '\'', '"', '\\' })
        plain[static_cast<unsigned char>(escaped)] = false;
    return plain;
}();

void appendBytes(QByteArray &out, QByteArrayView bytes)
{
    out.append(bytes);
}

void appendBytes(ByteBuffer &out, QByteArrayView bytes)
{
    out.append(bytes);
}

// See DataPacketWriter::appendEscaped; Out is a QByteArray or the writer's ByteBuffer.
template<typename Out> void appendEscapedTo(Out &out, QByteArrayView bytes)
{
    // Nearly every text is printable ASCII or letters and signs above it without a character
    // to escape: those bytes go out as they are.
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (kWrittenAsIs[c])
            continue;
        QByteArrayView entity;
        switch (c) {
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '&':
            entity = "&amp;";
            break;
        case '\'':
            entity = "&apos;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\\':
            entity = "&#092;";
            break;
        case '\r':
            entity = "&#013;";
            break;
        case '\n':
            entity = "&#010;";
            break;
        case '\t':
            entity = "&#009;";
            break;
        default:
            if (c >= 0x20)
                continue;
            // XML cannot carry the other control characters, not even as references; a
            // table never holds them (storableText), and they are never written.
            break;
        }
        appendBytes(out, bytes.sliced(plainStart, i - plainStart));
        appendBytes(out, entity);
        plainStart = i + 1;
    }
    appendBytes(out, bytes.sliced(plainStart));
}

void appendTwoDigits(QString &out, int value)
{
    out += QChar(u'0' + value / 10);
    out += QChar(u'0' + value % 10);
}

} // namespace

DataPacketWriter::DataPacketWriter(QList<FieldDef> fields)
    : m_fields(std::move(fields))
{
    for (const FieldDef &field : std::as_const(m_fields)) {
        QByteArray start(" ");
        appendEscaped(start, field.name);
        start += "=\"";
        m_attributeStarts.append(start);
    }
}

void DataPacketWriter::reserveRows(qsizetype rows)
{
    m_rows.reserve(rows * 24 * m_fields.size());
}

void DataPacketWriter::addRow(const PackedRow &row)
{
    appendBytes(m_rows, "<ROW");
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const FieldDef &field = m_fields.at(i);
        const QByteArrayView bytes = row.raw(int(i));
        // An empty field is left out rather than written as "".
        if (field.calculated || bytes.empty())
            continue;
        appendBytes(m_rows, m_attributeStarts.at(i));
        switch (field.kind) {
        case FieldKind::Text:
            appendEscapedTo(m_rows, bytes);
            break;
        case FieldKind::Integer:
            appendBytes(m_rows, QByteArray::number(PackedRow::valueOf(field.kind, bytes).toInt()));
            break;
        case FieldKind::Time:
            appendBytes(
                m_rows, formatTime(PackedRow::valueOf(field.kind, bytes).toTime()).toLatin1());
            break;
        case FieldKind::DateTime:
            appendBytes(m_rows,
                formatDateTime(PackedRow::valueOf(field.kind, bytes).toDateTime()).toLatin1());
            break;
        case FieldKind::Blob:
            appendBytes(m_rows, bytes.toByteArray().toBase64());
            break;
        }
        appendBytes(m_rows, "\"");
    }
    appendBytes(m_rows, "/>");
}

QByteArray DataPacketWriter::head() const
{
    QByteArray head = "<?xml version=\"1.0\" standalone=\"yes\"?>"
                      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const FieldDef &field : m_fields) {
        if (field.calculated)
            continue;
        head += "<FIELD attrname=\"";
        appendEscaped(head, field.name);
        head += "\" ";
        Win1252::appendEncoded(head, fieldType(field));
        head += "/>";
    }
    head += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    return head;
}

QByteArray DataPacketWriter::toBytes() const
{
    const QByteArray start = head();
    QByteArray bytes;
    bytes.reserve(start.size() + m_rows.view().size() + kTail.size());
    bytes += start;
    bytes.append(m_rows.view());
    bytes += kTail;
    return bytes;
}

bool DataPacketWriter::writeFile(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // Where the data folder is read-only but its files are not (a shared installation), there
    // is no room for the new copy beside the file: write the file itself then.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = u"%1: cannot write: %2"_s.arg(path, file.errorString());
        return false;
    }
    // The rows go out as they are, without a copy of the whole file in between.
    const QByteArray start = head();
    if (file.write(start) != start.size()
        || file.write(m_rows.view().data(), m_rows.view().size()) != m_rows.view().size()
        || file.write(kTail.data(), kTail.size()) != kTail.size() || !file.commit()) {
        if (error)
            *error = u"%1: cannot write: %2"_s.arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

void DataPacketWriter::appendEscaped(QByteArray &out, QStringView text)
{
    appendEscaped(out, QByteArrayView(Win1252::encode(text)));
}

void DataPacketWriter::appendEscaped(QByteArray &out, QByteArrayView bytes)
{
    appendEscapedTo(out, bytes);
}

QString DataPacketWriter::formatTime(QTime time)
{
    // hh:mm: and the milliseconds within the minute in five digits: 08:30:05 -> 08:30:05000.
    QString out;
    out.reserve(11);
    appendTwoDigits(out, time.hour());
    out += u':';
    appendTwoDigits(out, time.minute());
    out += u':';
    out += u"%1"_s.arg(time.second() * 1000 + time.msec(), 5, 10, QChar(u'0'));
    return out;
}

QString DataPacketWriter::formatDateTime(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    QString out = u"%1%2%3"_s.arg(date.year(), 4, 10, QChar(u'0'))
                      .arg(date.month(), 2, 10, QChar(u'0'))
                      .arg(date.day(), 2, 10, QChar(u'0'));
    // Midnight is written as the date alone.
    if (time != QTime(0, 0))
        out += u'T' + formatTime(time);
    return out;
}
