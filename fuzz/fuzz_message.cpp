// A terminal's message as the console reads it, and the text routines its packets are built
// with. The message is the input's bytes decoded at the edge, as a unit from the wire is; the
// numbers the routines also take (widths, capacities, a number, a moment) come from the end of
// the input, so a seed that is a plain message still reads as that message.
//
// readMessage must account for every separator of the message and read its own reading back
// the same; each routine must keep the shape it promises whatever text it gets.

#include "FuzzSupport.h"
#include "Win1252.h"
#include "Packets.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

namespace
{

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

bool only(QStringView text, QChar filler)
{
    return std::all_of(text.begin(), text.end(), [filler](QChar c) { return c == filler; });
}

QString describe(const TerminalMessage &message)
{
    return QStringLiteral("terminal %1, code %2, fields %3")
        .arg(debugText(message.terminal))
        .arg(message.code)
        .arg(debugText(message.fields));
}

void checkMessage(const QString &text)
{
    const TerminalMessage message = readMessage(text);
    const auto fail = [&](const QString &what) {
        fuzzFail(QStringLiteral("%1 read as %2: %3").arg(debugText(text), describe(message), what));
    };

    if (message.code < 0 || message.code > 255)
        fail(QStringLiteral("code out of 0..255"));
    const QStringList parts = QStringList(message.fields) << message.terminal;
    for (const QString &part : parts) {
        if (part.contains(u';') || part.contains(u'$'))
            fail(QStringLiteral("a separator or \"$\" left in %1").arg(debugText(part)));
    }

    // The message as it is read: no "$", and a final separator.
    QString plain = text;
    plain.remove(u'$');
    if (!plain.endsWith(u';'))
        plain += u';';
    const qsizetype separators = plain.count(u';');
    if (separators == 1 && (message.code != 0 || !message.fields.isEmpty()))
        fail(QStringLiteral("no code in the text, yet a code or fields"));
    if (separators >= 2 && message.fields.size() != separators - 2)
        fail(QStringLiteral("%1 separators, %2 fields").arg(separators).arg(message.fields.size()));
    if (!plain.startsWith(message.terminal + u';'))
        fail(QStringLiteral("the terminal number is not the text before the first separator"));
    if (!message.fields.isEmpty() && !plain.endsWith(u';' + message.fields.join(u';') + u';'))
        fail(QStringLiteral("the fields are not the end of the text"));

    // Written out again with the code as a plain number, the message reads the same.
    QString written = message.terminal + u';' + QString::number(message.code) + u';';
    for (const QString &field : message.fields)
        written += field + u';';
    if (readMessage(written) != message)
        fail(QStringLiteral("written out as %1 it reads as %2")
                 .arg(debugText(written), describe(readMessage(written))));
}

void checkTextRoutines(const QString &text, FuzzedDataProvider &numbers)
{
    const auto fail = [&](const QString &routine, const QString &result) {
        fuzzFail(QStringLiteral("%1(%2) gave %3").arg(routine, debugText(text), debugText(result)));
    };
    const qsizetype n = text.size();

    const QString centred = Centraliza(text);
    if (n > kDisplayWidth) {
        if (centred != text.left(kDisplayWidth))
            fail(QStringLiteral("Centraliza"), centred);
    } else {
        const qsizetype front = (kDisplayWidth - n) / 2;
        if (centred.size() != kDisplayWidth || centred.mid(front, n) != text
            || !only(QStringView(centred).left(front), u' ')
            || !only(QStringView(centred).mid(front + n), u' '))
            fail(QStringLiteral("Centraliza"), centred);
    }

    const QString badge = CompletaCracha(text);
    if (badge.size() != std::max<qsizetype>(n, kBadgeWidth) || !badge.endsWith(text)
        || !only(QStringView(badge).first(badge.size() - n), u'0'))
        fail(QStringLiteral("CompletaCracha"), badge);

    const int width = numbers.ConsumeIntegralInRange<int>(-4, 3 * kDisplayWidth);
    const QString padded = RPad(text, width);
    const qsizetype kept = std::clamp<qsizetype>(n, 0, std::max(width, 0));
    if (padded.size() != std::max(width, 0) || padded.left(kept) != text.left(kept)
        || !only(QStringView(padded).mid(kept), u' '))
        fail(QStringLiteral("RPad, width %1,").arg(width), padded);

    const QString trimmed = TrimAll(text);
    if (trimmed.contains(u' ') || trimmed.size() != n - text.count(u' '))
        fail(QStringLiteral("TrimAll"), trimmed);

    const QString hhmm = TiraDP(text);
    if (hhmm.size() > 4 || !text.startsWith(hhmm.left(2)))
        fail(QStringLiteral("TiraDP"), hhmm);

    const int capacity = numbers.ConsumeIntegralInRange<int>(-2, 0x10001);
    QByteArray image("left over from before");
    const quint16 count = HexParaBytes(text, image, capacity);
    const qsizetype size = std::clamp(capacity, 0, 0xFFFF);
    const qsizetype pairs = std::min<qsizetype>(n / 2, size);
    const QString hex = text.left(2 * count);
    // Short of the end, only a pair that is not hexadecimal may stop the conversion.
    const bool stoppedRight = count < pairs
        ? !isHexDigit(text.at(2 * count)) || !isHexDigit(text.at(2 * count + 1))
        : count == pairs;
    if (image.size() != size || !stoppedRight || !std::all_of(hex.begin(), hex.end(), isHexDigit)
        || image.left(count) != QByteArray::fromHex(hex.toLatin1())
        || image.mid(count).count(char(0xFF)) != size - count)
        fail(QStringLiteral("HexParaBytes, capacity %1, count %2,").arg(capacity).arg(count),
            QString::fromLatin1(image.toHex()));

    for (const QString &prefix : { serialPrefix(text), ethernetPrefix(text) }) {
        bool ok = false;
        prefix.toInt(&ok);
        if (prefix.size() < 2 || !ok)
            fail(QStringLiteral("serialPrefix/ethernetPrefix"), prefix);
    }

    const int number = numbers.ConsumeIntegral<int>();
    const QString digits = twoDigits(number);
    bool ok = false;
    if (digits.size() < 2 || digits.toInt(&ok) != number || !ok)
        fail(QStringLiteral("twoDigits(%1) and").arg(number), digits);

    // A fallback no time can be, so that it shows when it is taken.
    constexpr int kFallback = -7777;
    const int whole = packetSeconds(text, kFallback, SecondsReading::Whole);
    const int rounded = packetSeconds(text, kFallback, SecondsReading::Rounded);
    for (const int seconds : { whole, rounded }) {
        if (seconds != kFallback && (seconds < 0 || seconds > 99))
            fail(QStringLiteral("packetSeconds"), QString::number(seconds));
    }
    // Rounding only widens what is read: a whole number reads the same either way.
    if (whole != kFallback && rounded != whole)
        fail(
            QStringLiteral("packetSeconds whole %1, rounded").arg(whole), QString::number(rounded));
    const QString field = secondsField(text, kFallback, SecondsReading::Rounded);
    if (field != twoDigits(rounded) || (rounded != kFallback && field.size() != 2))
        fail(QStringLiteral("secondsField"), field);
    // A number typed with blanks around it is that number, held to what two digits can say.
    const QString typed = QStringLiteral(" %1\t").arg(number);
    for (const auto reading : { SecondsReading::Whole, SecondsReading::Rounded }) {
        const int seconds = packetSeconds(typed, kFallback, reading);
        if (seconds != std::clamp(number, 0, 99))
            fuzzFail(
                QStringLiteral("packetSeconds(%1) gave %2").arg(debugText(typed)).arg(seconds));
    }

    // Years 1900 to 2100 in local time: the terminals' clocks never leave them.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(
        numbers.ConsumeIntegralInRange<qint64>(-2208988800000, 4102444800000));
    const QString fields = dateTimeFields(moment);
    const QDate date = moment.date();
    const QTime time = moment.time();
    const QString expected = QStringList { twoDigits(date.day()), twoDigits(date.month()),
        twoDigits(date.year() % 100), twoDigits(time.hour()), twoDigits(time.minute()),
        twoDigits(time.second()), twoDigits(date.dayOfWeek() % 7 + 1), QString() }
                                 .join(u';');
    if (fields != expected)
        fuzzFail(QStringLiteral("dateTimeFields(%1) gave %2, not %3")
                     .arg(moment.toString(Qt::ISODateWithMs), fields, expected));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = Win1252::decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    checkMessage(text);
    FuzzedDataProvider numbers(data, size);
    checkTextRoutines(text, numbers);
    return 0;
}
