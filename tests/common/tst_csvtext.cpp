/*
 * Checks CSV text in both directions: what the writer puts out byte by byte, and what the parser
 * gives back as records, line numbers or an error. The fixed format is UTF-8 with a leading mark,
 * semicolons between fields and CR LF line ends, while the parser also takes looser input. Tables
 * in the _data methods feed the test of the same name, one run per row. Two helpers split a parse
 * result into plain lists, so that fields and line numbers are compared apart. The last test sends
 * a thousand rows through a real file.
 */
#include "CsvText.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Gives the line where each record starts, counted from 1 in the text, not the record's index. The
// two differ after blank lines and after fields that contain line breaks.
QList<int> lineNumbers(const CsvText::Parsed &parsed)
{
    QList<int> lines;
    for (const CsvText::Record &record : parsed.records)
        lines.append(record.line);
    return lines;
}

// Drops the line numbers, so rows can be compared with the lists they were written from.
QList<QStringList> fieldsOf(const CsvText::Parsed &parsed)
{
    QList<QStringList> rows;
    for (const CsvText::Record &record : parsed.records)
        rows.append(record.fields);
    return rows;
}

// Every character Windows-1252 has above ASCII: what a list's text fields can hold.
QString win1252Letters()
{
    return u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ ¡¢£¤¥¦§¨©ª«¬­®¯°±²³´µ¶·¸¹º»¼½¾¿"
           u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"_s;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for its
// namesake, and QFETCH there must use the column names and types declared here with addColumn.
class TestCsvText : public QObject {
    Q_OBJECT

private slots:
    void writesField_data();
    void writesField();
    void lineSeparatesAndEndsWithCrLf();
    void headerStartsWithTheMark();
    void dateTimeAsBrazilianSpreadsheets();
    void roundTrip_data();
    void roundTrip();
    void readsWhatOthersWrite_data();
    void readsWhatOthersWrite();
    void refusesBrokenText_data();
    void refusesBrokenText();
    void incrementalWriteThroughSaveFile();
};

void TestCsvText::writesField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << u"Maria Silva"_s << u"Maria Silva"_s;
    // A lone field stays empty here; the quotes that keep a one-field record from looking blank
    // are added by line(), as the next test shows.
    QTest::newRow("empty") << QString() << QString();
    // The separator is the semicolon, so a decimal comma needs no quotes.
    QTest::newRow("comma stays bare") << u"1,5"_s << u"1,5"_s;
    QTest::newRow("separator") << u"a;b"_s << u"\"a;b\""_s;
    // Inner quotes are doubled and the whole field is then wrapped: o "Zé" becomes "o ""Zé""".
    QTest::newRow("quote doubled") << u"o \"Zé\""_s << u"\"o \"\"Zé\"\"\""_s;
    QTest::newRow("line feed") << u"a\nb"_s << u"\"a\nb\""_s;
    QTest::newRow("carriage return") << u"a\rb"_s << u"\"a\rb\""_s;
    // A blank at either end forces quotes, although the separator is absent; one between words
    // does not.
    QTest::newRow("leading space") << u" Acesso"_s << u"\" Acesso\""_s;
    QTest::newRow("trailing space") << u"Nome     "_s << u"\"Nome     \""_s;
    QTest::newRow("inner space stays bare") << u"Acesso Liberado"_s << u"Acesso Liberado"_s;
    QTest::newRow("accents stay bare") << u"João Ação"_s << u"João Ação"_s;
}

void TestCsvText::writesField()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(CsvText::field(text), written);
}

void TestCsvText::lineSeparatesAndEndsWithCrLf()
{
    QCOMPARE(CsvText::line({ u"0000000000000042"_s, u"José"_s, QString(), u"x;y"_s }),
        QByteArray("0000000000000042;Jos\xC3\xA9;;\"x;y\"\r\n"));
    // A record without fields is a bare line end, which the parser skips as a blank line.
    QCOMPARE(CsvText::line({}), QByteArray("\r\n"));
    // One empty field is not a blank line: it reads back as the record it was.
    QCOMPARE(CsvText::line({ QString() }), QByteArray("\"\"\r\n"));
    // The text is a, CR LF, two quotes, CR LF. Written bare, the second record would be an empty
    // line and the count would be 1.
    QCOMPARE(CsvText::parse(CsvText::line({ u"a"_s }) + CsvText::line({ QString() })).records.size(), 2);
    // Only the first mark is the file's; a second one belongs to the first field.
    const CsvText::Parsed marked = CsvText::parse(CsvText::bom() + CsvText::line({ QStringLiteral("\uFEFFe") }));
    QCOMPARE(marked.records.at(0).fields, QStringList { QStringLiteral("\uFEFFe") });
}

void TestCsvText::headerStartsWithTheMark()
{
    QCOMPARE(CsvText::bom(), QByteArray("\xEF\xBB\xBF"));
    QCOMPARE(CsvText::header({ u"Crachá"_s, u"Nome"_s }),
        QByteArray("\xEF\xBB\xBF" "Crach\xC3\xA1;Nome\r\n"));
}

void TestCsvText::dateTimeAsBrazilianSpreadsheets()
{
    QCOMPARE(CsvText::dateTime(QDateTime(QDate(2024, 2, 29), QTime(7, 5, 9))), u"29/02/2024 07:05:09"_s);
    QCOMPARE(CsvText::dateTime(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58))), u"31/12/2023 23:59:58"_s);
    // An invalid date-time becomes an empty field, not a text that looks like a date.
    QCOMPARE(CsvText::dateTime(QDateTime()), QString());
}

void TestCsvText::roundTrip_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("plain")
        << QList<QStringList> { { u"Cracha"_s, u"Nome"_s }, { u"0000000000000001"_s, u"Ana"_s } }
        << QList<int> { 1, 2 };
    QTest::newRow("separators and quotes")
        << QList<QStringList> { { u"A"_s, u"B"_s }, { u"x;y"_s, u"\"q\""_s }, { u"\"\""_s, u";"_s } }
        << QList<int> { 1, 2, 3 };
    // A field with line breaks spans lines: the next record starts further down.
    QTest::newRow("line breaks inside")
        << QList<QStringList> { { u"A"_s, u"B"_s }, { u"um\r\ndois\ntrês"_s, u"x"_s }, { u"y"_s, u"z"_s } }
        << QList<int> { 1, 2, 5 };
    QTest::newRow("spaces kept")
        << QList<QStringList> { { u"A"_s }, { u"  Acesso  "_s }, { u" "_s } } << QList<int> { 1, 2, 3 };
    // Three empty fields are written as two bare semicolons, which is enough to tell the record
    // from a blank line.
    QTest::newRow("empty fields")
        << QList<QStringList> { { u"A"_s, u"B"_s, u"C"_s }, { QString(), QString(), QString() }, { u"1"_s, QString(), u"3"_s } }
        << QList<int> { 1, 2, 3 };
    QTest::newRow("accents and Windows-1252")
        << QList<QStringList> { { u"Nome"_s }, { u"Conceição Araújo"_s }, { win1252Letters() } }
        << QList<int> { 1, 2, 3 };
}

void TestCsvText::roundTrip()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<int>, lines);
    // The first row goes through header(), so the bytes begin with the mark. The comparison below
    // therefore also shows that the mark does not end up in the first field.
    QByteArray bytes = CsvText::header(rows.first());
    for (qsizetype i = 1; i < rows.size(); ++i)
        bytes += CsvText::line(rows.at(i));
    const CsvText::Parsed parsed = CsvText::parse(bytes);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(fieldsOf(parsed), rows);
    QCOMPARE(lineNumbers(parsed), lines);
}

void TestCsvText::readsWhatOthersWrite_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<int>>("lines");

    // Most rows below are different spellings of this one table, so they share the expected fields
    // and vary in the line numbers where blank lines come between.
    const QList<QStringList> two { { u"A"_s, u"B"_s }, { u"1"_s, u"São"_s } };
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the A of the header is one.
    QTest::newRow("with mark, CR LF") << QByteArray("\xEF\xBB\xBF" "A;B\r\n1;S\xC3\xA3o\r\n") << two << QList<int> { 1, 2 };
    QTest::newRow("without mark") << QByteArray("A;B\r\n1;S\xC3\xA3o\r\n") << two << QList<int> { 1, 2 };
    QTest::newRow("LF only") << QByteArray("A;B\n1;S\xC3\xA3o\n") << two << QList<int> { 1, 2 };
    QTest::newRow("lone CR") << QByteArray("A;B\r1;S\xC3\xA3o\r") << two << QList<int> { 1, 2 };
    QTest::newRow("no final line end") << QByteArray("A;B\r\n1;S\xC3\xA3o") << two << QList<int> { 1, 2 };
    QTest::newRow("blank lines skipped") << QByteArray("A;B\r\n\r\n\n1;S\xC3\xA3o\r\n\r\n") << two << QList<int> { 1, 4 };
    QTest::newRow("quoted everything") << QByteArray("\"A\";\"B\"\r\n\"1\";\"S\xC3\xA3o\"\r\n") << two << QList<int> { 1, 2 };
    QTest::newRow("LF inside quotes, CR LF between")
        << QByteArray("A;B\r\n\"l1\nl2\";x\r\n2;y\r\n")
        << QList<QStringList> { { u"A"_s, u"B"_s }, { u"l1\nl2"_s, u"x"_s }, { u"2"_s, u"y"_s } }
        << QList<int> { 1, 2, 4 };
    QTest::newRow("separators only") << QByteArray("A;B\r\n;\r\n")
                                     << QList<QStringList> { { u"A"_s, u"B"_s }, { QString(), QString() } }
                                     << QList<int> { 1, 2 };
    // Text without records is no error: the parse succeeds with an empty list.
    QTest::newRow("empty file") << QByteArray() << QList<QStringList> {} << QList<int> {};
    QTest::newRow("only the mark") << QByteArray("\xEF\xBB\xBF") << QList<QStringList> {} << QList<int> {};
}

void TestCsvText::readsWhatOthersWrite()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<int>, lines);
    const CsvText::Parsed parsed = CsvText::parse(bytes);
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(fieldsOf(parsed), rows);
    QCOMPARE(lineNumbers(parsed), lines);
}

void TestCsvText::refusesBrokenText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");

    // The error names the line where the quote was opened, 3, and not the last line, where the
    // text ran out.
    QTest::newRow("unclosed quote")
        << QByteArray("A;B\r\n1;2\r\n\"aberto;3\r\n4;5\r\n")
        << u"Linha 3: as aspas abertas nesta linha não se fecham até o fim do arquivo."_s;
    QTest::newRow("text after closing quote")
        << QByteArray("A;B\r\n\"x\"y;2\r\n")
        << u"Linha 2: há texto logo depois das aspas que fecham um campo; um campo entre aspas termina nas aspas."_s;
    QTest::newRow("quote inside a bare field")
        << QByteArray("A;B\n1;2\n3;4\nab\"c;5\n")
        << u"Linha 4: há aspas no meio de um campo que não começa com aspas; escreva o campo entre aspas, com as aspas de dentro dobradas."_s;
    // What Excel's plain "CSV" gives on a Brazilian Windows: Windows-1252 bytes.
    QTest::newRow("Windows-1252 bytes")
        << QByteArray("A;B\r\n1;Jo\xC3\xA3o\r\n2;Concei\xE7\xE3o\r\n")
        << u"Linha 3: o texto não está em UTF-8; salve a planilha como \"CSV UTF-8\"."_s;
    QTest::newRow("line counted past a quoted break")
        << QByteArray("A\r\n\"um\r\ndois\"x\r\n")
        << u"Linha 3: há texto logo depois das aspas que fecham um campo; um campo entre aspas termina nas aspas."_s;
}

void TestCsvText::refusesBrokenText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    const CsvText::Parsed parsed = CsvText::parse(bytes);
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.error, error);
    // A refusal gives no records at all, not even the sound ones before the broken line, so a
    // caller cannot take in half a file.
    QVERIFY(parsed.records.isEmpty());
}

void TestCsvText::incrementalWriteThroughSaveFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"historico.csv"_s);
    QSaveFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // write() returns the number of bytes taken, or -1 on failure, hence the test for more than
    // zero.
    QVERIFY(file.write(CsvText::header({ u"Data Hora"_s, u"Crachá"_s })) > 0);
    const QDateTime start(QDate(2024, 5, 1), QTime(8, 0));
    constexpr int kRows = 1000;
    for (int i = 0; i < kRows; ++i)
        QVERIFY(file.write(CsvText::line({ CsvText::dateTime(start.addSecs(i)), QString::number(i) })) > 0);
    // QSaveFile writes to a temporary file and puts it under the final name at commit, so the file
    // can be opened by its path only after this succeeds.
    QVERIFY(file.commit());

    QFile back(path);
    QVERIFY(back.open(QIODevice::ReadOnly));
    const CsvText::Parsed parsed = CsvText::parse(back.readAll());
    QVERIFY2(parsed.ok(), qPrintable(parsed.error));
    QCOMPARE(parsed.records.size(), kRows + 1);
    QCOMPARE(parsed.records.at(1).fields, (QStringList { u"01/05/2024 08:00:00"_s, u"0"_s }));
    // The last row has i = 999, and 999 seconds are 16 minutes and 39 seconds after 08:00:00.
    QCOMPARE(parsed.records.last().fields, (QStringList { u"01/05/2024 08:16:39"_s, u"999"_s }));
    QCOMPARE(parsed.records.last().line, kRows + 1);
}

// Runs the tests with a core application and no GUI. The moc file is included after it because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCsvText)
#include "tst_csvtext.moc"
