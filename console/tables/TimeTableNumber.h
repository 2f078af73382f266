#pragma once

#include <QString>

namespace TimeTableNumber {

// The time-table number label: " 3 " for one digit, " 12" for two, longer numbers as they
// are, so the label keeps its width as the number grows.
inline QString label(int number)
{
    const QString digits = QString::number(number);
    if (digits.size() == 1)
        return QLatin1Char(' ') + digits + QLatin1Char(' ');
    if (digits.size() == 2)
        return QLatin1Char(' ') + digits;
    return digits;
}

} // namespace TimeTableNumber
