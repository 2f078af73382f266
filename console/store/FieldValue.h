#pragma once

#include "store/FieldDef.h"

#include <QString>
#include <QVariant>

#include <optional>

// The values each kind of field holds: how any value becomes one, how it reads as text and
// back, and how two of them compare when a table is ordered by the field.
namespace FieldValue {

// The value as the field's kind holds it; null when it is empty or cannot be converted. A
// text is kept as its file can give it back (storableText) and cut to the field's width.
QVariant convert(const FieldDef &field, const QVariant &value);

// The text shown when no get-text hook is set: integers in decimal, times "hh:mm:ss",
// dates "dd/MM/yyyy hh:mm:ss", blocks as Latin-1 text, empty fields "".
QString text(const FieldDef &field, const QVariant &value);

// What an operator's text means for the field: a time as "hh:mm:ss", "h:mm:ss", "hh:mm" or
// "h:mm", a date as "dd/MM/yyyy" with or without the time; a time or date without any digit
// (a masked edit left blank) is empty. Nothing when the text cannot be read as the kind.
std::optional<QVariant> fromText(const FieldDef &field, const QString &text);

// A text field's value given in any type; bytes are taken as Latin-1.
QString textOf(const QVariant &value);

// -1, 0 or 1 as a comes before, with or after b; empty values come first and texts compare
// ordinally ("10.1" before "2.1", as the time tables expect).
int compare(FieldKind kind, const QVariant &a, const QVariant &b);

} // namespace FieldValue
