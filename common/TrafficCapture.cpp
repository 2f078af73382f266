#include "TrafficCapture.h"

#include "HexDigit.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace
{

const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
constexpr int kFields = 5;

// TAB and line feed lie below 0x20 and so get escaped, which keeps data from breaking the fields
// and lines of the file. 0x80 to 0x9F are escaped too, because Windows-1252 and Unicode disagree
// there.
bool keptAsText(quint8 byte)
{
    return (byte >= 0x20 && byte < 0x7F && byte != '\\') || byte >= 0xA0;
}

// With no default label, compilers can warn when a new direction is left out of the switch.
QByteArray directionText(CaptureDirection direction)
{
    switch (direction) {
    case CaptureDirection::Received:
        return "rx";
    case CaptureDirection::Sent:
        return "tx";
    case CaptureDirection::Note:
        break;
    }
    return "note";
}

std::optional<CaptureChannel> parseChannel(QStringView text)
{
    if (text == u"-")
        return CaptureChannel {};
    CaptureChannel channel;
    int highest = 0;
    if (text.startsWith(u"tcp ")) {
        channel.link = CaptureChannel::Link::Tcp;
        highest = 255;
    } else if (text.startsWith(u"com ")) {
        channel.link = CaptureChannel::Link::Serial;
        highest = 2;
    } else {
        return std::nullopt;
    }
    // Both prefixes are four characters long, so the number starts at the same place for either
    // link.
    const QStringView digits = text.sliced(4);
    bool ok = false;
    channel.number = digits.toInt(&ok);
    // Digits only: toInt would also take a sign or spaces.
    const bool plain
        = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    // Empty digits pass the all_of test, and it is toInt that refuses them. Leading zeros are
    // accepted within three characters: "tcp 007" gives 7, "tcp 0007" is refused.
    if (!ok || !plain || digits.size() > 3 || channel.number > highest
        || (channel.link == CaptureChannel::Link::Serial && channel.number < 1))
        return std::nullopt;
    return channel;
}

std::optional<CaptureDirection> parseDirection(QStringView text)
{
    if (text == u"rx")
        return CaptureDirection::Received;
    if (text == u"tx")
        return CaptureDirection::Sent;
    if (text == u"note")
        return CaptureDirection::Note;
    return std::nullopt;
}

std::optional<qint64> parseOffset(QStringView text)
{
    // Eighteen digits hold any span between two times of the form above and never overflow.
    if (!text.startsWith(u'+') || text.size() < 2 || text.size() > 19)
        return std::nullopt;
    // A lone "+" had to be refused above, since all_of accepts an empty range and the conversion
    // would then quietly give 0.
    const QStringView digits = text.sliced(1);
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

// One line of the file without its end; nullopt with the reason in `why` for a bad one.
std::optional<CaptureRecord> parseLine(QStringView line, QString *why)
{
    QStringView rest = line;
    QStringView fields[kFields];
    // Cuts off only the first four fields; the fifth is whatever remains. A raw TAB inside the
    // data therefore ends up in that field, where unescaped refuses it.
    for (int i = 0; i < kFields - 1; ++i) {
        const qsizetype tab = rest.indexOf(u'\t');
        if (tab < 0) {
            *why = QStringLiteral("%1 fields where 5 are expected, separated by TAB").arg(i + 1);
            return std::nullopt;
        }
        fields[i] = rest.first(tab);
        rest = rest.sliced(tab + 1);
    }
    fields[kFields - 1] = rest;

    CaptureRecord record;
    record.at = QDateTime::fromString(fields[0].toString(), kStampFormat);
    if (!record.at.isValid()) {
        *why = QStringLiteral("\"%1\" is not a time of the form yyyy-MM-dd HH:mm:ss.zzz")
                   .arg(fields[0]);
        return std::nullopt;
    }
    const std::optional<qint64> offset = parseOffset(fields[1]);
    if (!offset) {
        *why = QStringLiteral("\"%1\" is not + and the milliseconds since the first line")
                   .arg(fields[1]);
        return std::nullopt;
    }
    // Taken as the file states it, without comparing it with the time in the first field.
    record.offsetMs = *offset;
    const std::optional<CaptureChannel> channel = parseChannel(fields[2]);
    if (!channel) {
        *why = QStringLiteral("\"%1\" is not a channel (tcp 0 to 255, com 1 or 2, or -)")
                   .arg(fields[2]);
        return std::nullopt;
    }
    record.channel = *channel;
    const std::optional<CaptureDirection> direction = parseDirection(fields[3]);
    if (!direction) {
        *why = QStringLiteral("\"%1\" is not a direction (rx, tx or note)").arg(fields[3]);
        return std::nullopt;
    }
    record.direction = *direction;
    // A note may stand with or without a channel, but received and sent bytes must name the one
    // they belong to.
    if (record.direction != CaptureDirection::Note
        && record.channel.link == CaptureChannel::Link::None) {
        *why = QStringLiteral("traffic without a channel");
        return std::nullopt;
    }
    QString escapeError;
    std::optional<QByteArray> data = TrafficCapture::unescaped(fields[4], &escapeError);
    if (!data) {
        *why = escapeError;
        return std::nullopt;
    }
    record.data = std::move(*data);
    return record;
}

} // namespace

QByteArray TrafficCapture::channelText(const CaptureChannel &channel)
{
    switch (channel.link) {
    case CaptureChannel::Link::Serial:
        return "com " + QByteArray::number(channel.number);
    case CaptureChannel::Link::Tcp:
        return "tcp " + QByteArray::number(channel.number);
    case CaptureChannel::Link::None:
        break;
    }
    return "-";
}

QByteArray TrafficCapture::escaped(QByteArrayView bytes)
{
    QByteArray text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = quint8(bytes[i]);
        // An editor may drop a space at the end of a line; an escaped one survives.
        const bool lastSpace = byte == ' ' && i == bytes.size() - 1;
        if (byte == '\\') {
            text += "\\\\";
        } else if (keptAsText(byte) && !lastSpace) {
            // The file is UTF-8, so a high byte takes two: 0xE3 is written as 0xC3 0xA3.
            if (byte < 0x80) {
                text += char(byte);
            } else {
                // 0xA0 to 0xFF are the same characters in Windows-1252 and in Unicode.
                text += char(0xC0 | (byte >> 6));
                text += char(0x80 | (byte & 0x3F));
            }
        } else {
            text += "\\x";
            // The digits are padded to two because unescaped takes exactly two: a line feed
            // becomes "\x0A", not "\xA".
            text += QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        }
    }
    return text;
}

std::optional<QByteArray> TrafficCapture::unescaped(QStringView text, QString *why)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\\') {
            if (i + 1 < text.size() && text[i + 1] == u'\\') {
                bytes += '\\';
                ++i;
                continue;
            }
            // The bound on i + 3 makes sure that both digits exist before they are read. A failed
            // first digit leaves low at -1 as well, so the single test below covers every
            // malformed escape.
            const int high
                = i + 3 < text.size() && text[i + 1] == u'x' ? hexDigit(text[i + 2]) : -1;
            const int low = high >= 0 ? hexDigit(text[i + 3]) : -1;
            if (low < 0) {
                *why
                    = QStringLiteral("\"\\\" at column %1 is neither \"\\\\\" nor \"\\x\" with two "
                                     "hexadecimal digits")
                          .arg(i + 1);
                return std::nullopt;
            }
            bytes += char(high * 16 + low);
            // Together with the loop's own step this passes the four characters of the escape.
            i += 3;
        } else if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
            // Characters in these ranges have the value of their byte, so U+00E3 gives 0xE3 again.
            bytes += char(c);
        } else {
            *why = QStringLiteral("character U+%1 at column %2 must be written as \\xNN")
                       .arg(int(c), 4, 16, QLatin1Char('0'))
                       .arg(i + 1);
            return std::nullopt;
        }
    }
    return bytes;
}

QByteArray TrafficCapture::encode(const QList<CaptureRecord> &records)
{
    QByteArray text = QByteArray(kHeader) + '\n';
    const QDateTime first = records.isEmpty() ? QDateTime() : records.first().at;
    for (const CaptureRecord &r : records) {
        text += r.at.toString(kStampFormat).toLatin1();
        // Offsets count from the first record in the list, not from the earliest time. A record
        // dated before it, as after the clock was set back, gets "+0", because parseOffset refuses
        // a minus sign.
        text += "\t+" + QByteArray::number(qMax<qint64>(0, first.msecsTo(r.at)));
        text += '\t' + channelText(r.channel);
        text += '\t' + directionText(r.direction);
        text += '\t' + escaped(r.data);
        text += '\n';
    }
    return text;
}

bool TrafficCapture::save(const QString &path, const QList<CaptureRecord> &records, QString *error)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and only commit puts it in place of the target. A
    // failure at any of these steps leaves an earlier file at that path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(encode(records)) < 0 || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

TrafficCapture::Reading TrafficCapture::decode(QByteArrayView content)
{
    // Editors on Windows save UTF-8 with a byte-order mark: it is no part of the first line.
    if (content.startsWith("\xEF\xBB\xBF"))
        content = content.sliced(3);
    Reading reading;
    int number = 0;
    qsizetype start = 0;
    while (start < content.size()) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QByteArrayView raw = content.sliced(start, end - start);
        start = end + 1;
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        QString why;
        const QString line = QString::fromUtf8(raw);
        std::optional<CaptureRecord> record;
        // A byte that is not UTF-8 decodes to U+FFFD, which the writer never writes either.
        if (line.contains(QChar::ReplacementCharacter))
            why = QStringLiteral("not UTF-8 text");
        else
            record = parseLine(line, &why);
        if (!record) {
            if (++reading.badLines <= kMaxReportedErrors)
                reading.errors << QStringLiteral("line %1: %2").arg(number).arg(why);
            continue;
        }
        record->line = number;
        reading.records.append(std::move(*record));
    }
    return reading;
}

TrafficCapture::Reading TrafficCapture::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened is reported like a bad line, with a count of 1, so a caller
        // that looks only at badLines still notices the failure.
        Reading reading;
        reading.errors << QStringLiteral("cannot be opened: %1").arg(file.errorString());
        reading.badLines = 1;
        return reading;
    }
    return decode(file.readAll());
}
