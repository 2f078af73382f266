// Traffic capture files, as a technician may have edited them: whatever a file holds, reading
// it never crashes and reports each bad line by a number inside the file; the records read,
// written again, read back the same with no error; and the bytes of the input, escaped as the
// writer does, unescape to themselves.

#include "FuzzSupport.h"
#include "TrafficCapture.h"

namespace
{

QString describe(const CaptureRecord &r)
{
    return QStringLiteral("line %1 at %2 (+%3) channel %4:%5 direction %6 data %7")
        .arg(r.line)
        .arg(r.at.toString(Qt::ISODateWithMs))
        .arg(r.offsetMs)
        .arg(int(r.channel.link))
        .arg(r.channel.number)
        .arg(int(r.direction))
        .arg(debugText(r.data));
}

bool sameTraffic(const CaptureRecord &a, const CaptureRecord &b)
{
    return a.at == b.at && a.channel == b.channel && a.direction == b.direction && a.data == b.data;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const TrafficCapture::Reading first = TrafficCapture::decode(input);
    // An upper bound for line numbers: "a\nb" gives 2, an empty input 1, and a closing newline
    // counts one extra line.
    const qsizetype lines = input.count('\n') + 1;
    // The list of errors is capped while badLines goes on counting, so it may be shorter than
    // badLines but not longer.
    if (first.errors.size() > TrafficCapture::kMaxReportedErrors
        || first.errors.size() > first.badLines)
        fuzzFail(QStringLiteral("%1 errors listed for %2 bad lines")
                     .arg(first.errors.size())
                     .arg(first.badLines));
    for (const QString &error : first.errors) {
        const qsizetype colon = error.indexOf(u':');
        const int number = error.startsWith(QStringLiteral("line ")) && colon > 5
            ? error.mid(5, colon - 5).toInt()
            : 0;
        if (number < 1 || number > lines)
            fuzzFail(QStringLiteral("an error without a line of the file: ") + error);
    }
    for (const CaptureRecord &r : first.records) {
        if (r.line < 1 || r.line > lines || !r.at.isValid())
            fuzzFail(QStringLiteral("a record out of the file: ") + describe(r));
    }

    // Only the records accepted above are written, so an error in this second reading comes from
    // the writer or reader and not from a bad line of the input.
    const TrafficCapture::Reading second
        = TrafficCapture::decode(TrafficCapture::encode(first.records));
    if (!second.errors.isEmpty())
        fuzzFail(QStringLiteral("the written file does not read: ") + second.errors.join(u'\n'));
    // The counts must match before the loop, which uses one index for both lists.
    if (second.records.size() != first.records.size())
        fuzzFail(QStringLiteral("%1 records written, %2 read back")
                     .arg(first.records.size())
                     .arg(second.records.size()));
    for (qsizetype i = 0; i < first.records.size(); ++i) {
        if (!sameTraffic(first.records.at(i), second.records.at(i)))
            fuzzFail(QStringLiteral("a record changed over a write:\n%1\n%2")
                         .arg(describe(first.records.at(i)), describe(second.records.at(i))));
    }

    QString why;
    // This takes the whole raw input, whether or not it decoded into records. An escaped form that
    // was not valid UTF-8 would be altered by fromUtf8() and show up as a difference.
    const std::optional<QByteArray> bytes
        = TrafficCapture::unescaped(QString::fromUtf8(TrafficCapture::escaped(input)), &why);
    if (!bytes || *bytes != input.toByteArray())
        fuzzFail(QStringLiteral("the input's bytes do not survive escaping: ") + why);
    return 0;
}
