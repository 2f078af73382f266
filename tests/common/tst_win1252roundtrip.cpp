#include "Win1252.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestWin1252RoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void highRangeDecodes_data();
    void highRangeDecodes();
    void latin1RangesAreIdentity_data();
    void latin1RangesAreIdentity();
    void unmappableBecomesQuestionMark_data();
    void unmappableBecomesQuestionMark();
    void everyByteRoundTrips();
    void mixedTextEncodes();
    void decodingAppendsToTextThere();
    void emptyInput();
};

void TestWin1252RoundTrip::highRangeDecodes_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("codePoint");

    // The published Windows-1252 table for 0x80-0x9F; the five undefined bytes map to the C1
    // control with the same number.
    const struct {
        int byte;
        int codePoint;
    } rows[] = {
        { 0x80, 0x20AC },
        { 0x81, 0x0081 },
        { 0x82, 0x201A },
        { 0x83, 0x0192 },
        { 0x84, 0x201E },
        { 0x85, 0x2026 },
        { 0x86, 0x2020 },
        { 0x87, 0x2021 },
        { 0x88, 0x02C6 },
        { 0x89, 0x2030 },
        { 0x8A, 0x0160 },
        { 0x8B, 0x2039 },
        { 0x8C, 0x0152 },
        { 0x8D, 0x008D },
        { 0x8E, 0x017D },
        { 0x8F, 0x008F },
        { 0x90, 0x0090 },
        { 0x91, 0x2018 },
        { 0x92, 0x2019 },
        { 0x93, 0x201C },
        { 0x94, 0x201D },
        { 0x95, 0x2022 },
        { 0x96, 0x2013 },
        { 0x97, 0x2014 },
        { 0x98, 0x02DC },
        { 0x99, 0x2122 },
        { 0x9A, 0x0161 },
        { 0x9B, 0x203A },
        { 0x9C, 0x0153 },
        { 0x9D, 0x009D },
        { 0x9E, 0x017E },
        { 0x9F, 0x0178 },
    };
    for (const auto &row : rows)
        QTest::addRow("0x%02X", row.byte) << row.byte << row.codePoint;
}

void TestWin1252RoundTrip::highRangeDecodes()
{
    QFETCH(int, byte);
    QFETCH(int, codePoint);

    const QByteArray bytes(1, static_cast<char>(byte));
    const QString text = Win1252::decode(bytes);
    QCOMPARE(text.size(), 1);
    QCOMPARE(int(text.at(0).unicode()), codePoint);
    // Both ways: the character encodes to its byte, the undefined ones included.
    QCOMPARE(Win1252::encode(text), bytes);
}

void TestWin1252RoundTrip::latin1RangesAreIdentity_data()
{
    QTest::addColumn<int>("byte");

    for (const int byte :
        { 0x00, 0x0D, 0x20, 0x41, 0x7E, 0x7F, 0xA0, 0xA3, 0xC7, 0xE3, 0xE7, 0xE9, 0xFF })
        QTest::addRow("0x%02X", byte) << byte;
}

void TestWin1252RoundTrip::latin1RangesAreIdentity()
{
    QFETCH(int, byte);

    const QByteArray bytes(1, static_cast<char>(byte));
    QCOMPARE(Win1252::decode(bytes), QString(QChar(byte)));
    QCOMPARE(Win1252::encode(QString(QChar(byte))), bytes);
}

void TestWin1252RoundTrip::unmappableBecomesQuestionMark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("CJK") << QString(QChar(0x4E2D)) << QByteArray("?");
    // U+0080 looks like the byte 0x80 but that byte is the euro sign.
    QTest::newRow("C1 control U+0080") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("C1 control U+009F") << QString(QChar(0x9F)) << QByteArray("?");
    QTest::newRow("Latin Extended U+0100") << QString(QChar(0x100)) << QByteArray("?");
    QTest::newRow("emoji is one character")
        << QString::fromUtf8("a\xF0\x9F\x98\x80z") << QByteArray("a?z");
    QTest::newRow("two emoji") << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x8E\x89")
                               << QByteArray("??");
    QTest::newRow("lone high surrogate") << (QString(QChar(0xD83D)) + u'x') << QByteArray("?x");
    QTest::newRow("lone low surrogate") << (u'x' + QString(QChar(0xDE00))) << QByteArray("x?");
    QTest::newRow("high surrogate at end") << QString(QChar(0xD83D)) << QByteArray("?");
}

void TestWin1252RoundTrip::unmappableBecomesQuestionMark()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    QCOMPARE(Win1252::encode(text), expected);
}

void TestWin1252RoundTrip::everyByteRoundTrips()
{
    QByteArray all;
    for (int byte = 0; byte < 256; ++byte)
        all.append(static_cast<char>(byte));

    const QString text = Win1252::decode(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(Win1252::encode(text), all);
    // 256 distinct characters: no two bytes collapse onto one.
    QCOMPARE(QSet<QChar>(text.cbegin(), text.cend()).size(), 256);
}

void TestWin1252RoundTrip::mixedTextEncodes()
{
    const QString text = QString::fromUtf8("Configura\xC3\xA7\xC3\xA3o \xE2\x82\xAC 5 \xE2\x80\x93 "
                                           "\xE2\x80\x9C"
                                           "ok"
                                           "\xE2\x80\x9D");
    const QByteArray bytes("Configura\xE7\xE3o \x80 5 \x96 \x93ok\x94");
    QCOMPARE(Win1252::encode(text), bytes);
    QCOMPARE(Win1252::decode(bytes), text);
}

void TestWin1252RoundTrip::decodingAppendsToTextThere()
{
    const QByteArray bytes("Configura\xE7\xE3o \x80 \x9D");
    QString text = u"x="_s;
    Win1252::appendDecoded(text, bytes);
    QCOMPARE(text, u"x="_s + Win1252::decode(bytes));
    QCOMPARE(text, u"x=Configuração € \u009D"_s);
    Win1252::appendDecoded(text, QByteArray());
    QCOMPARE(text, u"x=Configuração € \u009D"_s);
}

void TestWin1252RoundTrip::emptyInput()
{
    QVERIFY(Win1252::decode(QByteArray()).isEmpty());
    QVERIFY(Win1252::encode(QString()).isEmpty());
}

QTEST_APPLESS_MAIN(TestWin1252RoundTrip)
#include "tst_win1252roundtrip.moc"
