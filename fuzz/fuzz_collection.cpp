// The collection lines cut from what a terminal sends: the text of a code-13 message (any
// length, any bytes) and a 32-byte unit. Each record must give one line that keeps the
// record's characters in place, and cutting must never read past the text.

#include "FuzzSupport.h"
#include "Win1252.h"
#include "maint/CollectionLines.h"

namespace
{

void checkFirstGeneration(const QString &text)
{
    const QString terminal = QStringLiteral("01");
    const QStringList lines = CollectionLines::firstGeneration(text, terminal);
    QStringView rest = text;
    qsizetype expected = 0;
    while (rest.size() >= 16 && rest.front() != QChar(0xAA)) {
        const QStringView record = rest.left(30);
        const QString &line = lines.value(expected);
        if (!line.startsWith(QStringLiteral("0,") + record.left(16).toString() + u','))
            fuzzFail(QStringLiteral("line %1 %2 does not open with its badge")
                         .arg(expected)
                         .arg(debugText(line)));
        if (!line.endsWith(u',' + terminal + u',' + record.mid(29, 1).toString()))
            fuzzFail(QStringLiteral("line %1 %2 does not end with the terminal and the second flag")
                         .arg(expected)
                         .arg(debugText(line)));
        // Six separators of our own plus whatever commas the record itself holds.
        if (line.count(u',') != 6 + record.count(u','))
            fuzzFail(QStringLiteral("line %1 %2 has the wrong number of fields")
                         .arg(expected)
                         .arg(debugText(line)));
        rest = rest.mid(record.size());
        ++expected;
    }
    if (lines.size() != expected)
        fuzzFail(QStringLiteral("%1 lines for %2 records in %3")
                     .arg(lines.size())
                     .arg(expected)
                     .arg(debugText(text)));
}

void checkSecondGeneration(const QString &unit)
{
    const QString line = CollectionLines::secondGeneration(unit);
    // "0," and the five separators between the fields, "/" and ":" twice each.
    if (unit.size() == 32 && line.size() != 32 + 10)
        fuzzFail(QStringLiteral("unit %1 gave %2").arg(debugText(unit), debugText(line)));
    if (!line.startsWith(QStringLiteral("0,") + unit.left(16)))
        fuzzFail(QStringLiteral("unit %1 gave %2").arg(debugText(unit), debugText(line)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = Win1252::decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    checkFirstGeneration(text);
    checkSecondGeneration(text.left(32));
    return 0;
}
