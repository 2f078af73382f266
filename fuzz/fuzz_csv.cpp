// CSV files an operator hands to the console (lists to import). Whatever the bytes, reading
// ends with records or with a reason; records come with rising line numbers, and what was
// read, written back in the dialect, reads back to the very same fields.

#include "CsvText.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const CsvText::Parsed parsed = CsvText::parse(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!parsed.ok()) {
        if (!parsed.records.isEmpty() && parsed.error.isEmpty())
            fuzzFail(QStringLiteral("a failed reading without a reason"));
        return 0;
    }
    QByteArray written = CsvText::bom();
    int line = 0;
    for (const CsvText::Record &record : parsed.records) {
        if (record.line <= line)
            fuzzFail(QStringLiteral("record at line %1 after line %2").arg(record.line).arg(line));
        line = record.line;
        written += CsvText::line(record.fields);
    }
    const CsvText::Parsed again = CsvText::parse(written);
    if (!again.ok())
        fuzzFail(QStringLiteral("what was written does not read back: %1").arg(again.error));
    if (again.records.size() != parsed.records.size())
        fuzzFail(QStringLiteral("%1 records read back as %2").arg(parsed.records.size()).arg(again.records.size()));
    for (qsizetype i = 0; i < parsed.records.size(); ++i) {
        if (again.records.at(i).fields != parsed.records.at(i).fields)
            fuzzFail(QStringLiteral("record %1 changed: %2 became %3")
                         .arg(i)
                         .arg(parsed.records.at(i).fields.join(u'|'), again.records.at(i).fields.join(u'|')));
    }
    return 0;
}
