#pragma once

#include <QString>

// Free text that the console sends inside a packet field (display and message lines, ticket
// lines, the password). The terminal splits a packet at ";" and ends it at a carriage return,
// so neither may be part of such a text, nor a line feed: they are dropped where the text
// is typed, pasted or read from the settings file.
namespace FieldText
{

inline bool breaksFields(QChar c)
{
    return c == u';' || c == u'\r' || c == u'\n';
}

inline QString withoutFieldBreakers(QString text)
{
    text.removeIf(breaksFields);
    return text;
}

} // namespace FieldText
