#include "Packets.h"

#include "HexDigit.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

constexpr QChar kSeparator = u';';
constexpr QChar kWakeUp = u'$';
constexpr int kMaxImageCapacity = 0xFFFF;

// A decimal number as the console reads them from fields and settings: an optional sign and
// digits, nothing else (QString::toInt alone would also take surrounding white space).
bool isDecimal(QStringView text)
{
    const QStringView digits
        = !text.isEmpty() && (text.front() == u'+' || text.front() == u'-') ? text.mid(1) : text;
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c.isDigit() && c.unicode() < 0x80;
    });
}

std::optional<int> decimal(QStringView text)
{
    if (!isDecimal(text))
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QString CompletaPacote(const QString &text)
{
    return text + u'\r';
}

QString Centraliza(const QString &text)
{
    if (text.size() > kDisplayWidth)
        return text.left(kDisplayWidth);
    const qsizetype front = (kDisplayWidth - text.size()) / 2;
    // Built in place: every access reply centres two lines.
    QString line(kDisplayWidth, u' ');
    std::copy(text.cbegin(), text.cend(), line.begin() + front);
    return line;
}

QString CompletaCracha(const QString &badge)
{
    return badge.rightJustified(kBadgeWidth, u'0', false);
}

bool isNoBadge(const QString &badge)
{
    return std::all_of(badge.cbegin(), badge.cend(), [](QChar c) { return c == u'0' || c.isSpace(); });
}

QString RPad(const QString &text, int width)
{
    if (width <= 0)
        return {};
    return text.leftJustified(width, u' ', true);
}

QString TrimAll(const QString &text)
{
    QString result = text;
    result.remove(u' ');
    return result;
}

QString TiraDP(const QString &hhmm)
{
    return hhmm.mid(0, 2) + hhmm.mid(3, 2);
}

quint16 HexParaBytes(QStringView hex, QByteArray &image, int capacity)
{
    capacity = std::clamp(capacity, 0, kMaxImageCapacity);
    image.fill(char(0xFF), capacity);
    const qsizetype pairs = std::min<qsizetype>(hex.size() / 2, capacity);
    qsizetype count = 0;
    for (; count < pairs; ++count) {
        const int high = hexDigit(hex[2 * count]);
        const int low = hexDigit(hex[2 * count + 1]);
        if (high < 0 || low < 0)
            break;
        image[count] = char(high << 4 | low);
    }
    return quint16(count);
}

QString twoDigits(int number)
{
    // Every access reply carries one: written by hand, it costs no formatting machinery.
    if (number >= 0 && number <= 99) {
        const char16_t digits[] = { char16_t(u'0' + number / 10), char16_t(u'0' + number % 10) };
        return QString(reinterpret_cast<const QChar *>(digits), 2);
    }
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

int packetSeconds(const QString &text, int fallback, SecondsReading reading)
{
    constexpr double kMostSeconds = 99;
    const QString number = text.trimmed();
    const bool whole = isDecimal(number);
    bool ok = whole;
    // Read as a double, a whole number of any length still compares and clamps correctly.
    double value = whole ? number.toDouble() : 0;
    if (!whole && reading == SecondsReading::Rounded)
        value = number.toDouble(&ok);
    if (!ok || std::isnan(value))
        return fallback;
    return qRound(std::clamp(value, 0.0, kMostSeconds));
}

QString secondsField(const QString &text, int fallback, SecondsReading reading)
{
    return twoDigits(packetSeconds(text, fallback, reading));
}

QString dateTimeFields(const QDateTime &now)
{
    if (!now.isValid())
        return {};
    // Qt counts Monday 1 to Sunday 7; the terminals count Sunday 1 to Saturday 7.
    const int weekDay = now.date().dayOfWeek() % 7 + 1;
    return QLocale::c().toString(now, QStringLiteral("dd;MM;yy;hh;mm;ss;")) + twoDigits(weekDay)
        + kSeparator;
}

TerminalMessage readMessage(const QString &text)
{
    // Read in place: every message of every terminal comes through here, and copying the
    // text to strip and close it cost the console several allocations a message. The rare
    // message with a "$" is copied once without them.
    QString withoutWakeUps;
    QStringView rest(text);
    if (rest.contains(kWakeUp)) {
        withoutWakeUps = text;
        withoutWakeUps.remove(kWakeUp);
        rest = withoutWakeUps;
    }
    // Each part ends at its ";"; the last one may end at the end of the text instead.
    const auto takePart = [&rest] {
        const qsizetype end = rest.indexOf(kSeparator);
        const QStringView part = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QStringView() : rest.sliced(end + 1);
        return part;
    };

    TerminalMessage message;
    message.terminal = takePart().toString();
    if (rest.isEmpty())
        return message; // nothing after the terminal number: no code, no fields
    const int code = decimal(takePart()).value_or(0);
    // Only the low eight bits choose the handler, whatever the sign.
    message.code = code & 0xFF;
    if (rest.isEmpty())
        return message;
    message.fields.reserve(rest.count(kSeparator) + (rest.endsWith(kSeparator) ? 0 : 1));
    while (!rest.isEmpty())
        message.fields.append(takePart().toString());
    return message;
}

QString serialPrefix(const QString &equipmentNumber)
{
    const std::optional<int> number = decimal(equipmentNumber);
    return number ? twoDigits(*number) : QStringLiteral("01");
}

QString ethernetPrefix(const QString &terminalNumber)
{
    return twoDigits(decimal(terminalNumber).value_or(0));
}
