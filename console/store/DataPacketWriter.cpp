#include "store/DataPacketWriter.h"

#include "Win1252.h"

#include <QSaveFile>

#include <algorithm>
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

// The printable ASCII characters written as they are: all but the ones escaped below.
constexpr std::array<bool, 0x80> kPlainAscii = [] {
    std::array<bool, 0x80> plain {};
    for (int c = 0x20; c < 0x7F; ++c)
        plain[c] = true;
    for (const char escaped : { '<', '>', '&', '\'', '"', '\\' })
        plain[static_cast<unsigned char>(escaped)] = false;
    return plain;
}();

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

void DataPacketWriter::addRow(const QVariantList &values)
{
    m_rows += "<ROW";
    for (qsizetype i = 0; i < m_fields.size() && i < values.size(); ++i) {
        const FieldDef &field = m_fields.at(i);
        const QVariant &value = values.at(i);
        if (field.calculated || value.isNull())
            continue;
        const qsizetype before = m_rows.size();
        m_rows += m_attributeStarts.at(i);
        const qsizetype valueStart = m_rows.size();
        switch (field.kind) {
        case FieldKind::Text:
            appendEscaped(m_rows, value.toString());
            break;
        case FieldKind::Integer:
            m_rows += QByteArray::number(value.toInt());
            break;
        case FieldKind::Time:
            m_rows += formatTime(value.toTime()).toLatin1();
            break;
        case FieldKind::DateTime:
            m_rows += formatDateTime(value.toDateTime()).toLatin1();
            break;
        case FieldKind::Blob:
            m_rows += value.toByteArray().toBase64();
            break;
        }
        // An empty text is an empty field: leave the attribute out rather than write "".
        if (m_rows.size() == valueStart)
            m_rows.truncate(before);
        else
            m_rows += '"';
    }
    m_rows += "/>";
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
    bytes.reserve(start.size() + m_rows.size() + kTail.size());
    bytes += start;
    bytes += m_rows;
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
    if (file.write(start) != start.size() || file.write(m_rows) != m_rows.size()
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
    // Nearly every text is printable ASCII or Latin-1 letters and signs without a character
    // to escape: those go out byte for byte, Windows-1252 giving them the same codes.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t code = c.unicode();
        return code < 0x80 ? kPlainAscii[code] : code >= 0xA0 && code <= 0xFF;
    });
    if (plain) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        char *bytes = out.data() + start;
        for (const QChar c : text)
            *bytes++ = static_cast<char>(c.unicode());
        return;
    }
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        QByteArrayView entity;
        switch (c) {
        case u'<':
            entity = "&lt;";
            break;
        case u'>':
            entity = "&gt;";
            break;
        case u'&':
            entity = "&amp;";
            break;
        case u'\'':
            entity = "&apos;";
            break;
        case u'"':
            entity = "&quot;";
            break;
        case u'\\':
            entity = "&#092;";
            break;
        case u'\r':
            entity = "&#013;";
            break;
        case u'\n':
            entity = "&#010;";
            break;
        case u'\t':
            entity = "&#009;";
            break;
        default:
            if (c >= 0x20)
                continue;
            // XML cannot carry the other control characters, not even as references; a
            // table never holds them (storableText), and they are never written.
            break;
        }
        Win1252::appendEncoded(out, text.mid(plainStart, i - plainStart));
        out += entity;
        plainStart = i + 1;
    }
    Win1252::appendEncoded(out, text.mid(plainStart));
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
