// The widths of a terminal's fields, alone: which messages the dispatcher refuses, and the
// words the traffic log gets for it.
#include "Packets.h"
#include "access/MessageWidths.h"

#include <QtTest>

// Runs one message per row through readMessage and then MessageWidths::refusal, with no console or
// link behind it. The rows sit at or just past the limits, 32 characters for most fields and 1 for
// a direction, and the last ones show which messages are left unmeasured.
class TestMessageWidths : public QObject
{
    Q_OBJECT

private slots:
    void widths_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("refusal"); // empty: handled

        // One character over the limit of 32, shared by the rows that must be refused for it.
        const QString wide(33, u'9');
        QTest::newRow("a request as terminals send it")
            << "01;09;1;0000000000012345;E;14;12;24;10;31;05" << QString();
        QTest::newRow("a badge of 20 digits")
            << "01;09;1;12345678901234567890;E;14;12;24;10;31;05" << QString();
        QTest::newRow("a badge of 32 characters")
            << "01;09;1;" + QString(32, u'1') + ";E;" << QString();
        // Fields are counted after the terminal number and the code: here "1" is field 1, the
        // badge field 2 and the direction field 3.
        QTest::newRow("a badge of 33 characters") << "01;09;1;" + wide + ";E;"
                                                  << "o campo 2 tem 33 caracteres (no máximo 32)";
        QTest::newRow("a terminal number of 33 characters")
            << wide + ";19;"
            << "o número do terminal tem 33 caracteres (no máximo 32)";
        QTest::newRow("a request's direction of two letters")
            << "01;09;1;0000000000012345;ES;14;12;24;10;31;05"
            << "o campo 3 tem 2 caracteres (no máximo 1)";
        QTest::newRow("a fingerprint notice's direction of a word")
            << "01;15;ENTRADA;"
            << "o campo 1 tem 7 caracteres (no máximo 1)";
        // The limit of one letter depends on the code: 09 and 15 refuse a longer direction, 10
        // takes it.
        QTest::newRow("a passage's direction only goes to the history")
            << "01;10;X;ENTRADA;" << QString();
        QTest::newRow("an empty direction")
            << "01;09;1;0000000000012345;;14;12;24;10;31;05" << QString();
        QTest::newRow("a firmware version too long")
            << "01;29;" + wide + ";"
            << "o campo 1 tem 33 caracteres (no máximo 32)";
        // The first counter fits, so the refusal has to name field 2.
        QTest::newRow("display counters, the second too long")
            << "01;24;000125;" + wide + ";"
            << "o campo 2 tem 33 caracteres (no máximo 32)";
        QTest::newRow("a code is only read as a number") << "01;" + wide + ";" << QString();
        QTest::newRow("stored records, one text")
            << "01;13;" + QString(3000, u'0') + QChar(0xAA) + ";" << QString();
        // The terminal number is measured even for code 13, whose text is not.
        QTest::newRow("stored records from a terminal number too long") << wide + ";13;"
                + QString(30, u'0') << "o número do terminal tem 33 caracteres (no máximo 32)";
        QTest::newRow("a parameter block read by position")
            << "01;28;" + QString(120, u'1') + ";" << QString();
    }

    void widths()
    {
        QFETCH(QString, message);
        QFETCH(QString, refusal);
        const std::optional<QString> got = MessageWidths::refusal(readMessage(message));
        QCOMPARE(got.value_or(QString()), refusal);
    }
};

QTEST_GUILESS_MAIN(TestMessageWidths)
#include "tst_messagewidths.moc"
