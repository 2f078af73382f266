/*
 * Reads and compares IPv4 addresses written as text. part() judges one number, canonical()
 * requires four of them and rewrites them, and the yes-or-no test is built on canonical(), so both
 * accept the same texts.
 */
#include "AddressText.h"

#include <QStringList>

namespace AddressText
{

namespace
{

    std::optional<int> part(const QString &text)
    {
        // With three digits at most the conversion cannot overflow. Leading zeros pass, so 010 is
        // read as decimal 10.
        if (text.isEmpty() || text.size() > 3)
            return std::nullopt;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        const int value = text.toInt();
        if (value > 255)
            return std::nullopt;
        return value;
    }

} // namespace

bool isDottedIPv4(const QString &text)
{
    return canonical(text).has_value();
}

std::optional<QString> canonical(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    QStringList numbers;
    for (const QString &p : parts) {
        const std::optional<int> value = part(p);
        if (!value)
            return std::nullopt;
        numbers.append(QString::number(*value));
    }
    return numbers.join(u'.');
}

QString senderText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : QString();
}

bool MesmaRede(const QString &address, const QString &ipComputador)
{
    if (!isDottedIPv4(address) || !isDottedIPv4(ipComputador))
        return false;
    // Compared as the texts stand, as the operator reads them in the grid.
    const QStringList a = address.split(u'.');
    const QStringList b = ipComputador.split(u'.');
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

} // namespace AddressText
