/*
 * Brings loose variants and typed-in text into the one type a field's kind holds, and turns such
 * values back into text or puts them in order. What convert returns is either null or the exact
 * QVariant type of the kind, and compare leans on that when it reads texts and dates straight from
 * the variant's memory. fromText parses and no more: its texts are neither cleaned nor cut to
 * width, so its result still has to go through convert before a row keeps it.
 */
#include "store/FieldValue.h"

#include "store/StorableText.h"

#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{

// The text read with the first of the formats that fits; an empty value when none does.
template<typename T>
QVariant firstValid(const QString &text, std::initializer_list<QString> formats)
{
    for (const QString &format : formats) {
        const T parsed = T::fromString(text, format);
        if (parsed.isValid())
            return parsed;
    }
    // An invalid QVariant, which callers tell from a parsed value with isValid.
    return {};
}

bool hasDigit(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

namespace FieldValue
{

QString textOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QByteArray ? QString::fromLatin1(value.toByteArray())
                                                   : value.toString();
}

QVariant convert(const FieldDef &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (field.kind) {
    case FieldKind::Text: {
        // A width of 0 cuts nothing. A text that ends up empty is stored as null, so "" and a
        // missing value are the same thing in a table.
        const QString text = storableText(textOf(value), field.width);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case FieldKind::Integer: {
        bool ok = false;
        // Without the ok flag an unreadable text such as "12a" would be stored as 0 instead of an
        // empty field.
        const int number = value.toInt(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case FieldKind::Time: {
        // A date and time given to a time field loses its day and keeps the time of day.
        const QTime time
            = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        return time.isValid() ? QVariant(time) : QVariant();
    }
    case FieldKind::DateTime: {
        // The files write a year in four digits.
        const QDateTime dateTime = value.toDateTime();
        // Year 9999 is kept; year 10000 would need a fifth digit, so it becomes an empty field.
        const int year = dateTime.date().year();
        return dateTime.isValid() && year >= 1 && year <= 9999 ? QVariant(dateTime) : QVariant();
    }
    case FieldKind::Blob: {
        const QByteArray bytes = value.typeId() == QMetaType::QString ? value.toString().toLatin1()
                                                                      : value.toByteArray();
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    }
    return {};
}

QString text(const FieldDef &field, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (field.kind) {
    case FieldKind::Text:
        return value.toString();
    case FieldKind::Integer:
        return QString::number(value.toInt());
    case FieldKind::Time:
        return value.toTime().toString(u"hh:mm:ss"_s);
    case FieldKind::DateTime:
        return value.toDateTime().toString(u"dd/MM/yyyy hh:mm:ss"_s);
    case FieldKind::Blob:
        return QString::fromLatin1(value.toByteArray());
    }
    return {};
}

std::optional<QVariant> fromText(const FieldDef &field, const QString &text)
{
    // Numbers, times and dates are read without the spaces around them; Text and Blob below use
    // the text as typed.
    const QString trimmed = text.trimmed();
    QVariant value;
    switch (field.kind) {
    case FieldKind::Text:
        value = text;
        break;
    case FieldKind::Blob:
        value = text.toLatin1();
        break;
    case FieldKind::Integer:
        // A blank entry is a successful read of an empty value, while "abc" gives nullopt. Callers
        // rely on the difference between clearing a field and a typing error.
        if (!trimmed.isEmpty()) {
            bool ok = false;
            value = trimmed.toInt(&ok);
            if (!ok)
                return std::nullopt;
        }
        break;
    case FieldKind::Time:
        // A masked edit left blank reads "  :  ": no digit at all is an empty time.
        if (hasDigit(trimmed)) {
            value = firstValid<QTime>(
                trimmed, { u"hh:mm:ss"_s, u"h:mm:ss"_s, u"hh:mm"_s, u"h:mm"_s });
            if (!value.isValid())
                return std::nullopt;
        }
        break;
    case FieldKind::DateTime:
        if (hasDigit(trimmed)) {
            value = firstValid<QDateTime>(
                trimmed, { u"dd/MM/yyyy hh:mm:ss"_s, u"dd/MM/yyyy hh:mm"_s, u"dd/MM/yyyy"_s });
            if (!value.isValid())
                return std::nullopt;
        }
        break;
    }
    return value;
}

int compare(FieldKind kind, const QVariant &a, const QVariant &b)
{
    // With a null and b set this is 0 - 1 = -1, so the empty value comes first; two nulls give 0.
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    switch (kind) {
    case FieldKind::Text: {
        // Ordinal, not by locale: "10.1" comes before "2.1", as the time tables expect.
        const int c = QString::compare(*static_cast<const QString *>(a.constData()),
            *static_cast<const QString *>(b.constData()), Qt::CaseSensitive);
        return (c > 0) - (c < 0);
    }
    case FieldKind::Integer: {
        const int x = a.toInt();
        const int y = b.toInt();
        return (x > y) - (x < y);
    }
    case FieldKind::Time: {
        const int x = a.toTime().msecsSinceStartOfDay();
        const int y = b.toTime().msecsSinceStartOfDay();
        return (x > y) - (x < y);
    }
    case FieldKind::DateTime: {
        // As with the texts above, the cast does no conversion: both variants must really hold a
        // QDateTime, as those from convert do.
        const QDateTime &x = *static_cast<const QDateTime *>(a.constData());
        const QDateTime &y = *static_cast<const QDateTime *>(b.constData());
        return (x > y) - (x < y);
    }
    case FieldKind::Blob: {
        const int c = a.toByteArray().compare(b.toByteArray());
        return (c > 0) - (c < 0);
    }
    }
    return 0;
}

} // namespace FieldValue
