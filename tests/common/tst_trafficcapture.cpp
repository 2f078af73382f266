// Traffic capture files: any bytes written survive a read unchanged, the text stays readable
// (Windows-1252 letters as UTF-8, controls escaped), and every bad line is reported with its
// number while the good ones are kept.
#include "TrafficCapture.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(CaptureRecord)

namespace
{

// A fixed start keeps the written text predictable: lineText() and badLines() spell this moment
// out as 2026-12-16 10:31:05.123.
const QDateTime kStart(QDate(2026, 12, 16), QTime(10, 31, 5, 123));

// The time and the offset come from the same afterMs, so they agree. The line number is left at
// its default, and roundTrip() fills it in before comparing.
CaptureRecord record(
    qint64 afterMs, CaptureChannel channel, CaptureDirection direction, const QByteArray &data)
{
    CaptureRecord r;
    r.at = kStart.addMSecs(afterMs);
    r.offsetMs = afterMs;
    r.channel = channel;
    r.direction = direction;
    r.data = data;
    return r;
}

constexpr CaptureChannel tcp(int n)
{
    return { CaptureChannel::Link::Tcp, n };
}
constexpr CaptureChannel com(int n)
{
    return { CaptureChannel::Link::Serial, n };
}

// Holds the tab, the line feed, the carriage return and the backslash too, so the file's own
// separators and its escape sign are tried as data.
QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}

// The same seed gives the same bytes, so a failing row can be run again. The array starts
// uninitialized because the loop overwrites each byte.
QByteArray randomBytes(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

} // namespace

class TstTrafficCapture : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void lineText_data();
    void lineText();
    void badLines_data();
    void badLines();
    void saveAndLoad();
    void saveFailure();
};

void TstTrafficCapture::roundTrip_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("message") << QByteArray("01;09;1;0000000000001234;1;16;12;26;10;31;05;\r");
    QTest::newRow("every byte") << allBytes();
    // Data that already looks escaped has to come back as it was: the four characters \x41 must
    // not turn into the letter A.
    QTest::newRow("escape look-alikes") << QByteArray("\\x41 \\\\ \\x4 \\");
    QTest::newRow("trailing space") << QByteArray("Bem vindo ");
    QTest::newRow("only spaces") << QByteArray("   ");
    // With no data the line ends right after the direction's tab, and it must still count as five
    // fields.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("Windows-1252 text") << QByteArray("Endere\xE7o \x80 \x9F \xA0");
    for (quint32 seed : { 1u, 2u, 3u })
        QTest::addRow("random %u", seed) << randomBytes(seed, 512);
}

void TstTrafficCapture::roundTrip()
{
    QFETCH(QByteArray, data);
    const QList<CaptureRecord> written {
        record(0, {}, CaptureDirection::Note, "Terminal ZPT Conectado! Endere\xE7o IP:127.0.0.1"),
        record(5, tcp(0), CaptureDirection::Received, data),
        record(1005, com(2), CaptureDirection::Sent, data),
        record(86'400'000 + 7, tcp(255), CaptureDirection::Received, data),
        // Clocks are set wrong at sites: the writer's widest span still reads back.
        record(kStart.msecsTo(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))), tcp(1),
            CaptureDirection::Sent, data),
    };
    const QByteArray file = TrafficCapture::encode(written);
    QVERIFY2(QString::fromUtf8(file).toUtf8() == file, "the file is UTF-8");

    // Saved again by an editor that puts a byte-order mark in front, it reads the same.
    for (const QByteArray &saved : { file, "\xEF\xBB\xBF" + file }) {
        const TrafficCapture::Reading read = TrafficCapture::decode(saved);
        QVERIFY2(read.errors.isEmpty(), qPrintable(read.errors.join(u'\n')));
        QCOMPARE(read.records.size(), written.size());
        for (int i = 0; i < written.size(); ++i) {
            CaptureRecord expected = written.at(i);
            expected.line = i + 2; // after the header
            QCOMPARE(read.records.at(i), expected);
        }
    }
}

void TstTrafficCapture::lineText_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("printable") << QByteArray("01;19;") << QByteArray("01;19;");
    QTest::newRow("carriage return") << QByteArray("01;19;\r") << QByteArray("01;19;\\x0D");
    QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray("a\\\\b");
    // The length is given because the third byte is zero and would otherwise end the array. 0xAA
    // is printable, so it goes out as the UTF-8 pair C2 AA between the escaped controls.
    QTest::newRow("control bytes")
        << QByteArray("\x06\xAA\x00\x7F", 4) << QByteArray("\\x06\xC2\xAA\\x00\\x7F");
    QTest::newRow("letters as UTF-8") << QByteArray("Endere\xE7o") << QByteArray("Endere\xC3\xA7o");
    QTest::newRow("0x80 to 0x9F escaped") << QByteArray("\x80\x9F") << QByteArray("\\x80\\x9F");
    QTest::newRow("tab escaped") << QByteArray("a\tb") << QByteArray("a\\x09b");
    // Only the space at the very end is escaped, since an editor that trims lines would drop it;
    // the one between a and b stays readable.
    QTest::newRow("last space escaped") << QByteArray("a b ") << QByteArray("a b\\x20");
}

void TstTrafficCapture::lineText()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, text);
    const QByteArray file
        = TrafficCapture::encode({ record(0, tcp(3), CaptureDirection::Received, data) });
    // The whole file is compared, so the header, the tabs between the five fields, the plus sign
    // before the offset and the single closing line feed are all fixed here.
    QCOMPARE(file,
        QByteArray(TrafficCapture::kHeader) + "\n2026-12-16 10:31:05.123\t+0\ttcp 3\trx\t" + text
            + '\n');
}

// The rows from the time onwards spoil one part of an otherwise good line, so the reason found
// must belong to that part.
void TstTrafficCapture::badLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason");
    const QByteArray stamp = "2026-12-16 10:31:05.123\t";
    QTest::newRow("no tabs") << QByteArray("just some text") << "1 fields";
    QTest::newRow("four fields") << stamp + "+0\ttcp 1\trx"
                                 << "4 fields";
    QTest::newRow("bad time") << QByteArray("2026-13-16 10:31:05.123\t+0\ttcp 1\trx\tx")
                              << "not a time";
    QTest::newRow("offset without +") << stamp + "0\ttcp 1\trx\tx"
                                      << "milliseconds";
    // After the plus sign, -5 would still parse as a number, so the digits have to be checked and
    // not just converted.
    QTest::newRow("negative offset") << stamp + "+-5\ttcp 1\trx\tx"
                                     << "milliseconds";
    // Twenty digits exceed a 64-bit integer; the line must be refused and not wrap round to some
    // other offset.
    QTest::newRow("huge offset") << stamp + "+99999999999999999999\ttcp 1\trx\tx"
                                 << "milliseconds";
    // 255 is the highest TCP number that roundTrip() reads back, so this is the first value past
    // the range.
    QTest::newRow("channel 256") << stamp + "+0\ttcp 256\trx\tx"
                                 << "not a channel";
    QTest::newRow("serial 3") << stamp + "+0\tcom 3\ttx\tx"
                              << "not a channel";
    QTest::newRow("serial 0") << stamp + "+0\tcom 0\ttx\tx"
                              << "not a channel";
    QTest::newRow("signed channel") << stamp + "+0\ttcp +1\trx\tx"
                                    << "not a channel";
    QTest::newRow("unknown link") << stamp + "+0\tudp 1\trx\tx"
                                  << "not a channel";
    QTest::newRow("direction") << stamp + "+0\ttcp 1\tin\tx"
                               << "not a direction";
    QTest::newRow("traffic without channel") << stamp + "+0\t-\trx\tx"
                                             << "without a channel";
    QTest::newRow("lone backslash") << stamp + "+0\ttcp 1\trx\tab\\"
                                    << "column 3";
    QTest::newRow("short escape") << stamp + "+0\ttcp 1\trx\t\\x4"
                                  << "column 1";
    QTest::newRow("not hex") << stamp + "+0\ttcp 1\trx\t\\xG1"
                             << "column 1";
    // The fifth field runs to the end of the line, so a further tab is reported as a bad character
    // and not as a sixth field.
    QTest::newRow("raw tab in data") << stamp + "+0\ttcp 1\trx\ta\tb"
                                     << "U+0009 at column 2";
    // This is the euro sign, which Windows-1252 does have, but as byte 0x80. The file format
    // writes that byte as \x80, so the character itself is refused.
    QTest::newRow("character beyond 0xFF") << stamp + "+0\ttcp 1\trx\t\xE2\x82\xAC"
                                           << "U+20ac";
    // A lone E7 is the Windows-1252 byte for ç; in UTF-8 it opens a sequence that never continues.
    QTest::newRow("not UTF-8") << stamp + "+0\ttcp 1\trx\t\xE7"
                               << "not UTF-8";
}

void TstTrafficCapture::badLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    // A good line before and after: the bad one is reported by its number and skipped.
    const QByteArray good = "2026-12-16 10:31:05.123\t+0\ttcp 1\trx\t01;19;\\x0D";
    const QByteArray file = "# comment\n" + good + "\n\n" + line + "\r\n" + good;
    const TrafficCapture::Reading read = TrafficCapture::decode(file);
    QCOMPARE(read.badLines, 1);
    QCOMPARE(read.errors.size(), 1);
    QVERIFY2(read.errors.first().startsWith(QStringLiteral("line 4: ")),
        qPrintable(read.errors.first()));
    QVERIFY2(read.errors.first().contains(reason), qPrintable(read.errors.first()));
    QCOMPARE(read.records.size(), 2);
    QCOMPARE(read.records.at(0).line, 2);
    QCOMPARE(read.records.at(1).line, 5);
    QCOMPARE(read.records.at(1).data, QByteArray("01;19;\r"));
}

void TstTrafficCapture::saveAndLoad()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trafego.txt"));
    const QList<CaptureRecord> written { record(0, tcp(0), CaptureDirection::Sent, "$"),
        record(1000, tcp(0), CaptureDirection::Sent, allBytes()) };
    QString error;
    QVERIFY2(TrafficCapture::save(path, written, &error), qPrintable(error));
    const TrafficCapture::Reading read = TrafficCapture::load(path);
    QVERIFY(read.errors.isEmpty());
    QCOMPARE(read.records.size(), 2);
    QCOMPARE(read.records.at(1).data, allBytes());
    QCOMPARE(read.records.at(1).offsetMs, 1000);

    // Many bad lines are counted, but only the first few are listed.
    QByteArray bad;
    for (int i = 0; i < 3 * TrafficCapture::kMaxReportedErrors; ++i)
        bad += "garbage\n";
    const TrafficCapture::Reading garbage = TrafficCapture::decode(bad);
    QCOMPARE(garbage.badLines, 3 * TrafficCapture::kMaxReportedErrors);
    QCOMPARE(garbage.errors.size(), TrafficCapture::kMaxReportedErrors);
    QVERIFY(garbage.errors.last().startsWith(
        QStringLiteral("line %1: ").arg(TrafficCapture::kMaxReportedErrors)));
}

void TstTrafficCapture::saveFailure()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    // The folders in between do not exist, so save() must return false and give a reason, not
    // create them.
    QVERIFY(
        !TrafficCapture::save(dir.filePath(QStringLiteral("no/such/folder/x.txt")), {}, &error));
    QVERIFY(!error.isEmpty());
    const TrafficCapture::Reading read
        = TrafficCapture::load(dir.filePath(QStringLiteral("none.txt")));
    // A file that cannot be opened counts as one bad line, so a caller that looks only at badLines
    // still notices. Its message has no line number.
    QCOMPARE(read.badLines, 1);
    QVERIFY(read.records.isEmpty());
    QVERIFY2(read.errors.first().startsWith(QStringLiteral("cannot be opened: ")),
        qPrintable(read.errors.first()));
}

// No widget is used, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TstTrafficCapture)
#include "tst_trafficcapture.moc"
