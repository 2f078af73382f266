/*
 * Pins down how INI files are read, changed, saved and checked for damage, by comparing exact
 * values and exact bytes on disk. Most tests write bytes into a fresh temporary folder, load them
 * into an IniFile and query it; the writing tests save the object and read the raw file back.
 * Sections and keys are matched without regard to case, the first of several equal names wins, and
 * text is Windows-1252 on disk. Failed loads and saves are covered too, including what they leave
 * in memory and in the folder.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace
{

// An unreadable file gives a marker text instead of empty bytes, so a missing file cannot pass for
// an empty one when compared with expected contents.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

// Replaces any earlier contents and succeeds only if every byte was taken. The QFile closes as it
// goes out of scope, which flushes the bytes before a caller loads the file.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

} // namespace

class TestIniFileFormat : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test run, and for a table test that means once per row, so
    // no row sees files left by another.
    void init();

    void readsLikeWindows_data();
    void readsLikeWindows();
    void listsSectionsAndKeys();
    void hasSectionAndKey_data();
    void hasSectionAndKey();
    void longValuesAreCut_data();
    void longValuesAreCut();
    void readsLfOnlyFile();
    void utf8MarkDoesNotHideFirstSection();
    void utf8MarksKeepMeaningOverSave_data();
    void utf8MarksKeepMeaningOverSave();
    void integers_data();
    void integers();
    void flags_data();
    void flags();

    void writesProduceFile_data();
    void writesProduceFile();
    void writeIntegerAndBool();
    void writtenValuesReadBack();
    void windows1252OnDisk();

    void loadMissingFileLeavesEmptyObject();
    void failedSaveLeavesNoFile_data();
    void failedSaveLeavesNoFile();
    void damageIsTheFirstUnsoundLine_data();
    void damageIsTheFirstUnsoundLine();

private:
    // Writes the bytes to in.ini in the current folder and loads them. The file stays there, and a
    // test may load it again by that name.
    IniFile loadBytes(const QByteArray &bytes);
    // Only builds a name inside the temporary folder; nothing is created. It needs the folder that
    // init() sets up.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Owns the folder of the current run. Assigning a new one deletes the old folder with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestIniFileFormat::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

IniFile TestIniFileFormat::loadBytes(const QByteArray &bytes)
{
    IniFile ini;
    const QString file = path(QStringLiteral("in.ini"));
    // qFatal stops the whole program here, because QVERIFY leaves with a plain return and cannot
    // be used in a function that returns a value.
    if (!writeAll(file, bytes))
        qFatal("cannot write the test file");
    if (!ini.load(file))
        qFatal("cannot load the test file");
    return ini;
}

// A hand-written file with everything the reader must cope with.
static const QByteArray kSample = "; written by hand\r\n"
                                  "orphan=before any section\r\n"
                                  "[Configs]\r\n"
                                  "  Nome  =  Valor com espa\xE7o  \r\n"
                                  "quoted=\"  dentro  \"\r\n"
                                  "single='x'\r\n"
                                  "mismatch=\"abc'\r\n"
                                  "onequote=\"\r\n"
                                  "inner=a \"b\" c\r\n"
                                  "semicolon=;not a comment\r\n"
                                  "equals=a=b\r\n"
                                  "noequals line\r\n"
                                  ";commented=1\r\n"
                                  "\tempty=\t\r\n"
                                  "dup=first\r\n"
                                  "DUP=second\r\n"
                                  "nbsp=\xA0x\xA0\r\n"
                                  "\r\n"
                                  "[ Other ]\r\n"
                                  "k=v\r\n"
                                  "[configs]\r\n"
                                  "late=hidden by the first section of the same name\r\n";

void TestIniFileFormat::readsLikeWindows_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // This text must stay the same as the default passed in readsLikeWindows(). A row that expects
    // it says that the entry is not found, as opposed to found and empty.
    const QString def = QStringLiteral("<default>");
    QTest::newRow("trimmed, Windows-1252")
        << "Configs"
        << "Nome" << QString::fromUtf8("Valor com espa\xC3\xA7o");
    QTest::newRow("section and key without case")
        << "CONFIGS"
        << "nOmE" << QString::fromUtf8("Valor com espa\xC3\xA7o");
    // Blanks outside the quotes are trimmed first, then one pair of quotes is taken off, so the
    // blanks inside survive.
    QTest::newRow("double quotes stripped, inside kept") << "configs"
                                                         << "quoted"
                                                         << "  dentro  ";
    QTest::newRow("single quotes stripped") << "configs"
                                            << "single"
                                            << "x";
    QTest::newRow("mismatched quotes kept") << "configs"
                                            << "mismatch"
                                            << "\"abc'";
    // A single quote is both the first and the last character of the value. Stripping needs two
    // separate characters, otherwise this value would be lost.
    QTest::newRow("lone quote kept") << "configs"
                                     << "onequote"
                                     << "\"";
    QTest::newRow("inner quotes kept") << "configs"
                                       << "inner"
                                       << "a \"b\" c";
    QTest::newRow("semicolon inside value") << "configs"
                                            << "semicolon"
                                            << ";not a comment";
    QTest::newRow("split at first equals") << "configs"
                                           << "equals"
                                           << "a=b";
    // The sample has only a tab after the equals sign. It trims to an empty value, and since the
    // key exists the default is not used.
    QTest::newRow("empty value is not the default") << "configs"
                                                    << "empty"
                                                    << "";
    QTest::newRow("first of duplicate keys") << "configs"
                                             << "dup"
                                             << "first";
    // QString::trimmed() would remove the no-break spaces, as Qt counts them as white space.
    // Trimming here has to be limited to ordinary blanks and tabs for this row to hold.
    QTest::newRow("no-break space is not a blank")
        << "configs"
        << "nbsp" << (QChar(0xA0) + QStringLiteral("x") + QChar(0xA0));
    QTest::newRow("section name trimmed") << "other"
                                          << "K"
                                          << "v";
    QTest::newRow("line without equals") << "configs"
                                         << "noequals line" << def;
    QTest::newRow("comment line") << "configs"
                                  << ";commented" << def;
    // Asking for a section with an empty name does not reach the entries that stand before the
    // first header.
    QTest::newRow("key before any section") << ""
                                            << "orphan" << def;
    QTest::newRow("missing key") << "configs"
                                 << "absent" << def;
    QTest::newRow("missing section") << "absent"
                                     << "Nome" << def;
    // The sample has [Configs] and later [configs]. Lookups stop at the first, so an entry that
    // stands only in the second is not found.
    QTest::newRow("second section of same name unseen") << "configs"
                                                        << "late" << def;
}

void TestIniFileFormat::readsLikeWindows()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const IniFile ini = loadBytes(kSample);
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), expected);
}

void TestIniFileFormat::listsSectionsAndKeys()
{
    const IniFile ini = loadBytes(kSample);
    // The repeated section is listed once, with the spelling of its first header, and the blanks
    // inside "[ Other ]" are gone.
    QCOMPARE(ini.sections(), QStringList({ "Configs", "Other" }));
    // Keys come in file order with their own spelling, and dup appears once. The line without an
    // equals sign, the comment and the entry of the second [configs] are left out.
    QCOMPARE(ini.keys(u"CONFIGS"),
        QStringList({ "Nome", "quoted", "single", "mismatch", "onequote", "inner", "semicolon",
            "equals", "empty", "dup", "nbsp" }));
    QCOMPARE(ini.keys(u"other"), QStringList({ "k" }));
    QVERIFY(ini.keys(u"absent").isEmpty());
}

void TestIniFileFormat::hasSectionAndKey_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("sectionPresent");
    QTest::addColumn<bool>("keyPresent");

    QTest::newRow("exact") << "Configs"
                           << "Nome" << true << true;
    QTest::newRow("other case") << "OTHER"
                                << "K" << true << true;
    // hasKey() tells an entry with an empty value from one that is missing, so an empty value
    // counts as present.
    QTest::newRow("empty value counts") << "configs"
                                        << "EMPTY" << true << true;
    QTest::newRow("comment is no key") << "configs"
                                       << ";commented" << true << false;
    QTest::newRow("key of another section") << "Other"
                                            << "Nome" << true << false;
    QTest::newRow("no such section") << "Nothing"
                                     << "k" << false << false;
    QTest::newRow("no unnamed section") << ""
                                        << "orphan" << false << false;
}

void TestIniFileFormat::hasSectionAndKey()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, sectionPresent);
    QFETCH(bool, keyPresent);

    const IniFile ini = loadBytes(kSample);
    QCOMPARE(ini.hasSection(section), sectionPresent);
    QCOMPARE(ini.hasKey(section, key), keyPresent);
}

void TestIniFileFormat::longValuesAreCut_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<int>("expectedLength");

    // The limit is 2047 characters, tried just below, at and just above it.
    QTest::newRow("2046") << 2046 << false << 2046;
    QTest::newRow("2047") << 2047 << false << 2047;
    QTest::newRow("2048") << 2048 << false << 2047;
    QTest::newRow("5000") << 5000 << false << 2047;
    // With its quotes this value takes 2049 characters in the file, yet all 2047 inside are read.
    // The quotes are therefore removed before the cut; the other way round the closing quote would
    // be lost and the opening one kept.
    QTest::newRow("quoted 2047 inside") << 2047 << true << 2047;
    QTest::newRow("quoted 2048 inside") << 2048 << true << 2047;
}

void TestIniFileFormat::longValuesAreCut()
{
    QFETCH(int, length);
    QFETCH(bool, quoted);
    QFETCH(int, expectedLength);

    QByteArray value;
    // A running alphabet shows which end was cut: if characters were dropped from the front, the
    // text would no longer start with a.
    for (int i = 0; i < length; ++i)
        value.append(char('a' + i % 26));
    const QByteArray stored = quoted ? '"' + value + '"' : value;
    const IniFile ini = loadBytes("[S]\r\nlong=" + stored + "\r\n");

    const QString read = ini.readString(u"S", u"long", {});
    QCOMPARE(read.size(), expectedLength);
    QCOMPARE(read, QString::fromLatin1(value.left(expectedLength)));
}

void TestIniFileFormat::readsLfOnlyFile()
{
    // The blank line between the sections neither ends the first one early nor shows up as an
    // entry.
    const IniFile ini = loadBytes("[CONFIGS]\nedTempoGiro=5\nedLinha1=LINHA 1\n\n[ComPort1]\n"
                                  "Port=COM1\nBaudRate=115200");
    QCOMPARE(ini.sections(), QStringList({ "CONFIGS", "ComPort1" }));
    QCOMPARE(ini.readString(u"configs", u"edLinha1", {}), QStringLiteral("LINHA 1"));
    QCOMPARE(ini.readInteger(u"configs", u"edTempoGiro", -1), 5);
    QCOMPARE(ini.readString(u"ComPort1", u"Port", {}), QStringLiteral("COM1"));
    // The last line has no line end at all.
    QCOMPARE(ini.readInteger(u"ComPort1", u"BaudRate", -1), 115200);
}

void TestIniFileFormat::utf8MarkDoesNotHideFirstSection()
{
    const IniFile ini = loadBytes("\xEF\xBB\xBF[CONFIGS]\r\nedSenha=480917\r\n");
    QCOMPARE(ini.sections(), QStringList({ "CONFIGS" }));
    QCOMPARE(ini.readString(u"CONFIGS", u"edSenha", {}), QStringLiteral("480917"));
}

void TestIniFileFormat::utf8MarksKeepMeaningOverSave_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("sections");
    QTest::addColumn<QString>("password"); // CONFIGS/edSenha, "<none>" when not there

    // The literal needs no split when a bracket follows, but keeping mark and body apart lets the
    // rows combine them freely.
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray body("[CONFIGS]\r\nedSenha=480917\r\n");
    const QStringList configs { "CONFIGS" };
    QTest::newRow("one mark") << mark + body << configs << "480917";
    // An editor that does not know the mark adds its own in front of it.
    QTest::newRow("two marks") << mark + mark + body << configs << "480917";
    QTest::newRow("three marks") << mark + mark + mark + body << configs << "480917";
    // Marks alone make an empty file, not a section or an entry.
    QTest::newRow("two marks, nothing else") << mark + mark << QStringList() << "<none>";
    // Only the start of the file is a mark's place; elsewhere its bytes are text.
    QTest::newRow("mark after a blank line")
        << mark + "\r\n" + mark + body << QStringList() << "<none>";
    // The second header is not recognised with mark bytes in front of it, so section A simply goes
    // on. The entry below it then belongs to A and is not found under CONFIGS.
    QTest::newRow("mark inside a section")
        << "[A]\r\n" + mark + body << QStringList({ "A" }) << "<none>";
    // Two of the three bytes are not a mark. They stay as text before the bracket, and the line is
    // no section header.
    QTest::newRow("half a mark") << QByteArray("\xEF\xBB") + body << QStringList() << "<none>";
}

void TestIniFileFormat::utf8MarksKeepMeaningOverSave()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, sections);
    QFETCH(QString, password);

    IniFile loaded = loadBytes(bytes);
    const QString saved = path(QStringLiteral("saved.ini"));
    QVERIFY(loaded.save(saved));
    IniFile reloaded;
    QVERIFY(reloaded.load(saved));

    // The object that was saved and the one loaded from its file must answer alike, so saving may
    // not change what the leading bytes mean. Pointers let the loop visit both without copying
    // them.
    for (const IniFile *each : { &loaded, &reloaded }) {
        QCOMPARE(each->sections(), sections);
        QCOMPARE(each->readString(u"CONFIGS", u"edSenha", QStringLiteral("<none>")), password);
    }
    // What the save wrote is what a second save writes: the file has settled.
    const QString again = path(QStringLiteral("again.ini"));
    QVERIFY(reloaded.save(again));
    QCOMPARE(readAll(again), readAll(saved));
}

void TestIniFileFormat::integers_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("asInteger");
    QTest::addColumn<int>("asIndex");

    // The same -7 is written out in integers() as the default. No row stores that number, so
    // getting it back always means that the text was refused.
    constexpr int def = -7;
    constexpr int max = std::numeric_limits<int>::max();
    constexpr int min = std::numeric_limits<int>::min();
    QTest::newRow("12") << QByteArray("12") << 12 << 12;
    QTest::newRow("-3") << QByteArray("-3") << -3 << -3;
    QTest::newRow("+4") << QByteArray("+4") << 4 << 4;
    // Read as octal, 010 would be 8; both readings give 10.
    QTest::newRow("leading zero is decimal") << QByteArray("010") << 10 << 10;
    // Only the index reading knows hexadecimal: 0x1F is 1 * 16 + 15 = 31, while the plain integer
    // reading refuses it and gives the default.
    QTest::newRow("0x1F") << QByteArray("0x1F") << def << 31;
    QTest::newRow("0X10") << QByteArray("0X10") << def << 16;
    QTest::newRow("0xff lower case") << QByteArray("0xff") << def << 255;
    // The sign stands before the 0x prefix, giving -16.
    QTest::newRow("-0x10") << QByteArray("-0x10") << def << -16;
    QTest::newRow("0x alone") << QByteArray("0x") << def << def;
    QTest::newRow("0xG") << QByteArray("0xG") << def << def;
    QTest::newRow("abc") << QByteArray("abc") << def << def;
    QTest::newRow("empty") << QByteArray("") << def << def;
    QTest::newRow("sign alone") << QByteArray("-") << def << def;
    QTest::newRow("1.5") << QByteArray("1.5") << def << def;
    QTest::newRow("12a") << QByteArray("12a") << def << def;
    QTest::newRow("inner blank") << QByteArray("1 2") << def << def;
    QTest::newRow("blanks around are trimmed") << QByteArray("  7\t") << 7 << 7;
    QTest::newRow("quoted") << QByteArray("\"5\"") << 5 << 5;
    // A number too large for int is refused as a whole; it is neither clamped to the limit nor
    // wrapped round.
    QTest::newRow("99999999999") << QByteArray("99999999999") << def << def;
    QTest::newRow("int max") << QByteArray("2147483647") << max << max;
    QTest::newRow("int max + 1") << QByteArray("2147483648") << def << def;
    QTest::newRow("int min") << QByteArray("-2147483648") << min << min;
    QTest::newRow("int min - 1") << QByteArray("-2147483649") << def << def;
    QTest::newRow("0x7FFFFFFF") << QByteArray("0x7FFFFFFF") << def << max;
    // 0x80000000 is 2147483648, one above the largest int. It gives the default and is not taken
    // as the bit pattern of a negative number.
    QTest::newRow("0x80000000") << QByteArray("0x80000000") << def << def;
    // Leading zeros do not count towards overflow: the value decides, not the number of digits.
    QTest::newRow("many digits") << QByteArray("000000000000000000001") << 1 << 1;
}

void TestIniFileFormat::integers()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, asInteger);
    QFETCH(int, asIndex);

    const IniFile ini = loadBytes("[S]\r\nv=" + stored + "\r\n");
    QCOMPARE(ini.readInteger(u"S", u"v", -7), asInteger);
    QCOMPARE(ini.readIndex(u"s", u"V", -7), asIndex);

    // readString() has already removed outer blanks and quotes, so the parser gets the bare text.
    // It must then agree with both reading methods; its second argument switches hexadecimal on.
    const QString text = ini.readString(u"S", u"v", {});
    QCOMPARE(IniFile::parseInteger(text, false).value_or(-7), asInteger);
    QCOMPARE(IniFile::parseInteger(text, true).value_or(-7), asIndex);
}

void TestIniFileFormat::flags_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: no such key
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1") << QByteArray("v=1") << false << true;
    QTest::newRow("0") << QByteArray("v=0") << true << false;
    QTest::newRow("any non-zero") << QByteArray("v=2") << false << true;
    QTest::newRow("negative") << QByteArray("v=-1") << false << true;
    // Text that is no number gives the default, so this row and the next store the same text and
    // expect opposite results.
    QTest::newRow("text, default set") << QByteArray("v=abc") << true << true;
    QTest::newRow("text, default clear") << QByteArray("v=abc") << false << false;
    QTest::newRow("empty, default set") << QByteArray("v=") << true << true;
    // Flags follow the decimal reading: 0x1 is no number there, so the default false comes back.
    QTest::newRow("hex is not a flag") << QByteArray("v=0x1") << false << false;
    QTest::newRow("true is not a flag") << QByteArray("v=true") << false << false;
    QTest::newRow("missing, default set") << QByteArray() << true << true;
    QTest::newRow("missing, default clear") << QByteArray() << false << false;
}

void TestIniFileFormat::flags()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, def);
    QFETCH(bool, expected);

    // For the rows without a key this leaves section S present and empty, so the default comes
    // from the missing key and not from a missing section.
    const IniFile ini = loadBytes("[S]\r\n" + stored + "\r\n");
    QCOMPARE(ini.readBool(u"S", u"v", def), expected);
}

void TestIniFileFormat::writesProduceFile_data()
{
    QTest::addColumn<QByteArray>("initial"); // empty: no file before
    // Each write is "section|key|value".
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QByteArray>("expected");

    // Z|C and z|d are written after section A exists, but both go to the end of the first section,
    // because z matches Z.
    QTest::newRow("new file keeps write order")
        << QByteArray() << QStringList { "Z|b|1", "Z|a|2", "A|x|5", "Z|C|3", "z|d|4" }
        << QByteArray("[Z]\r\nb=1\r\na=2\r\nC=3\r\nd=4\r\n[A]\r\nx=5\r\n");
    // The key keeps the spelling of the file, not that of the call, and the blanks around the
    // equals sign go. Other lines are not touched.
    QTest::newRow("replacing keeps place and spelling")
        << QByteArray("[S]\r\nfirst=1\r\nSecond = 2\r\nthird=3\r\n") << QStringList { "s|SECOND|x" }
        << QByteArray("[S]\r\nfirst=1\r\nSecond=x\r\nthird=3\r\n");
    // The new key goes straight after a=1, above the blank line and the comment. Added at the very
    // end of the section it would stand below the comment about T.
    QTest::newRow("new key after last entry, comments stay")
        << QByteArray("; top\r\n[S]\r\na=1\r\n\r\n; about T\r\n[T]\r\nk=v\r\n")
        << QStringList { "S|new|n", "T|k2|w", "U|u|1" }
        << QByteArray("; top\r\n[S]\r\na=1\r\nnew=n\r\n\r\n; about T\r\n[T]\r\nk=v\r\nk2=w\r\n"
                      "[U]\r\nu=1\r\n");
    // A section without entries takes the new key right below its header, not after the section
    // that follows.
    QTest::newRow("new key in empty section")
        << QByteArray("[E]\r\n[F]\r\nf=1\r\n") << QStringList { "e|k|v" }
        << QByteArray("[E]\r\nk=v\r\n[F]\r\nf=1\r\n");
    QTest::newRow("duplicate key: the first is replaced")
        << QByteArray("[S]\r\ndup=1\r\nDUP=2\r\n") << QStringList { "S|Dup|3" }
        << QByteArray("[S]\r\ndup=3\r\nDUP=2\r\n");
    // Nothing is quoted or escaped on writing. Blanks and quotes reach the file as given, although
    // a later read strips them from the value.
    QTest::newRow("values written raw")
        << QByteArray() << QStringList { "S|q|\"quoted\"", "S|b|  padded ", "S|e|", "S|s|a;b=c" }
        << QByteArray("[S]\r\nq=\"quoted\"\r\nb=  padded \r\ne=\r\ns=a;b=c\r\n");
    // CR and LF each become one blank, hence the two blanks in the result. Left as they were,
    // "two" would become a line of its own.
    QTest::newRow("line break in value cannot split the entry")
        << QByteArray() << QStringList { "S|k|one\r\ntwo" } << QByteArray("[S]\r\nk=one  two\r\n");
    // Lines that were not written to also get CR LF, and the new entry goes before the comment
    // because it follows the last entry.
    QTest::newRow("LF-only file saved with CRLF")
        << QByteArray("orphan=1\n[S]\na=1\n;c\n") << QStringList { "S|b|2" }
        << QByteArray("orphan=1\r\n[S]\r\na=1\r\nb=2\r\n;c\r\n");
    // Without a write, the blanks around entries and the odd line are saved as they were read.
    QTest::newRow("untouched file unchanged")
        << QByteArray("; c\r\n[S]\r\n  a = 1 \r\nodd line\r\n") << QStringList {}
        << QByteArray("; c\r\n[S]\r\n  a = 1 \r\nodd line\r\n");
}

void TestIniFileFormat::writesProduceFile()
{
    QFETCH(QByteArray, initial);
    QFETCH(QStringList, writes);
    QFETCH(QByteArray, expected);

    const QString file = path(QStringLiteral("Config.ini"));
    IniFile ini;
    // An empty table cell means there is no file: the object is then used without a load, and
    // save() has to create the file.
    if (!initial.isEmpty()) {
        QVERIFY(writeAll(file, initial));
        QVERIFY(ini.load(file));
    }
    for (const QString &write : writes) {
        // Empty parts are kept, so "S|e|" still gives three with an empty value. The bar itself
        // cannot appear in a section, key or value of the table.
        const QStringList parts = write.split(u'|');
        QCOMPARE(parts.size(), 3);
        ini.writeString(parts[0], parts[1], parts[2]);
    }
    QVERIFY2(ini.save(file), qPrintable(ini.errorString()));
    QCOMPARE(readAll(file), expected);
}

void TestIniFileFormat::writeIntegerAndBool()
{
    IniFile ini;
    // Integers are stored in decimal with their sign, flags as 1 or 0, which is the form that
    // readInteger() and readBool() take back.
    ini.writeInteger(u"CONFIGS", u"cbTipoTeminal", -1);
    ini.writeBool(u"CONFIGS", u"ckTeclado", true);
    ini.writeBool(u"CONFIGS", u"ckProx", false);
    ini.writeInteger(u"CONFIGS", u"edRevGrau", 99);
    const QString file = path(QStringLiteral("Config.ini"));
    QVERIFY(ini.save(file));
    QCOMPARE(readAll(file),
        QByteArray("[CONFIGS]\r\ncbTipoTeminal=-1\r\nckTeclado=1\r\nckProx=0\r\n"
                   "edRevGrau=99\r\n"));
}

void TestIniFileFormat::writtenValuesReadBack()
{
    // What a write leaves in memory reads the same as what a reload of the saved file gives.
    IniFile ini;
    ini.writeString(u"S", u"padded", QStringLiteral("  x  "));
    ini.writeString(u"S", u"quoted", QStringLiteral("'q'"));
    ini.writeInteger(u"S", u"n", 42);
    const QString file = path(QStringLiteral("Config.ini"));
    QVERIFY(ini.save(file));
    IniFile reloaded;
    QVERIFY(reloaded.load(file));
    // The first object was never reloaded, so its blanks and quotes must be stripped when reading
    // from memory as well. Otherwise a value would change its meaning after a restart.
    for (const IniFile *each : { &ini, &reloaded }) {
        QCOMPARE(each->readString(u"s", u"PADDED", {}), QStringLiteral("x"));
        QCOMPARE(each->readString(u"s", u"quoted", {}), QStringLiteral("q"));
        QCOMPARE(each->readInteger(u"s", u"n", 0), 42);
        QCOMPARE(each->keys(u"S"), QStringList({ "padded", "quoted", "n" }));
    }
}

void TestIniFileFormat::windows1252OnDisk()
{
    // The text ends with the euro sign and a Chinese character. Windows-1252 has the first, as
    // byte 0x80, but not the second.
    const QString text = QString::fromUtf8("Configura\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xE4\xB8\xAD");
    IniFile ini;
    ini.writeString(u"S", QString::fromUtf8("Cha\xC3\xA7"), text);
    const QString file = path(QStringLiteral("Config.ini"));
    QVERIFY(ini.save(file));
    // A character that Windows-1252 lacks is written as a question mark and the save still
    // succeeds. The loss is permanent, as the reload below shows.
    QCOMPARE(readAll(file), QByteArray("[S]\r\nCha\xE7=Configura\xE7\xE3o \x80 ?\r\n"));

    IniFile reloaded;
    QVERIFY(reloaded.load(file));
    // The key was written with a small ç and is asked for with a capital Ç, so matching without
    // case must go beyond the ASCII letters.
    QCOMPARE(reloaded.readString(u"s", QString::fromUtf8("CHA\xC3\x87"), {}),
        QString::fromUtf8("Configura\xC3\xA7\xC3\xA3o \xE2\x82\xAC ?"));
}

void TestIniFileFormat::loadMissingFileLeavesEmptyObject()
{
    // Starts from an object that holds data, to show that a failed load empties it and does not
    // leave the old entries readable.
    IniFile ini = loadBytes("[S]\r\nk=v\r\n");
    QVERIFY(ini.hasKey(u"S", u"k"));

    const QString missing = path(QStringLiteral("missing.ini"));
    QVERIFY(!ini.load(missing));
    QVERIFY(ini.errorString().contains(QStringLiteral("missing.ini")));
    QVERIFY(ini.sections().isEmpty());
    QVERIFY(!ini.hasSection(u"S"));
    QCOMPARE(ini.readString(u"S", u"k", QStringLiteral("def")), QStringLiteral("def"));

    // A successful load clears the error.
    QVERIFY(ini.load(path(QStringLiteral("in.ini"))));
    QVERIFY(ini.errorString().isEmpty());
}

void TestIniFileFormat::failedSaveLeavesNoFile_data()
{
    QTest::addColumn<QString>("folder"); // relative to the temporary folder
    // Names the preparation that the test makes before saving; "none" matches no branch there, so
    // the folder simply stays missing.
    QTest::addColumn<QString>("setup");

    QTest::newRow("read-only folder") << "locked"
                                      << "readonly";
    // save() does not create missing folders: it fails and leaves the path absent.
    QTest::newRow("folder does not exist") << "absent"
                                           << "none";
    QTest::newRow("parent is a file") << "plain"
                                      << "file";
    QTest::newRow("target is a folder") << "holder"
                                        << "targetfolder";
}

void TestIniFileFormat::failedSaveLeavesNoFile()
{
    QFETCH(QString, folder);
    QFETCH(QString, setup);

    const QString folderPath = path(folder);
    const QString target = folderPath + QStringLiteral("/Config.ini");
    if (setup == u"readonly") {
        QVERIFY(QDir().mkpath(folderPath));
        // Without write permission no new file can be created in the folder, while reading and
        // entering it still work for the checks below.
        QVERIFY(QFile::setPermissions(folderPath, QFile::ReadOwner | QFile::ExeOwner));
        // Permissions do not hold back every user or system, so a trial file finds out whether the
        // lock works. If it can be created, the save could succeed too and the row would prove
        // nothing.
        QFile probe(folderPath + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            // QSKIP returns from the test at once, so the permissions have to be restored before
            // it.
            QFile::setPermissions(
                folderPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user can write into read-only folders");
        }
    } else if (setup == u"file") {
        QVERIFY(writeAll(folderPath, "not a folder"));
    } else if (setup == u"targetfolder") {
        // mkpath makes a folder named Config.ini, which also creates the parent folder on the way.
        QVERIFY(QDir().mkpath(target));
    }

    IniFile ini;
    ini.writeString(u"CONFIGS", u"edSenha", QStringLiteral("480917"));
    QVERIFY(!ini.save(target));
    QVERIFY(!ini.errorString().isEmpty());
    // The message has to name the file, so that a user can tell which one was not saved.
    QVERIFY2(
        ini.errorString().contains(QStringLiteral("Config.ini")), qPrintable(ini.errorString()));

    if (setup == u"targetfolder") {
        // The folder in the way must survive the failed save; it may not be replaced or removed.
        QVERIFY(QFileInfo(target).isDir());
        // No temporary file left behind beside it either.
        QCOMPARE(QDir(folderPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({ "Config.ini" }));
    } else {
        QVERIFY(!QFileInfo::exists(target));
        // In the rows with a missing folder or a plain file as parent there is no folder to list.
        // Hidden entries are included because a leftover temporary file could be one.
        if (QFileInfo(folderPath).isDir())
            QVERIFY(
                QDir(folderPath).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // Write permission is put back before the temporary folder is cleared away.
    if (setup == u"readonly")
        QFile::setPermissions(folderPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}


void TestIniFileFormat::damageIsTheFirstUnsoundLine_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Lines are counted from 1, which leaves 0 free to mean that no damage is expected.
    QTest::addColumn<int>("line"); // 0: sound
    QTest::addColumn<QString>("what");

    QTest::newRow("empty") << QByteArray() << 0 << QString();
    QTest::newRow("what the console writes")
        << QByteArray("[CONFIGS]\r\nedLinha1=LINHA 1\r\n[ComPort1]\r\nPorta=COM1\r\n") << 0 << QString();
    // Bytes above ASCII are sound when Windows-1252 defines them, such as 0x80 for the euro and
    // 0xA0 for the no-break space.
    QTest::newRow("Windows-1252 letters, the euro and no-break spaces")
        << QByteArray("[S]\r\nk=Configura\xE7\xE3o \x80\xA0\r\n") << 0 << QString();
    QTest::newRow("tabs and blank lines") << QByteArray("\t[S]\t\n\n\tk\t=\tv\n") << 0 << QString();
    // A line that starts with # passes as a comment here, like one with a semicolon.
    QTest::newRow("comments of both kinds") << QByteArray("; a\r\n# b\r\n[S]\r\n") << 0 << QString();
    QTest::newRow("marks in front count as no line") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF[S]\r\nk\r\n") << 2
                                                     << "a linha não é uma seção, um comentário nem uma chave=valor";
    // The length is given because QByteArray would otherwise stop at the NUL: four bytes for the
    // header line, then k, the equals sign, the NUL and the line feed make 8.
    QTest::newRow("a NUL") << QByteArray("[S]\nk=\0\n", 8) << 2 << "caractere nulo";
    QTest::newRow("the first of several") << QByteArray("[S]\nk=\x1B\n\0\n", 10) << 2 << "caractere de controle 0x1B";
    QTest::newRow("delete") << QByteArray("[S]\r\nk=\x7F\r\n") << 2 << "caractere de controle 0x7F";
    // Windows-1252 assigns no character to these five bytes.
    for (const char byte : { '\x81', '\x8D', '\x8F', '\x90', '\x9D' }) {
        // Where char is signed, '\x81' is -127. The cast makes it 129, which prints as 81 in
        // hexadecimal.
        const QString hex = QString::number(uchar(byte), 16).toUpper();
        QTest::addRow("undefined byte 0x%s", qPrintable(hex))
            << (QByteArray("[S]\r\nk=") + byte + "\r\n") << 2
            << QStringLiteral("byte 0x%1, que não é um caractere do Windows-1252").arg(hex);
    }
    QTest::newRow("a carriage return inside a line") << QByteArray("[S]\rk=v\r\n") << 1
                                                     << "caractere de controle 0x0D";
    QTest::newRow("a section not closed") << QByteArray("[S\r\n") << 1 << "seção sem \"]\"";
    QTest::newRow("a key without a name") << QByteArray("[S]\r\n=v\r\n") << 2
                                          << "a linha não é uma seção, um comentário nem uma chave=valor";
    QTest::newRow("the hand-written sample's line without =") << kSample << 12
                                                            << "a linha não é uma seção, um comentário nem uma chave=valor";
}

void TestIniFileFormat::damageIsTheFirstUnsoundLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, what);
    IniFile ini = loadBytes(bytes);
    if (line == 0) {
        QVERIFY(!ini.damage());
    } else {
        // Checked before the members are read: a failed QVERIFY returns, so damage() is not
        // followed when it holds nothing.
        QVERIFY(ini.damage());
        QCOMPARE(ini.damage()->line, line);
        QCOMPARE(ini.damage()->what, what);
    }
    // The file reads all the same, and a load of a sound file forgets the damage.
    writeAll(path(QStringLiteral("sound.ini")), "[S]\r\nk=v\r\n");
    QVERIFY(ini.load(path(QStringLiteral("sound.ini"))));
    QVERIFY(!ini.damage());
}

// Runs the tests without creating an application object, so the code under test has to work
// without one.
QTEST_APPLESS_MAIN(TestIniFileFormat)
#include "tst_inifileformat.moc"
