#include "store/DataPacketReader.h"

#include "Win1252.h"
#include "store/StorableText.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace
{

bool isWhiteSpace(QChar c)
{
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t';
}

// Where a name ends. Anything else may be part of one, digits at the start included.
bool endsName(QChar c)
{
    return isWhiteSpace(c) || c == u'=' || c == u'>' || c == u'/' || c == u'<' || c == u'"'
        || c == u'\'' || c == u'?';
}

int digitsValue(QStringView text, qsizetype from, qsizetype count, bool *ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

QString kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return u"text"_s;
    case FieldKind::Integer:
        return u"integer"_s;
    case FieldKind::Time:
        return u"time"_s;
    case FieldKind::DateTime:
        return u"date and time"_s;
    case FieldKind::Blob:
        return u"Base64 block"_s;
    }
    return {};
}

} // namespace

DataPacketReader::DataPacketReader(QList<FieldDef> fields)
    : m_fields(std::move(fields))
{
}

bool DataPacketReader::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_rows.clear();
        m_error = u"%1: cannot open: %2"_s.arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (parse(bytes))
        return true;
    m_error = u"%1: %2"_s.arg(QFileInfo(path).fileName(), m_error);
    return false;
}

bool DataPacketReader::parse(QByteArrayView bytes)
{
    // Our files are Windows-1252 and carry no byte-order mark. One that does was saved as
    // UTF-8 by an editor; the mark is not part of the packet.
    static constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(QByteArrayView(kUtf8Bom, 3)))
        m_text = QString::fromUtf8(bytes.sliced(3));
    else
        m_text = Win1252::decode(bytes);
    m_pos = 0;
    m_error.clear();
    m_rows.clear();
    m_packetFields.clear();
    m_open.clear();
    m_rootDone = m_sawMetadata = m_sawFields = m_sawRowData = false;
    const bool ok = run();
    if (!ok)
        m_rows.clear();
    // The views into the text are dead from here on.
    m_open.clear();
    m_attributes.clear();
    m_text.clear();
    return ok;
}

bool DataPacketReader::run()
{
    skipWhiteSpace();
    if (atEnd())
        return fail(m_pos, u"the file is empty"_s);

    while (true) {
        skipWhiteSpace();
        if (atEnd())
            break;
        const qsizetype start = m_pos;
        if (m_text.at(m_pos) != u'<') {
            return fail(start,
                m_open.isEmpty() ? u"text outside the DATAPACKET element"_s
                                 : u"unexpected text inside <%1>"_s.arg(m_open.last()));
        }
        if (lookingAt("<?"_L1)) {
            if (!skipPast("?>"_L1, u"declaration"_s))
                return false;
        } else if (lookingAt("<!--"_L1)) {
            if (!skipPast("-->"_L1, u"comment"_s))
                return false;
        } else if (lookingAt("<!"_L1)) {
            return fail(start, u"unsupported markup \"<!\""_s);
        } else if (lookingAt("</"_L1)) {
            m_pos += 2;
            const QStringView name = scanName();
            skipWhiteSpace();
            if (name.isEmpty() || atEnd() || m_text.at(m_pos) != u'>')
                return fail(start,
                    atEnd() ? u"unexpected end of file in an end tag"_s : u"malformed end tag"_s);
            ++m_pos;
            if (!endElement(name))
                return fail(start,
                    u"end tag </%1> does not close <%2>"_s.arg(
                        name, m_open.isEmpty() ? u""_s : m_open.last().toString()));
        } else {
            ++m_pos;
            const QStringView name = scanName();
            if (name.isEmpty())
                return fail(start, u"element name expected after \"<\""_s);
            bool selfClosing = false;
            if (!scanAttributes(&selfClosing))
                return false;
            if (!startElement(name, selfClosing))
                return false;
        }
    }

    if (!m_open.isEmpty())
        return fail(m_pos, u"unexpected end of file inside <%1>"_s.arg(m_open.last()));
    if (!m_rootDone)
        return fail(m_pos, u"no DATAPACKET element"_s);
    if (!m_sawMetadata || !m_sawFields)
        return fail(m_pos, u"no METADATA with FIELDS"_s);
    if (!m_sawRowData)
        return fail(m_pos, u"no ROWDATA"_s);
    return true;
}

bool DataPacketReader::fail(qsizetype position, const QString &message)
{
    position = std::min(position, m_text.size());
    const QStringView before = QStringView(m_text).left(position);
    const qsizetype line = before.count(u'\n') + 1;
    const qsizetype column = position - (before.lastIndexOf(u'\n') + 1) + 1;
    m_error = u"line %1, column %2: %3"_s.arg(line).arg(column).arg(message);
    return false;
}

bool DataPacketReader::lookingAt(QLatin1StringView token) const
{
    return QStringView(m_text).mid(m_pos, token.size()) == token;
}

void DataPacketReader::skipWhiteSpace()
{
    while (m_pos < m_text.size() && isWhiteSpace(m_text.at(m_pos)))
        ++m_pos;
}

bool DataPacketReader::skipPast(QLatin1StringView terminator, const QString &what)
{
    const qsizetype end = m_text.indexOf(terminator, m_pos);
    if (end < 0)
        return fail(m_pos, u"unexpected end of file in a %1"_s.arg(what));
    m_pos = end + terminator.size();
    return true;
}

QStringView DataPacketReader::scanName()
{
    const qsizetype start = m_pos;
    while (m_pos < m_text.size() && !endsName(m_text.at(m_pos)))
        ++m_pos;
    return QStringView(m_text).mid(start, m_pos - start);
}

bool DataPacketReader::scanAttributes(bool *selfClosing)
{
    m_attributes.clear();
    const QChar *const text = m_text.constData();
    const qsizetype size = m_text.size();
    while (true) {
        skipWhiteSpace();
        if (atEnd())
            return fail(m_pos, u"unexpected end of file inside a tag"_s);
        const QChar c = text[m_pos];
        if (c == u'>') {
            ++m_pos;
            *selfClosing = false;
            return true;
        }
        if (c == u'/') {
            if (m_pos + 1 < size && text[m_pos + 1] == u'>') {
                m_pos += 2;
                *selfClosing = true;
                return true;
            }
            return fail(m_pos, u"\"/\" not followed by \">\""_s);
        }
        Attribute attribute;
        attribute.position = m_pos;
        attribute.name = scanName();
        if (attribute.name.isEmpty())
            return fail(m_pos, u"attribute name expected"_s);
        skipWhiteSpace();
        if (atEnd() || text[m_pos] != u'=')
            return fail(m_pos, u"\"=\" expected after attribute %1"_s.arg(attribute.name));
        ++m_pos;
        skipWhiteSpace();
        if (atEnd() || (text[m_pos] != u'"' && text[m_pos] != u'\''))
            return fail(m_pos, u"quoted value expected for attribute %1"_s.arg(attribute.name));
        const QChar quote = text[m_pos++];
        const qsizetype valueStart = m_pos;
        while (m_pos < size && text[m_pos] != quote) {
            const QChar v = text[m_pos];
            if (v == u'<')
                return fail(m_pos, u"\"<\" in the value of attribute %1"_s.arg(attribute.name));
            if (v == u'&')
                attribute.hasEntities = true;
            ++m_pos;
        }
        if (m_pos >= size)
            return fail(valueStart,
                u"unexpected end of file in the value of attribute %1"_s.arg(attribute.name));
        attribute.raw = QStringView(m_text).mid(valueStart, m_pos - valueStart);
        ++m_pos;
        m_attributes.append(attribute);
    }
}

bool DataPacketReader::decodeValue(const Attribute &attribute, QString *value)
{
    if (!attribute.hasEntities) {
        *value = attribute.raw.toString();
        return true;
    }
    const QStringView raw = attribute.raw;
    QString out;
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        const qsizetype amp = raw.indexOf(u'&', i);
        if (amp < 0) {
            out += raw.mid(i);
            break;
        }
        out += raw.mid(i, amp - i);
        const qsizetype semicolon = raw.indexOf(u';', amp);
        const qsizetype errorAt = raw.data() - m_text.constData() + amp;
        if (semicolon < 0)
            return fail(errorAt, u"unterminated entity in attribute %1"_s.arg(attribute.name));
        const QStringView entity = raw.mid(amp + 1, semicolon - amp - 1);
        if (entity == u"lt") {
            out += u'<';
        } else if (entity == u"gt") {
            out += u'>';
        } else if (entity == u"amp") {
            out += u'&';
        } else if (entity == u"apos") {
            out += u'\'';
        } else if (entity == u"quot") {
            out += u'"';
        } else if (entity.startsWith(u'#')) {
            bool ok = false;
            const bool hex = entity.size() > 1 && (entity.at(1) == u'x' || entity.at(1) == u'X');
            const uint code = hex ? entity.mid(2).toUInt(&ok, 16) : entity.mid(1).toUInt(&ok, 10);
            // A reference to a control character XML cannot carry (an earlier version wrote a
            // NUL as "&#000;") is read, and dropped with the rest of them from the value.
            if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return fail(errorAt, u"bad character reference &%1;"_s.arg(entity));
            const char32_t ucs4 = code;
            out += QString::fromUcs4(&ucs4, 1);
        } else {
            return fail(errorAt, u"unknown entity &%1;"_s.arg(entity));
        }
        i = semicolon + 1;
    }
    *value = std::move(out);
    return true;
}

bool DataPacketReader::startElement(QStringView name, bool selfClosing)
{
    const qsizetype depth = m_open.size();
    if (depth == 0) {
        if (m_rootDone)
            return fail(m_pos, u"a second root element <%1>"_s.arg(name));
        if (name != u"DATAPACKET")
            return fail(m_pos, u"the root element is <%1>, not <DATAPACKET>"_s.arg(name));
    } else if (depth == 1) {
        if (name == u"METADATA")
            m_sawMetadata = true;
        else if (name == u"ROWDATA")
            m_sawRowData = true;
    } else if (depth == 2) {
        if (m_open.at(1) == u"METADATA" && name == u"FIELDS")
            m_sawFields = true;
        else if (m_open.at(1) == u"ROWDATA" && name == u"ROW" && !readRow())
            return false;
    } else if (depth == 3 && m_open.at(1) == u"METADATA" && m_open.at(2) == u"FIELDS"
        && name == u"FIELD" && !readField()) {
        return false;
    }
    if (selfClosing) {
        if (depth == 0)
            m_rootDone = true;
    } else {
        m_open.append(name);
    }
    return true;
}

bool DataPacketReader::endElement(QStringView name)
{
    if (m_open.isEmpty() || m_open.last() != name)
        return false;
    m_open.removeLast();
    if (m_open.isEmpty())
        m_rootDone = true;
    return true;
}

bool DataPacketReader::readField()
{
    for (const Attribute &attribute : std::as_const(m_attributes)) {
        if (attribute.name.compare(u"attrname", Qt::CaseInsensitive) == 0) {
            QString name;
            if (!decodeValue(attribute, &name))
                return false;
            m_packetFields.append(name);
            return true;
        }
    }
    return fail(m_pos, u"FIELD without attrname"_s);
}

int DataPacketReader::fieldIndex(QStringView name, int hint) const
{
    // Rows list their attributes in field order, so the field after the last one found is
    // nearly always the next match.
    if (hint < m_fields.size() && name.compare(m_fields.at(hint).name, Qt::CaseInsensitive) == 0)
        return hint;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (name.compare(m_fields.at(i).name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool DataPacketReader::readRow()
{
    QVariantList values(m_fields.size());
    int rowState = 0;
    int hint = 0;
    QString text;
    for (const Attribute &attribute : std::as_const(m_attributes)) {
        if (attribute.name.compare(u"RowState", Qt::CaseInsensitive) == 0) {
            const std::optional<int> state = parseInteger(attribute.raw);
            if (!state)
                return fail(attribute.position, u"bad RowState \"%1\""_s.arg(attribute.raw));
            rowState = *state;
            continue;
        }
        const int index = fieldIndex(attribute.name, hint);
        if (index < 0 || m_fields.at(index).calculated)
            continue;
        hint = index + 1;
        if (!decodeValue(attribute, &text))
            return false;
        const FieldDef &field = m_fields.at(index);
        // A text is taken as the table would hold it, so writing it back gives it again.
        if (field.kind == FieldKind::Text)
            text = storableText(text, field.width);
        if (text.isEmpty())
            continue;
        QVariant value;
        switch (field.kind) {
        case FieldKind::Text:
            value = text;
            break;
        case FieldKind::Integer:
            if (const auto number = parseInteger(text))
                value = *number;
            break;
        case FieldKind::Time:
            if (const auto time = parseTime(text))
                value = *time;
            break;
        case FieldKind::DateTime:
            if (const auto dateTime = parseDateTime(text))
                value = *dateTime;
            break;
        case FieldKind::Blob:
            if (const auto blob = parseBlob(text)) {
                // "=" and the like decode to nothing: an empty field, as it is written.
                if (blob->isEmpty())
                    continue;
                value = *blob;
            }
            break;
        }
        if (!value.isValid()) {
            return fail(attribute.position,
                u"\"%1\" is not a valid %2 for field %3"_s.arg(
                    text.left(40), kindName(field.kind), field.name));
        }
        values[index] = std::move(value);
    }
    // Bit 1: the original of a modified row; bit 2: a deleted row. Neither is current.
    if ((rowState & 3) == 0)
        m_rows.append(std::move(values));
    return true;
}

std::optional<int> DataPacketReader::parseInteger(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QTime> DataPacketReader::parseTime(QStringView text)
{
    // hh:mm:SSSSS, the last five digits being the milliseconds within the minute.
    if (text.size() != 11 || text.at(2) != u':' || text.at(5) != u':')
        return std::nullopt;
    bool ok = true;
    const int hours = digitsValue(text, 0, 2, &ok);
    const int minutes = digitsValue(text, 3, 2, &ok);
    const int millis = digitsValue(text, 6, 5, &ok);
    if (!ok || hours > 23 || minutes > 59 || millis > 59999)
        return std::nullopt;
    return QTime(hours, minutes, millis / 1000, millis % 1000);
}

std::optional<QDateTime> DataPacketReader::parseDateTime(QStringView text)
{
    // yyyymmdd, optionally followed by "T" and the time form.
    if (text.size() != 8 && (text.size() != 20 || text.at(8) != u'T'))
        return std::nullopt;
    bool ok = true;
    const QDate date(
        digitsValue(text, 0, 4, &ok), digitsValue(text, 4, 2, &ok), digitsValue(text, 6, 2, &ok));
    if (!ok || !date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (text.size() == 20) {
        const std::optional<QTime> parsed = parseTime(text.mid(9));
        if (!parsed)
            return std::nullopt;
        time = *parsed;
    }
    const QDateTime local(date, time);
    if (local.isValid())
        return local;
    // A time the local clocks skipped when summer time began: the file's engine knew no time
    // zones, so keep the date and time as written, with the offset of the day before.
    return QDateTime(date, time, Qt::OffsetFromUTC, QDateTime(date.addDays(-1), time).offsetFromUtc());
}

std::optional<QByteArray> DataPacketReader::parseBlob(QStringView text)
{
    QByteArray base64;
    base64.reserve(text.size());
    for (const QChar c : text) {
        if (isWhiteSpace(c))
            continue;
        if (c.unicode() > 0x7F)
            return std::nullopt;
        base64.append(char(c.unicode()));
    }
    auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}
