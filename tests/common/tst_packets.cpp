// The text routines every sender uses, and the reading of terminal messages, against the
// examples of the protocol document kept as byte-for-byte fixtures.
#include "Win1252.h"
#include "Packets.h"

#include <QTimeZone>
#include <QtTest>

class TestPackets : public QObject
{
    Q_OBJECT

private slots:
    void completaPacote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("communication test") << "01;19;"
                                            << "01;19;\r";
        // Even empty text gets its terminator, so the result is one carriage return and not an
        // empty string.
        QTest::newRow("empty") << ""
                               << "\r";
        // The ending is appended without looking at what is already there, so a packet must pass
        // through CompletaPacote exactly once.
        QTest::newRow("already ended is ended again") << "01;19;\r"
                                                      << "01;19;\r\r";
    }
    void completaPacote()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CompletaPacote(text), expected);
    }

    // The spare space is 16 minus the length, half of it, rounded down, going to the left.
    // "Negado!" has 7 characters and leaves 9 spaces: 4 go before it and 5 after.
    void centraliza_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Acesso") << "Acesso"
                                << "     Acesso     ";
        QTest::newRow("Liberado") << "Liberado"
                                  << "    Liberado    ";
        QTest::newRow("odd spare space goes right") << "Negado!"
                                                    << "    Negado!     ";
        QTest::newRow("empty") << "" << QString(16, u' ');
        QTest::newRow("one character") << "X"
                                       << "       X        ";
        QTest::newRow("15 characters") << "ABCDEFGHIJKLMNO"
                                       << "ABCDEFGHIJKLMNO ";
        QTest::newRow("16 characters") << "ABCDEFGHIJKLMNOP"
                                       << "ABCDEFGHIJKLMNOP";
        // Text that is too long loses its end: the 17th character, Q, is dropped and no space is
        // added.
        QTest::newRow("17 characters") << "ABCDEFGHIJKLMNOPQ"
                                       << "ABCDEFGHIJKLMNOP";
        // Width is counted in characters and not in UTF-8 bytes. "Atenção" is 7 characters but 9
        // bytes in UTF-8, and it gets the same 4 and 5 spaces as "Negado!".
        QTest::newRow("accented") << QStringLiteral("Atenção")
                                  << QStringLiteral("    Atenção     ");
        // The text is not trimmed first. Its 5 characters leave 11 spaces, 5 left and 6 right,
        // which together with its own blanks puts 7 before the letter and 8 after.
        QTest::newRow("spaces are characters") << "  a  "
                                               << "       a        ";
    }
    void centraliza()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString line = Centraliza(text);
        QCOMPARE(line, expected);
        // Ties the result to the constant itself, so changing kDisplayWidth without revising the
        // rows fails here.
        QCOMPARE(line.size(), kDisplayWidth);
    }

    // Zeros are added on the left until the badge has 16 characters, whatever the characters are:
    // "12345" gets 11 zeros.
    void completaCracha_data()
    {
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12345") << "12345"
                               << "0000000000012345";
        QTest::newRow("empty") << ""
                               << "0000000000000000";
        QTest::newRow("1234") << "1234"
                              << "0000000000001234";
        QTest::newRow("16 digits") << "1234567890123456"
                                   << "1234567890123456";
        // Unlike Centraliza and RPad, this routine never cuts, so a badge of more than 16
        // characters comes back at its full length.
        QTest::newRow("20 digits unchanged") << "12345678901234567890"
                                             << "12345678901234567890";
        QTest::newRow("not digits are padded too") << "AB"
                                                   << "00000000000000AB";
    }
    void completaCracha()
    {
        QFETCH(QString, badge);
        QFETCH(QString, expected);
        QCOMPARE(CompletaCracha(badge), expected);
    }

    // The result has exactly the width asked for: short text gets spaces on the right, long text
    // loses its end, and a width of zero or less gives empty text.
    void rPad_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("5-letter name to 16") << "Maria" << 16 << "Maria           ";
        QTest::newRow("20-character name to 16")
            << "Maria da Silva Souza" << 16 << "Maria da Silva S";
        QTest::newRow("exact width") << "ABCD" << 4 << "ABCD";
        QTest::newRow("empty to 3") << "" << 3 << "   ";
        // Five characters, three of them blanks, are cut to four. Trimming the blanks first would
        // give the same text here, but the row fixes that the width is still met.
        QTest::newRow("trailing spaces kept then cut") << "ab   " << 4 << "ab  ";
        QTest::newRow("width zero") << "abc" << 0 << "";
        QTest::newRow("negative width") << "abc" << -2 << "";
    }
    void rPad()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(RPad(text, width), expected);
    }

    void trimAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address with spaces before, inside and after") << "  192.168. 0 .10  "
                                                                      << "192.168.0.10";
        QTest::newRow("no space") << "10.0.0.1"
                                  << "10.0.0.1";
        QTest::newRow("only spaces") << "     "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // Only the space character is removed, wherever it stands. The tab between 1 and 2
        // survives while the space between 2 and 3 goes.
        QTest::newRow("tab is not a space") << "1\t2 3"
                                            << "1\t23";
    }
    void trimAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrimAll(text), expected);
    }

    // The result is made of the characters at positions 1, 2, 4 and 5. Position 3 is skipped
    // whatever it holds, and nothing past position 5 is read.
    void tiraDP_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("expected");
        QTest::newRow("08:30") << "08:30"
                               << "0830";
        QTest::newRow("23:59") << "23:59"
                               << "2359";
        QTest::newRow("00:00") << "00:00"
                               << "0000";
        QTest::newRow("positions, not the colon") << "12345"
                                                  << "1245";
        QTest::newRow("longer text keeps positions 1,2,4,5") << "08:30:15"
                                                             << "0830";
        // With a one-digit hour the colon sits at position 2 and is kept, while the 3 at position
        // 3 is dropped. Position 5 does not exist, which leaves "8:0". Callers need a two-digit
        // hour to get four digits.
        QTest::newRow("short") << "8:30"
                               << "8:0";
        QTest::newRow("empty") << ""
                               << "";
    }
    void tiraDP()
    {
        QFETCH(QString, time);
        QFETCH(QString, expected);
        QCOMPARE(TiraDP(time), expected);
    }

    // Each row gives the bytes decoded and their count. The rest of the image, up to the capacity,
    // is checked by the test body and so needs no column.
    void hexParaBytes_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QByteArray>("head"); // the bytes produced
        QTest::addColumn<int>("count");

        // Five characters make two whole pairs, 0A and 1B, and the lone 3 yields no byte. The
        // explicit length of 2 keeps the literal independent of its contents.
        QTest::newRow("0A1b3: odd last character ignored")
            << "0A1b3" << kFingerprintImageSize << QByteArray("\x0A\x1B", 2) << 2;
        QTest::newRow("empty") << "" << kFingerprintImageSize << QByteArray() << 0;
        QTest::newRow("one character") << "F" << kFingerprintImageSize << QByteArray() << 0;
        QTest::newRow("all digits and cases")
            << "0123456789abcdefABCDEF" << kFingerprintImageSize
            << QByteArray::fromHex("0123456789abcdefabcdef") << 11;
        QTest::newRow("zero bytes are bytes")
            << "0000" << kFingerprintImageSize << QByteArray(2, '\0') << 2;
        // Decoding ends at the first bad pair, G1, and does not resume: the valid 22 after it is
        // not taken, so the count is 1.
        QTest::newRow("stops at an invalid pair")
            << "11G122" << kFingerprintImageSize << QByteArray("\x11", 1) << 1;
        // Four pairs meet a capacity of 3, so the last one, D4, is left out and the count equals
        // the capacity.
        QTest::newRow("small image fills up")
            << "A1B2C3D4" << 3 << QByteArray("\xA1\xB2\xC3", 3) << 3;
        QTest::newRow("zero capacity") << "A1" << 0 << QByteArray() << 0;
        QTest::newRow("negative capacity") << "A1" << -5 << QByteArray() << 0;
    }
    void hexParaBytes()
    {
        QFETCH(QString, hex);
        QFETCH(int, capacity);
        QFETCH(QByteArray, head);
        QFETCH(int, count);

        // The image starts with 45 old bytes to prove that it is overwritten and resized. With a
        // capacity of 3 it has to shrink, and with the full fingerprint size it has to grow.
        QByteArray image("left over from before, longer than the result", 45);
        QCOMPARE(int(HexParaBytes(hex, image, capacity)), count);
        QCOMPARE(image.size(), std::max(capacity, 0));
        QCOMPARE(image.left(count), head);
        // The bytes after the decoded ones must be 0xFF, so neither zeros nor old contents may
        // remain. For "A1B2C3D4" with capacity 3 nothing is left over and both sides are empty.
        QCOMPARE(image.mid(count), QByteArray(image.size() - count, char(0xFF)));
    }

    void hexParaBytesStopsWhenTheImageIsFull()
    {
        // 1000 hexadecimal characters would make 500 bytes: only 394 fit.
        QString hex;
        QByteArray bytes;
        for (int i = 0; i < 500; ++i) {
            // The value wraps at 256, and since 7 is odd it takes 256 steps to repeat. The first
            // 394 bytes therefore include every possible byte value.
            bytes.append(char(i * 7 + 3));
            // The field width of 2 with a zero fill matters: the first value, 3, must become "03",
            // or all later pairs would be read one character off.
            hex += QStringLiteral("%1").arg(quint8(i * 7 + 3), 2, 16, QLatin1Char('0')).toUpper();
        }
        QCOMPARE(hex.size(), 1000);
        QByteArray image;
        // The capacity is left out here, which checks that its default is the fingerprint image
        // size.
        QCOMPARE(int(HexParaBytes(hex, image)), kFingerprintImageSize);
        QCOMPARE(image.size(), kFingerprintImageSize);
        QCOMPARE(image, bytes.left(kFingerprintImageSize));
    }

    void hexParaBytesCountFitsSixteenBits()
    {
        // 140000 characters hold 70000 pairs, more than the 65535 that a sixteen-bit count can
        // express.
        const QString hex(2 * 70000, u'a');
        QByteArray image;
        // The count stops at 65535. Plain narrowing of 70000 would have given 4464, a wrong count
        // that looks plausible.
        QCOMPARE(HexParaBytes(hex, image, 70000), quint16(0xFFFF));
        QCOMPARE(image.size(), 0xFFFF);
        // The last byte is decoded data, 0xAA, and not the 0xFF filler, so the image is full right
        // up to the limit.
        QCOMPARE(quint8(image.back()), quint8(0xAA));
    }

    // Readable text is held between 0 and 99 and written with two digits. Unreadable text gives
    // the fallback instead, so the two kinds of bad input end differently: "120" becomes 99 and
    // "abc" becomes the default.
    void secondsField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<int>("reading");
        QTest::addColumn<QString>("expected");
        // The reading travels through the table as an int and is cast back to SecondsReading at
        // the call.
        const int whole = int(SecondsReading::Whole);
        const int rounded = int(SecondsReading::Rounded);
        QTest::newRow("one digit") << "5" << 3 << whole << "05";
        QTest::newRow("two digits") << "10" << 5 << whole << "10";
        QTest::newRow("leading zero") << "007" << 5 << whole << "07";
        QTest::newRow("blanks around") << " 8 " << 5 << whole << "08";
        QTest::newRow("plus sign") << "+9" << 5 << whole << "09";
        QTest::newRow("empty") << "" << 5 << whole << "05";
        QTest::newRow("sign alone") << "-" << 3 << whole << "03";
        QTest::newRow("letters") << "abc" << 3 << whole << "03";
        QTest::newRow("digits then letter") << "1a" << 5 << whole << "05";
        // Whole does not cut off the fraction. "2.5" counts as unreadable and gives the fallback
        // 5, not 2.
        QTest::newRow("fraction read whole") << "2.5" << 5 << whole << "05";
        // The terminal reads two digits: more would shift every field after it.
        QTest::newRow("three digits") << "120" << 5 << whole << "99";
        // Too large a number is still a number, so it must reach the upper limit and not be
        // mistaken for unreadable text, which would give 05.
        QTest::newRow("beyond an int") << "99999999999" << 5 << whole << "99";
        QTest::newRow("beyond an int, rounded") << "99999999999" << 5 << rounded << "99";
        QTest::newRow("beyond a long long") << "123456789012345678901234567890" << 5 << rounded << "99";
        QTest::newRow("negative") << "-3" << 5 << whole << "00";
        QTest::newRow("most negative") << "-99999999999" << 5 << rounded << "00";
        QTest::newRow("fraction rounded") << "2.6" << 5 << rounded << "03";
        QTest::newRow("exponent") << "1e11" << 5 << rounded << "99";
        // Infinity is limited like any large number, while the "nan" row has no order to limit by
        // and takes its fallback.
        QTest::newRow("infinity") << "inf" << 5 << rounded << "99";
        QTest::newRow("not a number") << "nan" << 4 << rounded << "04";
        QTest::newRow("comma") << "2,5" << 5 << rounded << "05";
    }

    void secondsField()
    {
        QFETCH(QString, text);
        QFETCH(int, fallback);
        QFETCH(int, reading);
        QFETCH(QString, expected);
        // The leading :: is needed because the slot has the same name and would hide the free
        // function inside the class. The same holds for the other calls written this way.
        QCOMPARE(::secondsField(text, fallback, SecondsReading(reading)), expected);
    }

    // Two is a minimum width, not a limit: 120 stays "120" and -1, already two characters, gets no
    // zero. A caller that needs exactly two characters must limit the number first, as
    // secondsField does.
    void twoDigits_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("5") << 5 << "05";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("120") << 120 << "120";
        QTest::newRow("-1") << -1 << "-1";
        QTest::newRow("-12") << -12 << "-12";
        QTest::newRow("int max") << std::numeric_limits<int>::max() << "2147483647";
    }
    void twoDigits()
    {
        QFETCH(int, number);
        QFETCH(QString, expected);
        QCOMPARE(::twoDigits(number), expected);
    }

    // The order is day, month, two-digit year, hour, minute, second, weekday, each followed by a
    // separator. Weekdays run from Sunday 01 to Saturday 07, whereas Qt counts Monday 1 to Sunday
    // 7, so Qt's 6 becomes 07 and its 7 becomes 01.
    void dateTimeFields_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const auto at = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
        };
        QTest::newRow("Saturday 14 Dec 2024 10:31:05")
            << at(2024, 12, 14, 10, 31, 5) << "14;12;24;10;31;05;07;";
        QTest::newRow("Friday 15 Mar 2024 14:05:09")
            << at(2024, 3, 15, 14, 5, 9) << "15;03;24;14;05;09;06;";
        QTest::newRow("Sunday 1 Sep 2024 00:00:00")
            << at(2024, 9, 1, 0, 0, 0) << "01;09;24;00;00;00;01;";
        QTest::newRow("Monday 2 Sep 2024 23:59:59")
            << at(2024, 9, 2, 23, 59, 59) << "02;09;24;23;59;59;02;";
        QTest::newRow("Wednesday 5 Jan 2000 noon")
            << at(2000, 1, 5, 12, 0, 0) << "05;01;00;12;00;00;04;";
        // An invalid date gives no fields at all, not even separators, so a packet built from it
        // would hold only its prefix and ending.
        QTest::newRow("invalid") << QDateTime() << "";
    }
    void dateTimeFields()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        QCOMPARE(::dateTimeFields(now), expected);
    }

    void dateTimePacketOfTheProtocolExample()
    {
        const QDateTime now(QDate(2024, 12, 14), QTime(10, 31, 5));
        // The fields already end in a separator, so only the carriage return is added after them.
        const QString packet = CompletaPacote(QStringLiteral("01;01;") + ::dateTimeFields(now));
        QCOMPARE(Win1252::encode(packet), QByteArray("01;01;14;12;24;10;31;05;07;\r"));
    }

    void releasePacketOfTheProtocolExample()
    {
        // Terminal 1, entry, five seconds, lines "Acesso" and "Liberado".
        const QString packet = CompletaPacote(QStringLiteral("01;02;E;") + ::twoDigits(5)
            + QStringLiteral(";") + Centraliza(QStringLiteral("Acesso")) + QStringLiteral(";")
            + Centraliza(QStringLiteral("Liberado")) + QStringLiteral(";"));
        const QByteArray wire = Win1252::encode(packet);
        // The prefix, direction and seconds take 11 bytes, the two display lines with their
        // separators 34, and the carriage return 1, which makes 46.
        QCOMPARE(wire.size(), 46);
        QCOMPARE(wire, QByteArray("01;02;E;05;     Acesso     ;    Liberado    ;\r"));
    }

    void readMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("fields");

        QTest::newRow("access request of the protocol example")
            << "01;09;1;0000000000012345;E;14;12;24;10;31;05"
            << "01" << 9
            << QStringList { "1", "0000000000012345", "E", "14", "12", "24", "10", "31", "05" };
        QTest::newRow("same with final separator")
            << "01;09;1;0000000000012345;E;14;12;24;10;31;05;"
            << "01" << 9
            << QStringList { "1", "0000000000012345", "E", "14", "12", "24", "10", "31", "05" };
        QTest::newRow("01;19 without final separator") << "01;19"
                                                       << "01" << 19 << QStringList();
        QTest::newRow("01;19; has no fields") << "01;19;"
                                              << "01" << 19 << QStringList();
        QTest::newRow("$01;19;") << "$01;19;"
                                 << "01" << 19 << QStringList();
        QTest::newRow("every $ removed") << "$0$1;1$9;a$b;$"
                                         << "01" << 19 << QStringList { "ab" };
        QTest::newRow("empty field inside") << "01;09;1;;E;"
                                            << "01" << 9 << QStringList { "1", "", "E" };
        QTest::newRow("empty field last") << "01;09;1;;"
                                          << "01" << 9 << QStringList { "1", "" };
        QTest::newRow("one empty field") << "01;09;;"
                                         << "01" << 9 << QStringList { "" };
        QTest::newRow("empty field inside, no final separator") << "01;09;1;;E"
                                                                << "01" << 9 << QStringList { "1", "", "E" };
        QTest::newRow("code 265 is 9") << "01;265;x;"
                                       << "01" << 9 << QStringList { "x" };
        QTest::newRow("code 256 is 0") << "01;256;"
                                       << "01" << 0 << QStringList();
        QTest::newRow("code -1 is 255") << "01;-1;"
                                        << "01" << 255 << QStringList();
        QTest::newRow("code -247 is 9") << "01;-247;"
                                        << "01" << 9 << QStringList();
        QTest::newRow("code +9") << "01;+9;"
                                 << "01" << 9 << QStringList();
        QTest::newRow("code with leading zeros") << "01;009;"
                                                 << "01" << 9 << QStringList();
        QTest::newRow("code xx matches nothing") << "01;xx;1;"
                                                 << "01" << 0 << QStringList { "1" };
        QTest::newRow("code with a space") << "01; 9;"
                                           << "01" << 0 << QStringList();
        QTest::newRow("code beyond int") << "01;4294967305;"
                                         << "01" << 0 << QStringList();
        QTest::newRow("code hexadecimal") << "01;0x9;"
                                          << "01" << 0 << QStringList();
        QTest::newRow("terminal kept as text") << " 7a;19;"
                                               << " 7a" << 19 << QStringList();
        QTest::newRow("three-digit terminal") << "123;10;"
                                              << "123" << 10 << QStringList();
        QTest::newRow("empty") << ""
                               << "" << 0 << QStringList();
        QTest::newRow("only $") << "$"
                                << "" << 0 << QStringList();
        QTest::newRow(";;") << ";;"
                            << "" << 0 << QStringList();
        QTest::newRow("terminal only") << "01"
                                       << "01" << 0 << QStringList();
        QTest::newRow("terminal and separator") << "01;"
                                                << "01" << 0 << QStringList();
        QTest::newRow("no terminal") << ";19;5;"
                                     << "" << 19 << QStringList { "5" };
    }
    void readMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, terminal);
        QFETCH(int, code);
        QFETCH(QStringList, fields);

        const TerminalMessage message = ::readMessage(text);
        QCOMPARE(message.terminal, terminal);
        QCOMPARE(message.code, code);
        QCOMPARE(message.fields, fields);
    }

    // The text is read as a whole number and written again with at least two digits, so "007"
    // becomes "07" and "123" keeps three. Text that is not entirely a number, even " 5" with its
    // space, gives "01".
    void serialPrefix_data()
    {
        QTest::addColumn<QString>("equipment");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default of terminal 1") << "1"
                                               << "01";
        QTest::newRow("default of terminal 2") << "2"
                                               << "02";
        QTest::newRow("7") << "7"
                           << "07";
        QTest::newRow("123") << "123"
                             << "123";
        QTest::newRow("leading zeros") << "007"
                                       << "07";
        QTest::newRow("0") << "0"
                           << "00";
        QTest::newRow("abc") << "abc"
                             << "01";
        QTest::newRow("empty") << ""
                               << "01";
        QTest::newRow("digits then letters") << "12a"
                                             << "01";
        QTest::newRow("space around") << " 5"
                                      << "01";
        QTest::newRow("beyond int") << "99999999999"
                                    << "01";
    }
    void serialPrefix()
    {
        QFETCH(QString, equipment);
        QFETCH(QString, expected);
        QCOMPARE(::serialPrefix(equipment), expected);
    }

    // Differs from serialPrefix in its fallback: unreadable or empty text gives "00" here, not
    // "01".
    void ethernetPrefix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << "01"
                                 << "01";
        QTest::newRow("5") << "5"
                           << "05";
        QTest::newRow("42") << "42"
                            << "42";
        QTest::newRow("ab") << "ab"
                            << "00";
        QTest::newRow("empty") << ""
                               << "00";
        QTest::newRow("0") << "0"
                           << "00";
        // A negative number is readable, so it does not take the fallback and passes through as
        // "-1".
        QTest::newRow("-1") << "-1"
                            << "-1";
    }
    void ethernetPrefix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QCOMPARE(::ethernetPrefix(typed), expected);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPackets)
#include "tst_packets.moc"
