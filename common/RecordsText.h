#pragma once

#include <QString>

// A number of records with its words agreeing: "1 registro", "5 registros", "1 registro gravado",
// "300 registros gravados". The participle is given in the singular.
inline QString recordsText(int count, const QString &participle = {})
{
    const bool one = count == 1;
    QString text = QString::number(count) + (one ? QStringLiteral(" registro") : QStringLiteral(" registros"));
    if (!participle.isEmpty())
        text += u' ' + participle + (one ? QString() : QStringLiteral("s"));
    return text;
}
