#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A field of a terminal's message; a field the message does not have reads as empty.
inline QString fieldAt(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

// A field that must be a decimal integer.
inline std::optional<int> decimalField(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}
