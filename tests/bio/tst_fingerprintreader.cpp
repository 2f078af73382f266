// The reader unit over the simulated reader, the simulated finger and matcher, and the
// checksum of a terminal's fingerprint data.
#include "FixedPeriod.h"
#include "Packets.h"
#include "SimulatedFinger.h"
#include "bio/Checksum.h"
#include "bio/ReaderUnit.h"
#include "bio/SimulatedMatcher.h"
#include "bio/SimulatedReader.h"
#include "bio/StatusPanels.h"

#include <QtTest>

namespace {

constexpr int kWaitMs = 2000;

// A terminal's 389 bytes: template, little-endian sum, trailing byte.
QByteArray block(const QByteArray &templ)
{
    // An unsigned 32-bit sum has ample room: 384 bytes of 255 add up to 97920.
    quint32 sum = 0;
    // The cast to uchar below matters because char may be signed; a byte of 0xFF must add 255, not
    // subtract 1.
    for (char c : templ)
        sum += static_cast<uchar>(c);
    QByteArray bytes = templ;
    // Lowest byte first: 97920 is 0x17E80 and is stored as 80 7E 01 00.
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>(sum >> (8 * i)));
    bytes.append('\x7E');
    return bytes;
}

} // namespace

// Has no members: each test builds its own reader, unit and panels, so the tests can run in any
// order or alone.
class TestFingerprintReader : public QObject {
    Q_OBJECT

private slots:
    void checksum_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("good");
        const QByteArray good = block(SimulatedFinger::capture(5, 1));
        QByteArray changed = good;
        // Changing one template byte moves the sum while the stored sum stays the same, so the two
        // no longer agree.
        changed[100] = static_cast<char>(changed[100] + 1);
        QByteArray otherTrailer = good;
        // Index 388 is the last of the 389 bytes: 384 of template, 4 of sum, then this one.
        otherTrailer[388] = '\x01';
        QByteArray inImage = good;
        inImage.append(QByteArray(5, '\xFF')); // the 394-byte image the link converts into
        // Largest possible template sum. 97920 does not fit in 16 bits, so a check that kept only
        // a 16-bit sum would fail this row. The loop overwrites bytes 384 to 387 and leaves the
        // trailing byte.
        QByteArray allFF(389, '\xFF');
        const quint32 sum = 384u * 0xFFu;
        for (int i = 0; i < 4; ++i)
            allFF[384 + i] = static_cast<char>(sum >> (8 * i));
        QTest::newRow("good") << good << 389 << true;
        QTest::newRow("one template byte changed") << changed << 389 << false;
        QTest::newRow("trailing byte not examined") << otherTrailer << 389 << true;
        QTest::newRow("count smaller than the image") << inImage << 389 << true;
        QTest::newRow("sum above 16 bits") << allFF << 389 << true;
        QTest::newRow("short block") << good.left(200) << 200 << false;
        // Four bytes cannot hold the sum and the trailing byte, so the answer must be false before
        // any position is worked out from the count.
        QTest::newRow("fewer than five bytes") << QByteArray(4, '\0') << 4 << false;
        // The buffer has 389 bytes; a count of 400 has to be refused, not followed past the end.
        QTest::newRow("count beyond the buffer") << good << 400 << false;
        // The smallest block that passes: no template bytes at all, whose sum 0 equals the four
        // zero bytes.
        QTest::newRow("five zero bytes") << QByteArray(5, '\0') << 5 << true;
    }

    void checksum()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(int, count);
        QFETCH(bool, good);
        QCOMPARE(Checksum(buffer, count), good);
    }

    void simulatedFinger()
    {
        const QByteArray first = SimulatedFinger::capture(42, 1);
        const QByteArray second = SimulatedFinger::capture(42, 2);
        QCOMPARE(first.size(), 384);
        QVERIFY(first != second); // every capture differs a little
        QCOMPARE(SimulatedFinger::capture(42, 1), first); // and always the same way
        QVERIFY(SimulatedFinger::sameFinger(first, second));
        // Tries every number from 1 to 199 except 42 itself; the message names the number that
        // matched by mistake.
        for (quint32 other = 1; other < 200; ++other) {
            if (other == 42)
                continue;
            QVERIFY2(!SimulatedFinger::sameFinger(first, SimulatedFinger::capture(other, 1)),
                qPrintable(QString::number(other)));
        }
        // Many captures of one finger all match each other's first.
        for (quint32 capture = 3; capture < 200; ++capture)
            QVERIFY(SimulatedFinger::sameFinger(first, SimulatedFinger::capture(42, capture)));
        // The first 100 bytes come from the same finger, so the refusal is due to the length
        // alone.
        QVERIFY(!SimulatedFinger::sameFinger(first.left(100), second));
    }

    void matcherVerdicts()
    {
        SimulatedMatcher matcher;
        const QByteArray stored = SimulatedFinger::capture(9, 1);
        {
            // The session belongs to this block. Leaving it destroys the session, and the count of
            // open ones must fall back to 0.
            auto session = matcher.create();
            QCOMPARE(matcher.openSessions(), 1);
            int verdict = -1;
            // Two results come back: the return value tells whether the comparison could be made,
            // the verdict whether the fingers agree. Different fingers therefore give 0 with
            // verdict 0, not an error.
            QCOMPARE(session->verify(stored, 384, SimulatedFinger::capture(9, 77), 384, &verdict), 0);
            QCOMPARE(verdict, 1);
            QCOMPARE(session->verify(stored, 384, SimulatedFinger::capture(10, 77), 384, &verdict), 0);
            QCOMPARE(verdict, 0);
            matcher.setFailing(true);
            // The two templates are identical, so only the forced failure can explain a non-zero
            // result.
            QVERIFY(session->verify(stored, 384, stored, 384, &verdict) != 0);
        }
        QCOMPARE(matcher.openSessions(), 0);
    }

    void iniciaLeitor()
    {
        SimulatedReader reader;
        ReaderUnit unit(reader);
        StatusPanels status;
        QCOMPARE(unit.IniciaLeitor(&status), 0);
        QCOMPARE(status.text(0), QStringLiteral("Init OK"));
        QCOMPARE(status.text(1), QStringLiteral("Serial number: ") + SimulatedReader::kSerial);
        // The values are read back from the reader, which shows that the unit passed them on
        // during the start.
        QCOMPARE(reader.parameter(FingerprintReader::kCaptureTimeout), 5000);
        QCOMPARE(reader.parameter(FingerprintReader::kTemplateSize), 384);
        QCOMPARE(reader.parameter(FingerprintReader::kSensitivity), 4);
        QCOMPARE(reader.parameter(FingerprintReader::kCoreDetection), 0);
    }

    void iniciaLeitorFailure()
    {
        SimulatedReader reader;
        reader.setFailInit(true);
        ReaderUnit unit(reader);
        StatusPanels status;
        // A marker text, so that the test can tell an untouched panel from one that was written
        // again.
        status.setText(0, QStringLiteral("before"));
        QCOMPARE(unit.IniciaLeitor(&status), SimulatedReader::kNotConnected);
        QCOMPARE(status.text(0), QStringLiteral("before")); // left as it was
        QVERIFY(status.text(1).startsWith(QStringLiteral("Init Error: ")));
        QVERIFY(status.text(1).size() > QStringLiteral("Init Error: ").size());
        // The stored status is the error-text call's; the caller got the failure.
        QCOMPARE(unit.lastReaderStatus(), 0);
    }

    void iniciaLeitorWithoutStatusBar()
    {
        SimulatedReader reader;
        ReaderUnit unit(reader);
        // The status panels are optional: with a null pointer the return value is the only report,
        // for success and failure alike.
        QCOMPARE(unit.IniciaLeitor(nullptr), 0);
        reader.setFailInit(true);
        QCOMPARE(unit.IniciaLeitor(nullptr), SimulatedReader::kNotConnected);
    }

    void extraiDigital_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("87") << 87 << "Enroll OK, quality: 87 %" << true;
        // 50 and the 49 below mark the limit: 50 is the lowest quality accepted.
        QTest::newRow("50 accepted") << 50 << "Enroll OK, quality: 50 %" << true;
        QTest::newRow("49 refused") << 49 << "Enroll Error" << false;
        QTest::newRow("0 refused") << 0 << "Enroll Error" << false;
    }

    void extraiDigital()
    {
        QFETCH(int, quality);
        QFETCH(QString, shown);
        QFETCH(bool, accepted);
        SimulatedReader reader;
        reader.setCaptureMs(0);
        reader.setFinger(3);
        reader.setQuality(quality);
        ReaderUnit unit(reader);
        StatusPanels status;
        QCOMPARE(unit.IniciaLeitor(&status), 0);
        int captured = -1;
        // The finger, the quality and the capture time are set before this call. Even with a time
        // of 0 the result comes through the event loop, which the QTRY macro keeps running.
        reader.captureSingleImage(this, [&](int result) { captured = result; });
        QCOMPARE(captured, -1); // never from inside the call
        QTRY_COMPARE_WITH_TIMEOUT(captured, 0, kWaitMs);
        const QString hex = unit.ExtraiDigital(status);
        QCOMPARE(status.text(0), shown);
        QCOMPARE(hex.isEmpty(), !accepted);
        if (!accepted)
            return;
        // Two hexadecimal digits for each of the 384 template bytes.
        QCOMPARE(hex.size(), 768);
        QCOMPARE(hex, hex.toUpper());
        QByteArray image;
        // Converts the text back; the returned count is a quint16, and QCOMPARE needs both sides
        // to have the same type.
        QCOMPARE(HexParaBytes(hex, image, 384), quint16(384));
        // Capture 999 stands for another reading of finger 3, so the images are matched by finger
        // and not byte by byte.
        QVERIFY(SimulatedFinger::sameFinger(image, SimulatedFinger::capture(3, 999)));
        QVERIFY(!reader.drawCaptureImage(QSize(229, 259)).isNull());
    }

    void extractWithoutCapture()
    {
        SimulatedReader reader;
        ReaderUnit unit(reader);
        StatusPanels status;
        unit.IniciaLeitor(&status);
        // With no capture there is no image to extract from: the text is empty and the reader's
        // error stays in lastReaderStatus().
        QCOMPARE(unit.ExtraiDigital(status), QString());
        QCOMPARE(status.text(0), QStringLiteral("Enroll Error"));
        QVERIFY(unit.lastReaderStatus() != 0);
    }

    void shortTemplateConvertsBackWithFF()
    {
        QByteArray image;
        // Four digits make two bytes, and that is the count returned. The image is still brought
        // to the full 384 bytes, the other 382 filled with FF.
        QCOMPARE(HexParaBytes(QStringLiteral("0A0B"), image, 384), quint16(2));
        QCOMPARE(image.size(), 384);
        QCOMPARE(image.mid(2), QByteArray(382, '\xFF'));
    }

    void uninitDropsACaptureInProgress()
    {
        SimulatedReader reader;
        ReaderUnit unit(reader);
        unit.IniciaLeitor(nullptr);
        reader.setCaptureMs(10);
        bool called = false;
        reader.captureSingleImage(this, [&](int) { called = true; });
        // Makes sure that the capture is really under way, as otherwise the silence afterwards
        // would prove nothing.
        QVERIFY(reader.isCapturing());
        QCOMPARE(reader.uninit(), 0);
        // Keeps waiting well past the 10 ms after which the capture would have ended, so a
        // callback that was not dropped has time to show itself.
        expectQuietFor(5 * 10); // five captures' time
        QVERIFY(!called);
    }
};

QTEST_GUILESS_MAIN(TestFingerprintReader)
#include "tst_fingerprintreader.moc"
