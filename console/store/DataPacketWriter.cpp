#include "store/DataPacketWriter.h"

#include "Win1252.h"

#include <QSaveFile>

#include <array>
#include <cstring>
#include <thread>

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

// What a byte that is not written as it is becomes: an entity, or nothing. XML cannot carry
// the other control characters, not even as references; a table never holds them
// (storableText), and they are never written.
QByteArrayView entityOf(unsigned char c)
{
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    case '\\':
        return "&#092;";
    case '\r':
        return "&#013;";
    case '\n':
        return "&#010;";
    case '\t':
        return "&#009;";
    default:
        return {};
    }
}

// The longest entity a byte becomes.
constexpr qsizetype kLongestEntity = 6;

// The bytes escaped (see DataPacketWriter::appendEscaped) into room for kLongestEntity bytes
// each; gives the end of what it wrote. A byte at a time: values are a few bytes long, and a
// copy call for each piece cost more than the bytes themselves.
char *escapeInto(char *to, QByteArrayView bytes)
{
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (kWrittenAsIs[c]) {
            *to++ = byte;
            continue;
        }
        const QByteArrayView entity = entityOf(c);
        std::memcpy(to, entity.data(), std::size_t(entity.size()));
        to += entity.size();
    }
    return to;
}

// An attribute holding a text into the writer's buffer in one piece: its start (name, equals
// sign and quote), the bytes escaped and the closing quote.
void appendTextAttribute(ByteBuffer &out, QByteArrayView start, QByteArrayView bytes)
{
    char *to = out.tail(start.size() + bytes.size() * kLongestEntity + 1);
    std::memcpy(to, start.data(), std::size_t(start.size()));
    to = escapeInto(to + start.size(), bytes);
    *to++ = '"';
    out.endTail(to);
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

void DataPacketWriter::appendRow(ByteBuffer &out, const PackedRow &row) const
{
    out.append("<ROW");
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const FieldDef &field = m_fields.at(i);
        const QByteArrayView bytes = row.raw(int(i));
        // An empty field is left out rather than written as "".
        if (field.calculated || bytes.empty())
            continue;
        if (field.kind == FieldKind::Text) {
            appendTextAttribute(out, m_attributeStarts.at(i), bytes);
            continue;
        }
        out.append(m_attributeStarts.at(i));
        switch (field.kind) {
        case FieldKind::Text:
            break;
        case FieldKind::Integer:
            out.append(QByteArray::number(PackedRow::valueOf(field.kind, bytes).toInt()));
            break;
        case FieldKind::Time:
            out.append(formatTime(PackedRow::valueOf(field.kind, bytes).toTime()).toLatin1());
            break;
        case FieldKind::DateTime:
            out.append(formatDateTime(PackedRow::valueOf(field.kind, bytes).toDateTime()).toLatin1());
            break;
        case FieldKind::Blob:
            out.append(bytes.toByteArray().toBase64());
            break;
        }
        out.append("\"");
    }
    out.append("/>");
}

void DataPacketWriter::formatRows(qsizetype count, const RowRange &format)
{
    const qsizetype bytesPerRow = 24 * m_fields.size();
    if (count < kHalvedRows) {
        m_rows.reserve(m_rows.size() + count * bytesPerRow);
        format(m_rows, 0, count);
        return;
    }
    const qsizetype half = count / 2;
    // The other thread's bytes grow in a buffer of its own, away from this one's: with both
    // buffers' ends on one cache line, the two threads were no faster than one.
    ByteBuffer later;
    std::jthread laterHalf([&] {
        later.reserve((count - half) * bytesPerRow);
        format(later, half, count);
    });
    m_rows.reserve(m_rows.size() + half * bytesPerRow);
    format(m_rows, 0, half);
    laterHalf.join();
    m_laterRows = std::move(later);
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
    bytes.reserve(start.size() + m_rows.size() + m_laterRows.size() + kTail.size());
    bytes += start;
    bytes.append(m_rows.view());
    bytes.append(m_laterRows.view());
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
            *error = u"%1: não foi possível gravar: %2"_s.arg(path, file.errorString());
        return false;
    }
    // The rows go out as they are, without a copy of the whole file in between.
    const QByteArray start = head();
    if (file.write(start) != start.size()
        || file.write(m_rows.view().data(), m_rows.size()) != m_rows.size()
        || file.write(m_laterRows.view().data(), m_laterRows.size()) != m_laterRows.size()
        || file.write(kTail.data(), kTail.size()) != kTail.size() || !file.commit()) {
        if (error)
            *error = u"%1: não foi possível gravar: %2"_s.arg(path, file.errorString());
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
    const qsizetype used = out.size();
    out.resize(used + bytes.size() * kLongestEntity);
    const char *end = escapeInto(out.data() + used, bytes);
    out.truncate(end - out.constData());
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
