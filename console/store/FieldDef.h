#pragma once

#include <QString>

// The kinds of value a table field holds. Each kind has one QVariant type inside a Table:
// Text -> QString, Integer -> int, Time -> QTime, DateTime -> QDateTime, Blob -> QByteArray;
// a null QVariant is an empty field.
enum class FieldKind { Text, Integer, Time, DateTime, Blob };

// One field of a table's field list. Names are compared without regard to case everywhere
// (the fingerprint store's own field list spells its blob "digital").
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    // Maximum characters of a Text field; longer text is cut to it when written.
    int width = 0;
    // Blob subtype written to the file's field list ("Text" for the template text).
    QString subtype;
    // A field that is worked out when shown (through the table's get-text hook) and never
    // stored: it has no value of its own, is never read from or written to a file.
    bool calculated = false;
};
