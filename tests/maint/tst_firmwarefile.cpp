// The check of a HEX file before anything of it reaches a terminal.
#include "maint/FirmwareFile.h"

#include <QTemporaryDir>
#include <QtTest>

using Problem = FirmwareFile::Problem;

namespace
{

// Records of a real-looking image: two data records, an extended address, the end record.
const QByteArray kData1 = ":10010000214601360121470136007EFE09D2190140";
const QByteArray kData2 = ":100110002146017E17C20001FF5F16002148011928";
// The bytes of a record add up to 0 modulo 256: 02+00+00+04+08+00 is 0x0E, so the checksum is F2.
const QByteArray kAddress = ":020000040800F2";
const QByteArray kEnd = ":00000001FF";

// The line end also follows the last record, so a caller who wants a file without it has to chop
// it off.
QByteArray lines(const QList<QByteArray> &list, const QByteArray &end = "\r\n")
{
    QByteArray text;
    for (const QByteArray &line : list)
        text += line + end;
    return text;
}

} // namespace

class tst_FirmwareFile : public QObject
{
    Q_OBJECT

private slots:
    // problemLine counts from 1 and is 0 when no single line is to blame. sent stays empty for
    // every refused file, while lineCount still counts the lines.
    void check_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("problem");
        QTest::addColumn<int>("problemLine");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::addColumn<int>("lineCount");

        const QList<QByteArray> good { kAddress, kData1, kData2, kEnd };
        QTest::newRow("good file, CR LF") << lines(good) << int(Problem::None) << 0 << good << 4;
        QTest::newRow("good file, LF") << lines(good, "\n") << int(Problem::None) << 0 << good << 4;
        // Chopping 2 bytes takes off the final CR LF. The count stays 4 with and without it, so a
        // closing line break adds no empty fifth line.
        QTest::newRow("no last line break")
            << lines(good).chopped(2) << int(Problem::None) << 0 << good << 4;
        // The lines come back in the case they were written in, not turned to upper case.
        QTest::newRow("lower-case digits")
            << lines({ kData1.toLower(), ":00000001ff" }) << int(Problem::None) << 0
            << QList<QByteArray> { kData1.toLower(), ":00000001ff" } << 2;
        // Reading ends at the end record, yet lineCount is 5: three lines to send and two that
        // only count.
        QTest::newRow("end record third, lines after it not sent")
            << lines({ kData1, kData2, kEnd, kData1, "garbage after the end" })
            << int(Problem::None) << 0 << QList<QByteArray> { kData1, kData2, kEnd } << 5;

        // The sum of kData2 ends in 28; 29 is still valid hexadecimal, so only the checksum can be
        // wrong.
        QByteArray badSum = kData2;
        badSum.back() = '9';
        QTest::newRow("bad checksum") << lines({ kData1, badSum, kEnd })
                                      << int(Problem::BadChecksum) << 2 << QList<QByteArray>() << 3;
        QTest::newRow("missing colon") << lines({ kData1, kData2.mid(1), kEnd })
                                       << int(Problem::NoColon) << 2 << QList<QByteArray>() << 3;
        // An empty line is not skipped; it is a line without a colon and keeps its number.
        QTest::newRow("empty first line") << lines({ "", kData1, kEnd }) << int(Problem::NoColon)
                                          << 1 << QList<QByteArray>() << 3;
        // The missing end shows only after the last line, so that line, 2, is the one reported.
        QTest::newRow("no end record") << lines({ kData1, kData2 }) << int(Problem::NoEndRecord)
                                       << 2 << QList<QByteArray>() << 2;
        QTest::newRow("only the end record")
            << lines({ kEnd }) << int(Problem::NoData) << 0 << QList<QByteArray>() << 1;
        QTest::newRow("an address but no data")
            << lines({ kAddress, kEnd }) << int(Problem::NoData) << 0 << QList<QByteArray>() << 2;
        QTest::newRow("empty file")
            << QByteArray() << int(Problem::NoEndRecord) << 0 << QList<QByteArray>() << 0;
        // A blank replaces one digit, which keeps the length even. QByteArray::fromHex skips such
        // characters, so the digits need a check of their own.
        QTest::newRow("not hexadecimal")
            << lines({ ":1001000021460136012147013600 EFE09D2190140", kEnd })
            << int(Problem::NotHex) << 1 << QList<QByteArray>() << 2;
        QTest::newRow("odd number of digits")
            << lines({ kData1 + "0", kEnd }) << int(Problem::NotHex) << 1 << QList<QByteArray>()
            << 2;
        // 0xC6 without its top bit is 0x46, the letter F, so a check on seven bits would take this
        // line for the end record.
        QTest::newRow("byte above 0x7F") << lines({ ":00000001F\xC6", kEnd })
                                         << int(Problem::NotHex) << 1 << QList<QByteArray>() << 2;
        // The length goes from 10 to 11 and the checksum from 40 to 3F. The sum stays right, so
        // only the length can give the line away.
        QTest::newRow("length byte says more than the line holds")
            << lines({ ":11010000214601360121470136007EFE09D219013F", kEnd })
            << int(Problem::LengthMismatch) << 1 << QList<QByteArray>() << 2;
        // No digits at all pass as hexadecimal, but there is no length byte to agree with.
        QTest::newRow("colon alone") << lines({ ":", kEnd }) << int(Problem::LengthMismatch) << 1
                                     << QList<QByteArray>() << 2;
        QTest::newRow("trailing blank") << lines({ kData1 + " ", kEnd }) << int(Problem::NotHex)
                                        << 1 << QList<QByteArray>() << 2;
        QTest::newRow("bad line after the end record is never read")
            << lines({ kData1, kEnd, "not a record" }) << int(Problem::None) << 0
            << QList<QByteArray> { kData1, kEnd } << 3;
    }

    void check()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, problem);
        QFETCH(int, problemLine);
        QFETCH(QList<QByteArray>, sent);
        QFETCH(int, lineCount);

        const FirmwareFile file = FirmwareFile::parse(content);
        QCOMPARE(int(file.problem()), problem);
        QCOMPARE(file.isValid(), problem == int(Problem::None));
        QCOMPARE(file.problemLine(), problemLine);
        // For a refused file this compares with an empty list: not even the good lines before the
        // bad one are handed out.
        QCOMPARE(file.lines(), sent);
        QCOMPARE(file.lineCount(), lineCount);
    }

    void endRecord_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("end");
        QTest::newRow("end record") << kEnd << true;
        QTest::newRow("data record") << kData1 << false;
        // The line ends before the record type, its eighth and ninth characters, so there is
        // nothing to read there.
        QTest::newRow("short line") << QByteArray(":0000") << false;
        // 01FF is the address here and the type after it is 00, so searching the line for 01FF
        // would give a wrong answer.
        QTest::newRow("01FF elsewhere") << QByteArray(":0201FF00...") << false;
    }

    void endRecord()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, end);
        QCOMPARE(FirmwareFile::isEndRecord(line), end);
    }

    void readsFromDisk()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("firmware.hex"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(lines({ kData1, kEnd }));
        // Closing writes out the buffered bytes; read() opens the file by its path and could
        // otherwise find it empty.
        out.close();

        const FirmwareFile file = FirmwareFile::read(path);
        QVERIFY(file.isValid());
        QCOMPARE(file.lines(), (QList<QByteArray> { kData1, kEnd }));

        QCOMPARE(FirmwareFile::read(dir.filePath(QStringLiteral("none.hex"))).problem(),
            Problem::Missing);
        QCOMPARE(FirmwareFile::read(QString()).problem(), Problem::Missing);
        // A directory exists but is not a file to read, and it gives the same answer as a wrong or
        // empty path.
        QCOMPARE(FirmwareFile::read(dir.path()).problem(), Problem::Missing);
    }

    void refusesAFileFarTooLarge()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("huge.hex"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size to be refused. The file has no HEX lines
        // either, so TooLarge must be found before the content is judged.
        QVERIFY(out.resize(FirmwareFile::kMaxFileBytes + 1));
        out.close();
        QCOMPARE(FirmwareFile::read(path).problem(), Problem::TooLarge);
    }
};

QTEST_GUILESS_MAIN(tst_FirmwareFile)
#include "tst_firmwarefile.moc"
