#pragma once

#include <QString>
#include <QStringList>

// Four decimal numbers from 0 to 255, one to three digits each, joined by "." and nothing
// around them: the only address text that goes on to a socket or a module's settings.
inline bool isDottedIPv4(const QString &text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return false;
    }
    return true;
}
