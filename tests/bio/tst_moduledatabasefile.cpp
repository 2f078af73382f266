// BKD.DB: what is written is read back exactly, and a file that is not whole and ours is
// refused as a whole.
#include "bio/ModuleDatabaseFile.h"

#include <QtEndian>
#include <QtTest>

namespace {

// The template gets exactly kTemplateSize bytes, so a case that needs another length has to build
// its EnrolledFinger by hand.
EnrolledFinger finger(quint32 id, const QString &badge, char fill)
{
    return { id, badge, QByteArray(EnrolledFinger::kTemplateSize, fill) };
}

// The values sit at edges: 70000 does not fit in 16 bits, '\xff' is negative where char is signed,
// and ID 0 with a zero-filled template must come back as a real finger. The IDs are not sorted, so
// roundTrip also shows that the order is kept.
const QList<EnrolledFinger> kFingers { finger(1, "0000000000012345", 'a'),
    finger(70000, "9999999999999999", '\xff'), finger(0, "0000000000000000", '\0') };

// The bytes with their last four replaced by a checksum that fits them, so that the checks
// behind the checksum are reached.
QByteArray resealed(QByteArray bytes)
{
    bytes.chop(ModuleDatabaseFile::kChecksumSize);
    char crc[4];
    qToLittleEndian(ModuleDatabaseFile::crc32(bytes), crc);
    return bytes + QByteArray(crc, 4);
}

} // namespace

class TestModuleDatabaseFile : public QObject {
    Q_OBJECT

private slots:
    void checksumIsTheCommonCrc32()
    {
        // The well-known check value for these nine digits tells this CRC-32 from variants with
        // another polynomial, bit order or final inversion.
        QCOMPARE(ModuleDatabaseFile::crc32("123456789"), 0xCBF43926u);
        QCOMPARE(ModuleDatabaseFile::crc32({}), 0u);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QList<EnrolledFinger>>("fingers");
        QTest::newRow("empty module") << QList<EnrolledFinger>();
        QTest::newRow("three fingers") << kFingers;
    }

    void roundTrip()
    {
        QFETCH(QList<EnrolledFinger>, fingers);
        const QByteArray bytes = ModuleDatabaseFile::encode(fingers);
        QCOMPARE(bytes.size(),
            ModuleDatabaseFile::kHeaderSize + fingers.size() * ModuleDatabaseFile::kRecordSize
                + ModuleDatabaseFile::kChecksumSize);
        QVERIFY(bytes.startsWith("ZPTBKDDB\x01\x00"));
        QString error;
        const auto read = ModuleDatabaseFile::decode(bytes, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(*read, fingers);
    }

    void layout()
    {
        // 70000 is 0x00011170, so a swapped byte order or a cut to 16 bits (4464) would show. The
        // ID takes bytes 14 to 17, the badge 18 to 33 and the template 34 to 417.
        const QByteArray bytes = ModuleDatabaseFile::encode({ kFingers.at(1) });
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 10), 1u);
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 14), 70000u);
        QCOMPARE(bytes.mid(18, 16), QByteArray("9999999999999999"));
        QCOMPARE(bytes.mid(34, 384), QByteArray(384, '\xff'));
    }

    void fingersThatCannotBeWritten_data()
    {
        QTest::addColumn<QList<EnrolledFinger>>("fingers");
        QTest::newRow("short badge") << QList<EnrolledFinger> { finger(1, "12345", 'a') };
        QTest::newRow("badge with a letter")
            << QList<EnrolledFinger> { finger(1, "000000000001234X", 'a') };
        QTest::newRow("short template")
            << QList<EnrolledFinger> { { 1, "0000000000012345", QByteArray(383, 'a') } };
        // Badges and templates differ, so the repeated ID is the only ground for refusal.
        QTest::newRow("same ID twice") << QList<EnrolledFinger> { finger(4, "0000000000000001", 'a'),
            finger(4, "0000000000000002", 'b') };
    }

    void fingersThatCannotBeWritten()
    {
        QFETCH(QList<EnrolledFinger>, fingers);
        // An empty array means failure without doubt, because even a module with no fingers
        // encodes to a header and a checksum.
        QVERIFY(ModuleDatabaseFile::encode(fingers).isEmpty());
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = ModuleDatabaseFile::encode(kFingers);
        const int record = ModuleDatabaseFile::kHeaderSize;

        QByteArray changed = good;
        // ID and badge fill the first 20 bytes of a record, so offset 100 lies in the template.
        // Flipping one bit turns 'a' (0x61) into 0x21, and without resealing the checksum no
        // longer fits.
        changed[record + 100] = char(changed[record + 100] ^ 0x40);
        QTest::newRow("a template byte changed") << changed;
        QTest::newRow("last byte missing") << good.left(good.size() - 1);
        QTest::newRow("one byte more") << good + '\0';
        QTest::newRow("header only") << good.left(ModuleDatabaseFile::kHeaderSize);
        QTest::newRow("nothing") << QByteArray();
        QByteArray magic = good;
        magic[0] = 'X';
        QTest::newRow("other magic, sealed") << resealed(magic);
        QByteArray version = good;
        version[8] = 2;
        QTest::newRow("version 2, sealed") << resealed(version);
        QByteArray count = good;
        // The count follows eight magic bytes and two version bytes. It now says 2 while three
        // records follow.
        qToLittleEndian<quint32>(2, count.data() + 10);
        QTest::newRow("count one short, sealed") << resealed(count);
        QByteArray huge = good;
        // A file size worked out from this count in 32-bit arithmetic would wrap around.
        qToLittleEndian<quint32>(0xFFFFFFFFu, huge.data() + 10);
        QTest::newRow("count beyond any module, sealed") << resealed(huge);
        QByteArray badge = good;
        // Skips the four ID bytes and lands on the fourth character of the badge.
        badge[record + 4 + 3] = 'Z';
        QTest::newRow("badge with a letter, sealed") << resealed(badge);
        QByteArray twice = ModuleDatabaseFile::encode(
            { finger(5, "0000000000000001", 'a'), finger(6, "0000000000000002", 'b') });
        // encode refuses a repeated ID, so the file is made with 5 and 6 and the second record's
        // ID, its first field, is overwritten afterwards.
        qToLittleEndian<quint32>(5, twice.data() + record + ModuleDatabaseFile::kRecordSize);
        QTest::newRow("same ID twice, sealed") << resealed(twice);
    }

    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        QVERIFY(!ModuleDatabaseFile::decode(bytes, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestModuleDatabaseFile)
#include "tst_moduledatabasefile.moc"
