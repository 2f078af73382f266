// The lines of the collection files, byte for byte, from the records the terminals send.
#include "maint/CollectionLines.h"

#include <QtTest>

// Both functions under test are static and work on text alone, so each row gives the input and the
// exact lines expected, without their line breaks.
class TestCollectionLines : public QObject
{
    Q_OBJECT

private slots:
    void firstGeneration_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QStringList>("expected");

        // A first-generation record has 30 characters: 16 for the number, 12 for date and time,
        // and two single letters. The terminal's number, passed separately, goes between the two
        // letters in the line.
        const QString record = QStringLiteral("0000000000001234141224083005ES");
        const QString line = QStringLiteral("0,0000000000001234,14/12/24,08:30:05,E,01,S");
        const QString second = QStringLiteral("0000000000005678010125235959SE");
        const QString secondLine = QStringLiteral("0,0000000000005678,01/01/25,23:59:59,S,01,E");

        QTest::newRow("the documented example") << record << "01" << QStringList { line };
        // The text has 61 characters: two records of 30 and a rest of one, which makes no line.
        QTest::newRow("two records and the message's final separator")
            << record + second + u';' << "01" << QStringList { line, secondLine };
        QTest::newRow("the terminal number field as it came")
            << record << "7"
            << QStringList { QStringLiteral("0,0000000000001234,14/12/24,08:30:05,E,7,S") };
        QTest::newRow("a rest of 15 characters is ignored")
            << record + QStringLiteral("000000000000123") << "01" << QStringList { line };
        // Sixteen characters are just enough for the number. The fields after it are empty, but
        // their separators are still written, hence "//" and "::".
        QTest::newRow("a rest of 16 characters is a short record, cut as it is")
            << record + QStringLiteral("0000000000005678") << "01"
            << QStringList { line, QStringLiteral("0,0000000000005678,//,::,,01,") };
        // The rest has 23 characters, enough for a short record, so here it is the mark at its
        // start that rules it out and not its length.
        QTest::newRow("a rest that starts with the end mark is ignored") << record + QChar(0xAA)
                + QStringLiteral("0000000000005678010125") << "01" << QStringList { line };
        // The mark takes the place of the last digit of the seconds, so the record keeps its 30
        // characters and the fields after it stay in position.
        QTest::newRow("the end mark inside a record is copied")
            << QStringLiteral("000000000000123414122408300") + QChar(0xAA) + QStringLiteral("ES")
            << "01"
            << QStringList { QStringLiteral("0,0000000000001234,14/12/24,08:30:0") + QChar(0xAA)
                   + QStringLiteral(",E,01,S") };
        QTest::newRow("no records") << QString() << "01" << QStringList {};
        QTest::newRow("only the final separator") << QStringLiteral(";") << "01" << QStringList {};
    }

    void firstGeneration()
    {
        QFETCH(QString, records);
        QFETCH(QString, terminal);
        QFETCH(QStringList, expected);
        QCOMPARE(CollectionLines::firstGeneration(records, terminal), expected);
    }

    void secondGeneration_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("expected");
        // A unit has 32 characters and ends in two codes of two characters each; unlike the first
        // generation, the line has no terminal number.
        QTest::newRow("the documented example") << "00000000000012341412240830050102"
                                                << "0,0000000000001234,14/12/24,08:30:05,01,02";
        // The last four characters split by position into "É " and ";x": the blank is not trimmed,
        // and the semicolon does not separate anything.
        QTest::newRow("codes copied unchanged, whatever they hold")
            << QStringLiteral("0000000000009999311299000000É ;x")
            << QStringLiteral("0,0000000000009999,31/12/99,00:00:00,É ,;x");
        QTest::newRow("date digits are not checked")
            << "000000000000000099999999999999AB"
            << "0,0000000000000000,99/99/99,99:99:99,99,AB";
    }

    void secondGeneration()
    {
        QFETCH(QString, unit);
        QFETCH(QString, expected);
        QCOMPARE(CollectionLines::secondGeneration(unit), expected);
    }
};

QTEST_GUILESS_MAIN(TestCollectionLines)
#include "tst_collectionlines.moc"
