/*
 * Checks that rows packed from a list of values, or put together field by field with a builder,
 * give back what went in, and that packed values sort as the values themselves do. A test with a
 * _data function beside it runs once for each row that function adds. The field list from
 * everyKind fixes which position of a value list holds which kind. For ordering, no result is
 * written down: PackedRow::compare is held against FieldValue::compare, so a change to one has to
 * be matched in the other.
 */
#include "store/FieldValue.h"
#include "store/PackedRow.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// One field of each kind; the value lists in the tests rely on this order. The text field is 40
// wide, which the 40-character text of the "extremes" row fills exactly.
QList<FieldDef> everyKind()
{
    return {
        { u"Nome"_s, FieldKind::Text, 40, {}, false },
        { u"Numero"_s, FieldKind::Integer, 0, {}, false },
        { u"Hora"_s, FieldKind::Time, 0, {}, false },
        { u"DataHora"_s, FieldKind::DateTime, 0, {}, false },
        { u"Bloco"_s, FieldKind::Blob, 0, {}, false },
    };
}

// A moment kept with its offset rather than in local time, as a time the local clocks skipped
// is read from a file.
QDateTime withOffset(QDate date, QTime time, int seconds)
{
    return QDateTime(date, time, Qt::OffsetFromUTC, seconds);
}

} // namespace

class TestPackedRow : public QObject
{
    Q_OBJECT

private slots:
    void valuesComeBackAsGiven_data();
    void valuesComeBackAsGiven();
    void packedOrderIsTheValuesOrder_data();
    void packedOrderIsTheValuesOrder();
    void builderKeepsTheLastValueOfAFieldAndStartsEachRowEmpty();
    void fieldsOutsideTheRowAreEmpty();
    void rowsOfAnySizeKeepEveryField_data();
    void rowsOfAnySizeKeepEveryField();
};

void TestPackedRow::valuesComeBackAsGiven_data()
{
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("all empty") << QVariantList(5);
    // The byte array needs its length given: it begins with a zero byte, which would otherwise end
    // it at once.
    QTest::newRow("every kind") << QVariantList { u"João & Cia"_s, 42, QTime(8, 30, 5, 7),
        QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)), QByteArray("\x00\xFF", 2) };
    QTest::newRow("characters of 0x80-0x9F") << QVariantList { u"€ “aspas” Š"_s, -1, QTime(0, 0),
        QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QVariant() };
    QTest::newRow("extremes") << QVariantList { QString(40, u'x'), std::numeric_limits<int>::min(),
        QTime(23, 59, 59, 999), QDateTime(QDate(9999, 12, 31), QTime(12, 0)),
        QByteArray(1000, 'b') };
    // 00:30 at three hours behind UTC is 03:30 UTC. Comparing moments alone would accept either
    // form, so the test also compares date, time and time spec.
    QTest::newRow("date and time with its own offset") << QVariantList { QVariant(), 0, QVariant(),
        withOffset(QDate(2018, 11, 4), QTime(0, 30), -3 * 3600), QVariant() };
    // Two values for five fields: the missing ones must pack as empty.
    QTest::newRow("only some") << QVariantList { QVariant(), 7 };
}

void TestPackedRow::valuesComeBackAsGiven()
{
    QFETCH(QVariantList, values);
    const QList<FieldDef> fields = everyKind();
    const PackedRow row = PackedRow::pack(fields, values);
    QCOMPARE(row.fieldCount(), fields.size());
    const QVariantList back = row.values(fields);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // value() rather than at(), since a data row may hold fewer values than there are fields;
        // past the end it gives an invalid variant, which counts as null.
        const QVariant given = values.value(i);
        QCOMPARE(back.at(i).isNull(), given.isNull());
        QCOMPARE(row.isNull(int(i)), given.isNull());
        if (given.isNull())
            continue;
        QCOMPARE(back.at(i), given);
        if (fields.at(i).kind == FieldKind::DateTime) {
            // The same wall clock and the same kind of time, not only the same moment.
            const QDateTime dateTime = back.at(i).toDateTime();
            QCOMPARE(dateTime.date(), given.toDateTime().date());
            QCOMPARE(dateTime.time(), given.toDateTime().time());
            QCOMPARE(dateTime.timeSpec(), given.toDateTime().timeSpec());
        }
    }
}

void TestPackedRow::packedOrderIsTheValuesOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");

    const auto add = [](const char *name, FieldKind kind, QVariant a, QVariant b) {
        QTest::newRow(name) << int(kind) << a << b;
    };
    add("text, ordinal", FieldKind::Text, u"10.1"_s, u"2.1"_s);
    add("text, prefix first", FieldKind::Text, u"abc"_s, u"abcd"_s);
    add("text, equal", FieldKind::Text, u"Ana"_s, u"Ana"_s);
    // 0x80 (€) is a smaller byte than 0xE9 (é) but a larger character.
    add("text, euro after e acute", FieldKind::Text, u"€"_s, u"é"_s);
    add("text, curly quote after nbsp", FieldKind::Text, u"“"_s, u"\u00A0"_s);
    add("text, empty first", FieldKind::Text, QVariant(), u"a"_s);
    add("integer, negative", FieldKind::Integer, -5, 3);
    // Least significant byte first, 1 << 24 is 00 00 00 01 and 255 is FF 00 00 00, so comparing
    // such bytes from the left would put them the wrong way round.
    add("integer, large", FieldKind::Integer, 1 << 24, 255);
    add("integer, empty before zero", FieldKind::Integer, QVariant(), 0);
    add("time", FieldKind::Time, QTime(9, 0), QTime(8, 59, 59, 999));
    add("date and time, same day", FieldKind::DateTime, QDateTime(QDate(2024, 1, 1), QTime(10, 0)),
        QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    add("date and time, day decides", FieldKind::DateTime,
        QDateTime(QDate(2023, 12, 31), QTime(23, 0)), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    add("date and time, with an offset", FieldKind::DateTime,
        withOffset(QDate(2024, 1, 1), QTime(10, 0), 0), QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    // As signed chars 0x80 would be -128 and sort before 0x7F; the bytes have to compare as
    // unsigned.
    add("block, bytes above 0x7F", FieldKind::Blob, QByteArray("\x7F"), QByteArray("\x80"));
    add("block, length", FieldKind::Blob, QByteArray("ab"), QByteArray("a"));
}

void TestPackedRow::packedOrderIsTheValuesOrder()
{
    QFETCH(int, kind);
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    const FieldKind fieldKind = FieldKind(kind);
    QByteArray packedA;
    QByteArray packedB;
    PackedRow::appendValue(packedA, fieldKind, a);
    PackedRow::appendValue(packedB, fieldKind, b);
    // The results must be equal, not just of the same sign, and both directions are tried so that
    // a comparison right only one way round is caught.
    QCOMPARE(PackedRow::compare(fieldKind, packedA, packedB), FieldValue::compare(fieldKind, a, b));
    QCOMPARE(PackedRow::compare(fieldKind, packedB, packedA), FieldValue::compare(fieldKind, b, a));
}

void TestPackedRow::builderKeepsTheLastValueOfAFieldAndStartsEachRowEmpty()
{
    PackedRow::Builder builder(3);
    builder.setRaw(0, "first");
    builder.setRaw(2, "x");
    builder.setRaw(0, "second");
    const PackedRow one = builder.take();
    QCOMPARE(one.raw(0), QByteArrayView("second"));
    QVERIFY(one.isNull(1));
    QCOMPARE(one.raw(2), QByteArrayView("x"));

    // The builder is used again after take(): fields 0 and 2, set for the first row but not for
    // this one, must not carry over.
    builder.setValue(1, FieldKind::Integer, 9);
    const PackedRow two = builder.take();
    QVERIFY(two.isNull(0));
    QCOMPARE(two.value(FieldKind::Integer, 1), QVariant(9));
    QVERIFY(two.isNull(2));
    // The first row is its own copy.
    QCOMPARE(one.raw(0), QByteArrayView("second"));
}

void TestPackedRow::fieldsOutsideTheRowAreEmpty()
{
    const PackedRow none;
    QCOMPARE(none.fieldCount(), 0);
    QVERIFY(none.isNull(0));
    // One value for five fields, so the valid indexes are 0 to 4; -1 and 5 lie just outside and
    // must read as empty instead of failing.
    const PackedRow row = PackedRow::pack(everyKind(), { u"a"_s });
    QVERIFY(row.isNull(-1));
    QVERIFY(row.isNull(5));
    QCOMPARE(row.value(FieldKind::Text, 0), QVariant(u"a"_s));
}

// Small rows keep their offsets in 16 bits and large ones in 32: every field must come back
// whole on both sides of that limit, in the arena's memory as in a row's own.
void TestPackedRow::rowsOfAnySizeKeepEveryField_data()
{
    QTest::addColumn<int>("blockBytes");
    // With "abc" and "wxyz" the values come to 17 bytes here, to 65528 + 7 = 65535 in the next
    // row, the largest 16-bit number, and to 65536 in the one after it.
    QTest::newRow("small") << 10;
    // Seven bytes of other fields besides the block.
    QTest::newRow("values just within 16-bit offsets") << 0xffff - 7;
    QTest::newRow("values one byte past them") << 0xffff - 6;
    QTest::newRow("a large block") << 300000;
}

void TestPackedRow::rowsOfAnySizeKeepEveryField()
{
    QFETCH(int, blockBytes);
    QByteArray block(blockBytes, Qt::Uninitialized);
    // Seven is odd, so the pattern takes 256 bytes to repeat and a block read back a few bytes off
    // does not compare equal.
    for (int i = 0; i < blockBytes; ++i)
        block[i] = char(i * 7);
    PackedRow::Builder builder(4);
    PackedRow::Builder::Arena arena;
    // The same builder serves both passes, so the second also starts from what take() left behind.
    // Field 2 is never set, and an empty field between full ones must not shift the last one.
    for (bool inArena : { false, true }) {
        builder.setRaw(0, "abc");
        builder.setRaw(1, block);
        builder.setRaw(3, "wxyz");
        const PackedRow row = inArena ? builder.take(arena) : builder.take();
        QCOMPARE(row.fieldCount(), 4);
        QCOMPARE(row.raw(0), QByteArrayView("abc"));
        QCOMPARE(row.raw(1), QByteArrayView(block));
        QVERIFY(row.isNull(2));
        QCOMPARE(row.raw(3), QByteArrayView("wxyz"));
        QVERIFY(row.isNull(4));
    }
}

// Runs the tests with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPackedRow)
#include "tst_packedrow.moc"
