/*
 * Cuts records by fixed character positions into comma-separated lines. Both generations share the
 * opening made by lineStart() and differ in the fields they add from position 28 on.
 */
#include "maint/CollectionLines.h"

namespace
{

constexpr qsizetype kFirstGenerationRecord = 30;
constexpr qsizetype kShortestRecord = 16;
constexpr char16_t kEndMark = 0xAA;

// Characters of the record, or fewer (none) where a short record ends.
QString part(QStringView record, qsizetype from, qsizetype length)
{
    return record.mid(from, length).toString();
}

// "123456" with "/" gives "12/34/56"; where the record ends early the separators stay and the
// places between them are empty.
QString pairs(QStringView record, qsizetype from, QChar separator)
{
    return part(record, from, 2) + separator + part(record, from + 2, 2) + separator
        + part(record, from + 4, 2);
}

// "0", badge, date and time: what both generations' lines open with.
QString lineStart(QStringView record)
{
    return QStringLiteral("0,") + part(record, 0, 16) + u',' + pairs(record, 16, u'/') + u','
        + pairs(record, 22, u':');
}

} // namespace

namespace CollectionLines
{

QStringList firstGeneration(QStringView records, const QString &terminal)
{
    QStringList lines;
    QStringView rest = records;
    while (rest.size() >= kShortestRecord && rest.front() != kEndMark) {
        const QStringView record = rest.left(kFirstGenerationRecord);
        // Steps by what was taken, not by 30: of 46 characters the second pass takes the last 16,
        // while of 45 the remaining 15 are dropped.
        rest = rest.mid(record.size());
        lines.append(lineStart(record) + u',' + part(record, 28, 1) + u',' + terminal + u','
            + part(record, 29, 1));
    }
    return lines;
}

QString secondGeneration(QStringView unit)
{
    return lineStart(unit) + u',' + part(unit, 28, 2) + u',' + part(unit, 30, 2);
}

} // namespace CollectionLines
