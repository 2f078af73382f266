/*
 * Checks how tables are saved as DATAPACKET XML and loaded again: the exact bytes, the values, and
 * the message when a file is refused. Some tests go through Table and ConsoleTables with real
 * files; others hand bytes built by packet() straight to DataPacketReader and compare the rows as
 * values. What the reader accepts is also passed to DataPacketWriter and read once more, and the
 * rows must be the same. The field list of everyKind() ties these helpers together, so the list,
 * the packet header and the indexes used in the tests have to agree. Large data may be handled in
 * two halves, which must give what a single pass gives.
 */
#include "store/ConsoleTables.h"
#include "store/DataPacketReader.h"
#include "store/DataPacketWriter.h"
#include "store/Table.h"

#include "ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <limits>

using namespace Qt::StringLiterals;

namespace
{

// ZPT_TEST_DATA_DIR must be defined by the build as a string literal, because it is joined to
// "/store/" at compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(ZPT_TEST_DATA_DIR "/store/") + name;
}

// An unreadable file gives empty bytes, the same as an empty file, so callers check separately
// that a save succeeded.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Every kind of field, and a narrow text to see the width.
QList<FieldDef> everyKind()
{
    // Tests pick values by position: Nome is 0, Numero 1, DataHora 3 and Curto 5. Moving an entry
    // breaks them, and a new stored field must also go into the header in packet(). The last entry
    // is calculated and stays out of that header.
    return { { u"Nome"_s, FieldKind::Text, 60, {}, false },
        { u"Numero"_s, FieldKind::Integer, 0, {}, false },
        { u"Hora"_s, FieldKind::Time, 0, {}, false },
        { u"DataHora"_s, FieldKind::DateTime, 0, {}, false },
        { u"Bloco"_s, FieldKind::Blob, 0, u"Text"_s, false },
        { u"Curto"_s, FieldKind::Text, 3, {}, false },
        { u"Calculado"_s, FieldKind::Text, 10, {}, true } };
}

// A packet of the fields of everyKind() with one row per entry of rows (its attributes).
QByteArray packet(const QList<QByteArray> &rows)
{
    // The attributes of a row are pasted in unescaped, so a test can pass broken text on purpose;
    // the header itself is well formed and lies on a single line.
    QByteArray bytes = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
                       "<METADATA><FIELDS><FIELD attrname=\"Nome\" fieldtype=\"string\" WIDTH=\"60\"/>"
                       "<FIELD attrname=\"Numero\" fieldtype=\"i4\"/><FIELD attrname=\"Hora\" fieldtype=\"time\"/>"
                       "<FIELD attrname=\"DataHora\" fieldtype=\"dateTime\"/>"
                       "<FIELD attrname=\"Bloco\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"
                       "<FIELD attrname=\"Curto\" fieldtype=\"string\" WIDTH=\"3\"/></FIELDS><PARAMS/>"
                       "</METADATA><ROWDATA>";
    for (const QByteArray &row : rows)
        bytes += "<ROW " + row + "/>";
    return bytes + "</ROWDATA></DATAPACKET>";
}

// The rows a reader took, as values.
QList<QVariantList> valuesOf(const DataPacketReader &reader)
{
    // The rows are unpacked with the list that the reader was built with, so this helper fits just
    // readers made with everyKind().
    QList<QVariantList> rows;
    for (const PackedRow &row : reader.rows())
        rows.append(row.values(everyKind()));
    return rows;
}

// Reads the bytes and, when they are accepted, writes the rows read and reads those again:
// the same rows must come back. *accepted tells whether the first read took the bytes.
void checkWrittenBack(const QByteArray &bytes, bool *accepted, QList<QVariantList> *rows = nullptr)
{
    DataPacketReader first(everyKind());
    *accepted = first.parse(bytes);
    // A refusal is no failure here: the caller compares *accepted with what it expects, and *rows
    // is left as it was.
    if (!*accepted)
        return;
    DataPacketWriter writer(everyKind());
    for (const PackedRow &row : first.rows())
        writer.addRow(row);
    const QByteArray written = writer.toBytes();
    DataPacketReader second(everyKind());
    // A failing check returns from this helper alone, which is why callers ask
    // QTest::currentTestFailed() afterwards. The bytes are printed percent-encoded because they
    // may hold control characters.
    QVERIFY2(second.parse(written),
        qPrintable(second.errorString() + u" reading back "_s + QString::fromLatin1(written.toPercentEncoding(" <>=/\"?!:"))));
    const QList<QVariantList> before = valuesOf(first);
    const QList<QVariantList> after = valuesOf(second);
    // The number of rows is compared first, since the loop indexes the second reading by the rows
    // of the first.
    QCOMPARE(after.size(), before.size());
    for (qsizetype row = 0; row < before.size(); ++row) {
        for (qsizetype field = 0; field < before.at(row).size(); ++field)
            QCOMPARE(after.at(row).at(field), before.at(row).at(field));
    }
    if (rows)
        *rows = before;
}

// Rows named by number, each on a line of its own, so that a message's line tells the row.
QList<QByteArray> numberedRows(int from, int to)
{
    // Both ends are included, so numberedRows(1, 40) gives 40 rows and the one at list index 34
    // has number 35.
    QList<QByteArray> rows;
    for (int i = from; i <= to; ++i)
        rows.append("Nome=\"linha " + QByteArray::number(i) + "\" Numero=\"" + QByteArray::number(i) + '"');
    return rows;
}

QByteArray linedPacket(const QList<QByteArray> &rows)
{
    QByteArray bytes = packet({});
    const qsizetype rowsEnd = bytes.indexOf("</ROWDATA>");
    QByteArray body;
    for (const QByteArray &row : rows)
        body += "\n<ROW " + row + "/>";
    return bytes.insert(rowsEnd, body + '\n');
}

// Lists one field in the table's current order and through its filter. It moves the cursor to the
// end, so callers position the table again before reading single values.
QStringList column(Table &table, const QString &field)
{
    QStringList values;
    for (table.first(); !table.eof(); table.next())
        values.append(table.text(field));
    return values;
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner, and init() before each of those
// runs.
class TestDataPacketFormat : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void roundTripKeepsEveryKindAndEscape();
    void listaIsWrittenExactly();
    void sinaleiroIsWrittenExactly();
    void valueForms_data();
    void valueForms();
    void calculatedFieldsAreNeverWritten();
    void changeLogKeepsOnlyCurrentRows();
    void digitLeadingFieldNamesLoad();
    void fieldNamesMatchWithoutCase();
    void damagedFileFails_data();
    void damagedFileFails();
    void textsAreTakenAsTheTableHoldsThem_data();
    void rowAttributesInAnyFormGiveTheSameRow_data();
    void rowAttributesInAnyFormGiveTheSameRow();
    void textsAreTakenAsTheTableHoldsThem();
    void cutPacketsFailWithTheirPlace_data();
    void cutPacketsFailWithTheirPlace();
    void fieldsDeclaredOfAnotherTypeFail_data();
    void fieldsDeclaredOfAnotherTypeFail();
    void textsAreWrittenEscapedInWindows1252_data();
    void textsAreWrittenEscapedInWindows1252();
    void theFileHoldsTheWrittenBytes();
    void savingIntoMissingFolderFailsAndLeavesNothing();
    void savingReplacesTheWholeFile();
    void acceptedPacketsWriteBackToTheSameRows_data();
    void acceptedPacketsWriteBackToTheSameRows();
    void randomValuesWriteBackToTheSameRows();
    void skippedHourWritesBackToTheSameRows();
    void savingInAReadOnlyFolderWritesTheFileInPlace();
    void halvesReadAsOneScan_data();
    void halvesReadAsOneScan();
    void largeListSavesAndLoadsInHalves();

private:
    // Assigning a new folder destroys the previous one together with the files left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDataPacketFormat::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Without a folder the file tests could not tell a failed save from a missing place, so they
    // do not start.
    QVERIFY(m_dir->isValid());
}

void TestDataPacketFormat::roundTripKeepsEveryKindAndEscape()
{
    // Holds the characters that need escaping, both line break characters, a tab and a backslash,
    // plus € and Œ, which exist in Windows-1252 but not in Latin-1.
    const QString awkward = u"<a> & 'b' \"c\"\r\nd\te\\f ção € Œ"_s;
    QByteArray block;
    // All 256 byte values, the zero byte included, so a block handled as text anywhere on the way
    // would be damaged.
    for (int byte = 0; byte < 256; ++byte)
        block.append(char(byte));
    // Midnight is written as a date alone, while the other moment needs its time and milliseconds;
    // together they cover both forms.
    const QDateTime midnight(QDate(2024, 2, 29), QTime(0, 0));
    const QDateTime afternoon(QDate(2023, 12, 31), QTime(13, 45, 7, 250));

    Table table(u"t"_s, everyKind());
    table.createEmpty();
    QVERIFY(table.append());
    QVERIFY(table.setValue(u"Nome"_s, awkward));
    QVERIFY(table.setValue(u"Numero"_s, std::numeric_limits<int>::min()));
    QVERIFY(table.setValue(u"Hora"_s, QTime(8, 30, 5)));
    QVERIFY(table.setValue(u"DataHora"_s, midnight));
    QVERIFY(table.setValue(u"Bloco"_s, block));
    // Curto is three characters wide: the longer text is accepted, cut to ABC, and must be saved
    // that way.
    QVERIFY(table.setValue(u"Curto"_s, u"ABCDEF"_s));
    QVERIFY(table.post());
    QVERIFY(table.append());
    QVERIFY(table.setValue(u"Numero"_s, std::numeric_limits<int>::max()));
    QVERIFY(table.setValue(u"Hora"_s, QTime(23, 59, 59, 999)));
    QVERIFY(table.setValue(u"DataHora"_s, afternoon));
    QVERIFY(table.post());
    QVERIFY(table.append()); // every field empty
    QVERIFY(table.setValue(u"Numero"_s, QVariant()));
    QVERIFY(table.post());

    const QString path = m_dir->filePath(u"t.xml"_s);
    QString error;
    QVERIFY2(table.saveToFile(path, &error), qPrintable(error));

    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.contains(
        "Nome=\"&lt;a&gt; &amp; &apos;b&apos; &quot;c&quot;&#013;&#010;d&#009;e&#092;f "
        "\xE7\xE3o \x80 \x8C\""));
    // These two bytes are ç in UTF-8; in Windows-1252 it is the single byte E7 looked for above.
    QVERIFY2(!bytes.contains("\xC3\xA7"), "text must be Windows-1252, not UTF-8");
    QVERIFY(bytes.contains("Numero=\"-2147483648\""));
    // The milliseconds follow the seconds as three digits without a separator, so 5 seconds and 0
    // milliseconds read 05000.
    QVERIFY(bytes.contains("Hora=\"08:30:05000\""));
    QVERIFY(bytes.contains("DataHora=\"20240229\""));
    QVERIFY(bytes.contains("Bloco=\"" + block.toBase64() + "\""));
    QVERIFY(bytes.contains("Curto=\"ABC\""));
    // Attributes follow the order of the fields, and a field without a value is left out, so
    // nothing stands between Hora and DataHora.
    QVERIFY(bytes.contains("Hora=\"23:59:59999\" DataHora=\"20231231T13:45:07250\""));
    QVERIFY(bytes.contains("<ROW/>"));
    QVERIFY(bytes.contains("<FIELD attrname=\"Bloco\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>"));

    Table loaded(u"t"_s, everyKind());
    QVERIFY2(loaded.loadFromFile(path, &error), qPrintable(error));
    QVERIFY(loaded.isOpen());
    QCOMPARE(loaded.recordCount(), 3);
    loaded.first();
    QCOMPARE(loaded.value(u"Nome"_s).toString(), awkward);
    QCOMPARE(loaded.integer(u"Numero"_s), std::numeric_limits<int>::min());
    QCOMPARE(loaded.value(u"Hora"_s).toTime(), QTime(8, 30, 5));
    QCOMPARE(loaded.dateTime(u"DataHora"_s), midnight);
    QCOMPARE(loaded.value(u"Bloco"_s).toByteArray(), block);
    QCOMPARE(loaded.text(u"Curto"_s), u"ABC"_s);
    loaded.next();
    QVERIFY(loaded.isNull(u"Nome"_s));
    QCOMPARE(loaded.integer(u"Numero"_s), std::numeric_limits<int>::max());
    QCOMPARE(loaded.value(u"Hora"_s).toTime(), QTime(23, 59, 59, 999));
    QCOMPARE(loaded.dateTime(u"DataHora"_s), afternoon);
    loaded.next();
    // The third row was written as an empty tag; each of its fields must come back null, the
    // calculated one included.
    for (const FieldDef &field : everyKind())
        QVERIFY2(loaded.isNull(field.name), qPrintable(field.name));

    // Saving what was loaded gives the same bytes again.
    const QString again = m_dir->filePath(u"again.xml"_s);
    QVERIFY(loaded.saveToFile(again));
    // Loading and saving must settle at once: the same bytes, not merely equal values.
    QCOMPARE(readAll(again), bytes);
}

void TestDataPacketFormat::listaIsWrittenExactly()
{
    ConsoleTables tables;
    Table &lista = tables.lista();
    lista.createEmpty();
    // Inserted out of order: the file follows the table's order.
    QVERIFY(lista.insert());
    lista.setValue(u"Cracha"_s, u"0000000000000002"_s);
    lista.setValue(u"Nome"_s, u"Zé"_s);
    lista.setValue(u"Estado"_s, u"Bloqueado"_s);
    lista.setValue(u"Linha1"_s, u"  Bem-vindo   "_s);
    QVERIFY(lista.post());
    QVERIFY(lista.insert());
    lista.setValue(u"Cracha"_s, u"0000000000000001"_s);
    // One name with each kind of escape next to accented letters and a euro sign, to be compared
    // byte by byte.
    lista.setValue(u"Nome"_s, u"A<B>C&D'E\"F\rG\nH\tI\\J ção €"_s);
    lista.setValue(u"Estado"_s, u"Liberado"_s);
    lista.setValue(u"Linha2"_s, QString());
    lista.setValue(u"Retem"_s, u"SIM"_s);
    QVERIFY(lista.post());

    const QString path = m_dir->filePath(u"Lista.xml"_s);
    QVERIFY(lista.saveToFile(path));
    // The whole file is compared, so the header, the order of rows and attributes, and each escape
    // count, not just the values.
    QCOMPARE(readAll(path), readAll(fixture(u"expected_lista.xml"_s)));
}

void TestDataPacketFormat::sinaleiroIsWrittenExactly()
{
    ConsoleTables tables;
    Table &sinaleiros = tables.sinaleiros();
    QVERIFY(sinaleiros.loadFromFile(fixture(u"expected_sinaleiro.xml"_s)));
    QCOMPARE(sinaleiros.recordCount(), 3);
    sinaleiros.last();
    // Midnight is a valid time and must not be mistaken for a missing one, just as the duration of
    // -1 below is a value; DiaSemana is the field that is really null.
    QCOMPARE(sinaleiros.value(u"Hora"_s).toTime(), QTime(0, 0));
    QCOMPARE(sinaleiros.integer(u"Duracao"_s), -1);
    QVERIFY(sinaleiros.isNull(u"DiaSemana"_s));

    const QString path = m_dir->filePath(u"Sinaleiro.xml"_s);
    QVERIFY(sinaleiros.saveToFile(path));
    // The file loaded at the start is also the expected result, so saving may not change a single
    // byte of it.
    QCOMPARE(readAll(path), readAll(fixture(u"expected_sinaleiro.xml"_s)));
}

// Each pair is used in both directions: the value must be written as this text, and the text must
// be read back as this value.
void TestDataPacketFormat::valueForms_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("written");

    QTest::newRow("time with seconds") << QVariant(QTime(8, 30, 5)) << u"08:30:05000"_s;
    QTest::newRow("time at midnight") << QVariant(QTime(0, 0)) << u"00:00:00000"_s;
    QTest::newRow("time with milliseconds") << QVariant(QTime(23, 59, 59, 999)) << u"23:59:59999"_s;
    // One millisecond is padded to 001; without the zeros the digits after the seconds would be
    // ambiguous.
    QTest::newRow("time, one millisecond") << QVariant(QTime(7, 5, 0, 1)) << u"07:05:00001"_s;
    QTest::newRow("date at midnight")
        << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0))) << u"20240229"_s;
    // A single millisecond after midnight is enough to bring the whole time part back, beside the
    // row above that has none.
    QTest::newRow("date one millisecond past midnight")
        << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0, 1))) << u"20240229T00:00:00001"_s;
    QTest::newRow("date and time")
        << QVariant(QDateTime(QDate(1999, 1, 9), QTime(13, 4, 59))) << u"19990109T13:04:59000"_s;
}

void TestDataPacketFormat::valueForms()
{
    QFETCH(QVariant, value);
    QFETCH(QString, written);

    // The type of the value picks the pair of functions. Comparing with a filled optional checks
    // at once that parsing succeeded and what it gave.
    if (value.typeId() == QMetaType::QTime) {
        QCOMPARE(DataPacketWriter::formatTime(value.toTime()), written);
        QCOMPARE(DataPacketReader::parseTime(written), std::optional<QTime>(value.toTime()));
    } else {
        QCOMPARE(DataPacketWriter::formatDateTime(value.toDateTime()), written);
        QCOMPARE(
            DataPacketReader::parseDateTime(written), std::optional<QDateTime>(value.toDateTime()));
    }
}

void TestDataPacketFormat::calculatedFieldsAreNeverWritten()
{
    ConsoleTables tables;
    Table &historico = tables.historico();
    historico.createEmpty();
    // The hook supplies the text shown for the calculated field, whatever the row holds.
    historico.setGetTextHook(u"funcionario"_s, [](int, const QVariant &) { return u"Maria"_s; });
    QVERIFY(historico.append());
    historico.setValue(u"DataHora"_s, QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    historico.setValue(u"Cracha"_s, u"0000000000000007"_s);
    // A calculated field refuses a value set from outside, so its text below still comes from the
    // hook.
    QVERIFY(!historico.setValue(u"funcionario"_s, u"Stored"_s));
    QVERIFY(historico.post());
    QCOMPARE(historico.text(u"funcionario"_s), u"Maria"_s);

    const QString path = m_dir->filePath(u"h.xml"_s);
    QVERIFY(historico.saveToFile(path));
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.contains("Cracha=\"0000000000000007\""));
    // Neither the name of the field nor the text from its hook may be in the file, so it is
    // missing from the header as well as from the rows.
    QVERIFY(!bytes.contains("funcionario"));
    QVERIFY(!bytes.contains("Maria"));
}

void TestDataPacketFormat::changeLogKeepsOnlyCurrentRows()
{
    ConsoleTables tables;
    Table &listaCad = tables.listaCad();
    QString error;
    QVERIFY2(listaCad.loadFromFile(fixture(u"changelog.xml"_s), &error), qPrintable(error));
    // The expected order is not that of the codes, since 3 comes before 2, so this list also fixes
    // the order in which the rows are kept.
    QCOMPARE(column(listaCad, u"Codigo"_s),
        QStringList({ u"0000000000000001"_s, u"0000000000000003"_s, u"0000000000000002"_s,
            u"0000000000000006"_s }));
    // The names are checked beside the codes because an outdated form of a row could carry the
    // same code with another name.
    QCOMPARE(column(listaCad, u"Nome"_s),
        QStringList({ u"Sem mudança"_s, u"Incluído"_s, u"Depois"_s, u"Explícito"_s }));

    // What we write back is a plain snapshot.
    const QString path = m_dir->filePath(u"ListaCad.xml"_s);
    QVERIFY(listaCad.saveToFile(path));
    const QByteArray bytes = readAll(path);
    QVERIFY(!bytes.contains("RowState"));
    QVERIFY(!bytes.contains("CHANGE_LOG"));
    QVERIFY(bytes.contains("<PARAMS/>"));
}

void TestDataPacketFormat::digitLeadingFieldNamesLoad()
{
    ConsoleTables tables;
    Table &horarios = tables.horarios();
    QString error;
    QVERIFY2(horarios.loadFromFile(fixture(u"horarios.xml"_s), &error), qPrintable(error));
    // Ordered as text: 10.1 before 2.1.
    QCOMPARE(
        column(horarios, u"NumTabela"_s), QStringList({ u"1.1"_s, u"1.2"_s, u"10.1"_s, u"2.1"_s }));
    QVERIFY(horarios.locate(u"NumTabela"_s, u"2.1"_s));
    QCOMPARE(horarios.value(u"1PerEntIni"_s).toTime(), QTime(6, 0));
    // The same kind of field, asked for in lower case: the look-up ignores case although the name
    // starts with a digit.
    QCOMPARE(horarios.value(u"1perentfim"_s).toTime(), QTime(7, 0));
    QVERIFY(horarios.isNull(u"1PerSaiIni"_s));
    QVERIFY(horarios.locate(u"NumTabela"_s, u"10.1"_s));
    QCOMPARE(horarios.value(u"1PerEntIni"_s).toTime(), QTime(6, 15, 30, 500));
    QVERIFY(horarios.locate(u"NumTabela"_s, u"1.2"_s));
    // The last millisecond of a day must not be rounded up into the next one.
    QCOMPARE(horarios.value(u"1PerEntIni"_s).toTime(), QTime(23, 59, 59, 999));

    // The dot belongs to the pattern, so 1.1 and 1.2 match while 10.1, which also starts with 1,
    // does not.
    horarios.setFilterText(u"NumTabela like '1.%'"_s);
    horarios.setFiltered(true);
    QCOMPARE(column(horarios, u"NumTabela"_s), QStringList({ u"1.1"_s, u"1.2"_s }));
}

void TestDataPacketFormat::fieldNamesMatchWithoutCase()
{
    ConsoleTables tables;
    Table &digitais = tables.digitais();
    QString error;
    QVERIFY2(digitais.loadFromFile(fixture(u"digital.xml"_s), &error), qPrintable(error));
    QCOMPARE(digitais.recordCount(), 2);
    digitais.first();
    QCOMPARE(digitais.text(u"Cracha"_s), u"0000000000001234"_s);
    // Base64 across a line break, decoded.
    QCOMPARE(digitais.value(u"Digital"_s).toByteArray(), QByteArray("ABCDEF"));
    QVERIFY(digitais.isNull(u"Dedo"_s));
    digitais.next();
    // The table is asked with other spellings of Cracha and Digital than it declares, so names are
    // matched without case here too.
    QCOMPARE(digitais.text(u"cracha"_s), u"0000000000009999"_s);
    QCOMPARE(digitais.integer(u"Dedo"_s), 3);
    QVERIFY(digitais.isNull(u"DIGITAL"_s));

    // The unknown field does not come back; ours are named as we name them.
    const QString path = m_dir->filePath(u"Digital.xml"_s);
    QVERIFY(digitais.saveToFile(path));
    const QByteArray bytes = readAll(path);
    QVERIFY(!bytes.contains("Extra"));
    // The block that was split over two lines in the file read is written in one piece.
    QVERIFY(bytes.contains("Digital=\"QUJDREVG\""));
}

// Each row gives a piece of the message the user gets, in its exact words, so rewording a message
// in the code means changing it here.
void TestDataPacketFormat::damagedFileFails_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << u"damaged_empty.xml"_s << u"vazio"_s;
    QTest::newRow("truncated in a value") << u"damaged_truncated.xml"_s << u"o arquivo acaba"_s;
    QTest::newRow("truncated in a tag") << u"damaged_truncated_tag.xml"_s << u"o arquivo acaba"_s;
    QTest::newRow("ROWDATA not closed") << u"damaged_no_rowdata_end.xml"_s << u"</DATAPACKET>"_s;
    QTest::newRow("no ROWDATA") << u"damaged_no_rowdata.xml"_s << u"ROWDATA"_s;
    QTest::newRow("wrong root") << u"damaged_wrong_root.xml"_s << u"DATASET"_s;
    QTest::newRow("two roots") << u"damaged_two_roots.xml"_s << u"segundo elemento raiz"_s;
    QTest::newRow("bad integer") << u"damaged_bad_integer.xml"_s
                                 << u"\"abc\" não é um valor de número inteiro válido"_s;
    QTest::newRow("bad time") << u"damaged_bad_time.xml"_s << u"\"8:30\" não é um valor de hora válido"_s;
    QTest::newRow("unknown entity") << u"damaged_unknown_entity.xml"_s << u"&nbsp;"_s;
    // Here the place is part of the expected text: bytes that are no markup at all fail at the
    // very first character.
    QTest::newRow("garbage bytes")
        << u"damaged_garbage.bin"_s << u"linha 1, coluna 1: texto fora"_s;
    // This name is not in the folder on purpose, so the failure comes from opening and not from
    // parsing.
    QTest::newRow("missing file") << u"no_such_file.xml"_s << u"não foi possível abrir"_s;
}

void TestDataPacketFormat::damagedFileFails()
{
    QFETCH(QString, file);
    QFETCH(QString, message);

    ConsoleTables tables;
    Table &sinaleiros = tables.sinaleiros();
    // A good file is loaded first so that there is something to lose: after the failed load none
    // of its three rows may still be there.
    QVERIFY(sinaleiros.loadFromFile(fixture(u"expected_sinaleiro.xml"_s)));
    QCOMPARE(sinaleiros.recordCount(), 3);

    QString error;
    // The failed load warns with the name of the table. The expectation has to be set before the
    // call, and the test fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cdsSinaleiros"_s));
    QVERIFY(!sinaleiros.loadFromFile(fixture(file), &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!sinaleiros.isOpen());
    QCOMPARE(sinaleiros.recordCount(), 0);
    // Opening the table after the failure gives an empty one and does not bring the old rows back.
    sinaleiros.open();
    QCOMPARE(sinaleiros.recordCount(), 0);
}

// nome and curto hold one expected text for each row of the packet, and a null QString stands for
// a field without a value.
void TestDataPacketFormat::textsAreTakenAsTheTableHoldsThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("nome");
    QTest::addColumn<QStringList>("curto");

    const QByteArray bom = "\xEF\xBB\xBF";
    // The escaped Curto is 19 characters long but decodes to four, of which the width of 3 keeps
    // the first three. Cutting before decoding would leave a broken entity.
    QTest::newRow("named entities, cut to the width after decoding")
        << packet({ "Nome=\"a&amp;b\" Curto=\"&lt;&gt;&amp;&quot;\"" }) << QStringList { u"a&b"_s }
        << QStringList { u"<>&"_s };
    QTest::newRow("entity as the last of a value")
        << packet({ "Curto=\"ab&amp;\"" }) << QStringList { QString() } << QStringList { u"ab&"_s };
    // The literal is split after \x03 because the following b is a hexadecimal digit and would be
    // taken into the escape. Without the two control bytes the value is "abcd", cut to "abc";
    // cutting first would leave just "a".
    QTest::newRow("control byte dropped before the cut") << packet(
        { "Nome=\"x\x01y\" Curto=\"a\x02\x03"
          "bcd\"" }) << QStringList { u"xy"_s } << QStringList { u"abc"_s };
    // &#65; is the letter A and &#1; is dropped, leaving ABCD, which is cut to ABC.
    QTest::newRow("control reference dropped before the cut")
        << packet({ "Curto=\"&#65;&#1;BCD\"" }) << QStringList { QString() }
        << QStringList { u"ABC"_s };
    // These three controls are kept as they stand; a general XML reader would turn them into
    // blanks inside an attribute.
    QTest::newRow("tab and line break kept")
        << packet({ "Nome=\"a\tb\nc\rd\"" }) << QStringList { u"a\tb\nc\rd"_s }
        << QStringList { QString() };
    QTest::newRow("Windows-1252 letters and signs")
        << packet({ "Nome=\"Jo\xE3o \x80 \x93x\x94\"" }) << QStringList { u"João € “x”"_s }
        << QStringList { QString() };
    // Equal values come, go and come back, so a reader that reuses the text of an earlier row must
    // notice each change. The last value starts like the earlier "01" and must not be taken for
    // it.
    QTest::newRow("a repeated value in some rows only")
        << packet({ "Nome=\"x\" Curto=\"01\"", "Nome=\"x\" Curto=\"01\"", "Nome=\"y\" Curto=\"02\"",
               "Nome=\"x\" Curto=\"01\"", "Curto=\"01X\"" })
        << QStringList { u"x"_s, u"x"_s, u"y"_s, u"x"_s, QString() }
        << QStringList { u"01"_s, u"01"_s, u"02"_s, u"01"_s, u"01X"_s };
    // The three-byte character and the four-byte one each become a single question mark. Curto
    // holds four letters in eight bytes and keeps three, so the width counts characters and not
    // bytes.
    QTest::newRow("UTF-8 with byte-order mark, letters outside Windows-1252")
        << bom
            + packet({ "Nome=\"Jo\xC3\xA3o \xE4\xB8\xAD\xF0\x9F\x98\x80 \xE2\x82\xAC\" "
                       "Curto=\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\"" })
        << QStringList { u"João ?? €"_s } << QStringList { u"ééé"_s };
    QTest::newRow("field names without case, rows in any order")
        << packet({ "CURTO=\"b\" nome=\"a\"" }) << QStringList { u"a"_s } << QStringList { u"b"_s };
}

void TestDataPacketFormat::textsAreTakenAsTheTableHoldsThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, nome);
    QFETCH(QStringList, curto);

    DataPacketReader reader(everyKind());
    QVERIFY2(reader.parse(bytes), qPrintable(reader.errorString()));
    const QList<QVariantList> rows = valuesOf(reader);
    QCOMPARE(rows.size(), nome.size());
    for (qsizetype row = 0; row < nome.size(); ++row) {
        const QVariantList &values = rows.at(row);
        // Null is compared separately, because toString() gives an empty text for a null value and
        // for an empty one alike.
        QCOMPARE(values.at(0).isNull(), nome.at(row).isNull());
        QCOMPARE(values.at(0).toString(), nome.at(row));
        QCOMPARE(values.at(5).isNull(), curto.at(row).isNull());
        QCOMPARE(values.at(5).toString(), curto.at(row));
    }
}

void TestDataPacketFormat::rowAttributesInAnyFormGiveTheSameRow_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Adds a test row with a packet of one row, so the lines below differ just in how the
    // attributes are written.
    const auto row = [](const char *name, const QByteArray &attributes) {
        QTest::newRow(name) << packet({ attributes });
    };
    row("in the table's order", R"(Nome="a" Numero="7" Curto="b")");
    row("names in another case", R"(NOME="a" numero="7" curto="b")");
    row("in reverse order", R"(Curto="b" Numero="7" Nome="a")");
    row("blanks around the equals signs", "Nome =\"a\" Numero= \"7\" Curto\t=\n\"b\"");
    // Names must match as a whole: NomeX and CurtoX begin with the name of a field, and Nom in the
    // next row is the beginning of one.
    row("a longer name that starts like a field's", R"(NomeX="z" Nome="a" Numero="7" Curto="b" CurtoX="y")");
    row("a field's name that starts like a longer one", R"(Nom="z" Nome="a" Numero="7" Curto="b")");
    // A row state of 4 does not remove the row, unlike the 2 used for deleted rows further down.
    row("unknown attributes and a row state among them",
        R"(Nome="a" Outro="q" RowState="4" Numero="7" Curto="b")");
    // Calculado is in the table's list, yet a value for it in the file must leave no trace in the
    // row.
    row("the calculated field left out", R"(Nome="a" Numero="7" Calculado="x" Curto="b")");
    row("a field given twice: the last counts", R"(Nome="x" Nome="a" Numero="7" Curto="b")");
    QTest::newRow("UTF-8 with byte-order mark")
        << "\xEF\xBB\xBF" + packet({ R"(Nome="a" Numero="7" Curto="b")" });
}

// Rows of our own files name their fields as the table does and in its order, and are read
// by a shorter way; every other form of a row must give the same record.
void TestDataPacketFormat::rowAttributesInAnyFormGiveTheSameRow()
{
    QFETCH(QByteArray, bytes);
    // The plain form, with the fields in the table's order, sets the result that each other form
    // has to match.
    DataPacketReader reference(everyKind());
    QVERIFY(reference.parse(packet({ R"(Nome="a" Numero="7" Curto="b")" })));
    DataPacketReader reader(everyKind());
    QVERIFY2(reader.parse(bytes), qPrintable(reader.errorString()));
    QCOMPARE(valuesOf(reader), valuesOf(reference));
    // Two empty lists would also be equal, so the number of rows and one actual value are checked
    // as well.
    QCOMPARE(valuesOf(reader).size(), 1);
    QCOMPARE(valuesOf(reader).first().at(1).toInt(), 7);
}

void TestDataPacketFormat::cutPacketsFailWithTheirPlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray full = packet({ "Nome=\"a&amp;b\"" });
    // Keeps the packet up to the end of the first occurrence of the piece, which has to exist in
    // it. "<RO" is therefore cut inside <ROWDATA>, the first place where it is found.
    const auto cutAfter = [&full](const QByteArray &piece) {
        return full.left(full.indexOf(piece) + piece.size());
    };
    // The place reported is where the value starts, not where the bytes run out; one is added
    // because indexOf counts from 0 and columns from 1.
    QTest::newRow("after an entity in a value")
        << cutAfter("a&amp;")
        << u"linha 1, coluna %1: o arquivo acaba no valor do atributo Nome"_s.arg(
               full.indexOf("a&amp;") + 1);
    QTest::newRow("inside an entity")
        << cutAfter("a&am") << u"o arquivo acaba no valor do atributo Nome"_s;
    QTest::newRow("inside an attribute name")
        << cutAfter("<ROW No") << u"falta \"=\" depois do atributo No"_s;
    QTest::newRow("inside an element name")
        << cutAfter("<RO") << u"o arquivo acaba dentro de uma marca"_s;
    QTest::newRow("inside an end tag")
        << cutAfter("</ROWDA") << u"o arquivo acaba no meio de uma marca de fim"_s;
    QTest::newRow("inside a comment") << QByteArray("<DATAPACKET>\n  <!-- no end")
                                      << u"linha 2, coluna 3: o arquivo acaba dentro de um comentário"_s;
    // Columns count characters, not bytes, whatever the file's encoding.
    QTest::newRow("column after a Windows-1252 letter")
        << packet({ "\n Nome=\"\x80\xE3\" Numero=\"x\"" })
        << u"linha 2, coluna 12: \"x\" não é um valor de número inteiro válido"_s;
    // Counted from the blank in column 1, the opening quote is in 7 and the euro sign in 8. The
    // sign outside the basic plane takes 9 and 10 as a surrogate pair, so Numero starts in 13.
    QTest::newRow("column after UTF-8 letters")
        << QByteArray("\xEF\xBB\xBF")
            + packet({ "\n Nome=\"\xE2\x82\xAC\xF0\x9F\x98\x80\" Numero=\"x\"" })
        << u"linha 2, coluna 13: \"x\" não é um valor de número inteiro válido"_s;
    // The name in the message is decoded from the file's encoding, so the byte E3 shows as ã.
    QTest::newRow("unknown entity named as written")
        << packet({ "Nome=\"&n\xE3o;\"" }) << u"entidade desconhecida &não;"_s;
    // D800 is half of a surrogate pair and stands for no character by itself, so the reference is
    // refused and not replaced.
    QTest::newRow("bad character reference")
        << packet({ "Nome=\"&#xD800;\"" }) << u"referência de caractere inválida &#xD800;"_s;
}

void TestDataPacketFormat::cutPacketsFailWithTheirPlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);

    DataPacketReader reader(everyKind());
    QVERIFY(!reader.parse(bytes));
    QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
    // A failed parse hands out no rows, even when it had already passed complete ones.
    QVERIFY(reader.rows().empty());
}

void TestDataPacketFormat::fieldsDeclaredOfAnotherTypeFail_data()
{
    QTest::addColumn<QByteArray>("fields"); // the packet's FIELD elements
    QTest::addColumn<QString>("message"); // empty: read

    const auto field = [](const char *name, const char *type) {
        return QByteArray("<FIELD attrname=\"") + name + "\" fieldtype=\"" + type + "\"/>";
    };
    QTest::newRow("as written") << field("Nome", "string") + field("Numero", "i4") + field("Hora", "time")
            + field("DataHora", "dateTime") + field("Bloco", "bin.hex")
                                << QString();
    // Several type names stand for one kind: string.uni is read as text, i2 as an integer and date
    // as a date with time.
    QTest::newRow("other names of the same kinds")
        << field("Nome", "string.uni") + field("Numero", "i2") + field("DataHora", "date") << QString();
    QTest::newRow("types in another case") << field("Nome", "STRING") + field("Numero", "I4") << QString();
    // A field that declares no type is let through; a type is judged only when it is given.
    QTest::newRow("no type at all") << QByteArray("<FIELD attrname=\"Numero\"/>") << QString();
    // Neither this field nor the calculated one below is stored by the table, so their declared
    // types cannot do harm and are not compared.
    QTest::newRow("a field we do not have, of any type") << field("Outro", "r8") << QString();
    QTest::newRow("a calculated field is never read") << field("Calculado", "i4") << QString();
    // The test fills in %1 from the last "fieldtype" in the packet. That works while the offending
    // field is declared last and the packet has no line break.
    QTest::newRow("a number as text")
        << field("Nome", "string") + field("Numero", "string")
        << u"linha 1, coluna %1: o campo Numero é do tipo \"string\" no arquivo, mas a tabela o guarda "
           "como número inteiro"_s;
    // The message repeats the name as the file spells it, in lower case here, and not as the table
    // declares it.
    QTest::newRow("text as a number")
        << field("nome", "i4") << u"o campo nome é do tipo \"i4\" no arquivo, mas a tabela o guarda como texto"_s;
    QTest::newRow("a time as a date") << field("Hora", "dateTime")
                                      << u"o campo Hora é do tipo \"dateTime\" no arquivo, mas a tabela o guarda como hora"_s;
    QTest::newRow("a block as text") << field("Bloco", "string")
                                     << u"o campo Bloco é do tipo \"string\" no arquivo, mas a tabela o guarda como bloco Base64"_s;
}

void TestDataPacketFormat::fieldsDeclaredOfAnotherTypeFail()
{
    QFETCH(QByteArray, fields);
    QFETCH(QString, message);
    // The only row holds a plain number, so a refusal must come from the declarations and not from
    // a value that cannot be read.
    const QByteArray bytes = "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields
        + "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Numero=\"1\"/></ROWDATA></DATAPACKET>";
    DataPacketReader reader(everyKind());
    if (message.isEmpty()) {
        QVERIFY2(reader.parse(bytes), qPrintable(reader.errorString()));
        // The size is compared as std::size_t because QCOMPARE wants both sides of the same type.
        QCOMPARE(reader.rows().size(), std::size_t(1));
        return;
    }
    QVERIFY(!reader.parse(bytes));
    QVERIFY(reader.rows().empty());
    // The place named is that of the type: the packet's last "fieldtype".
    const QString expected = message.contains(u"%1") ? message.arg(bytes.lastIndexOf("fieldtype") + 1) : message;
    QVERIFY2(reader.errorString().contains(expected), qPrintable(reader.errorString()));
}

void TestDataPacketFormat::textsAreWrittenEscapedInWindows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("plain ASCII") << u"Nome 1 ~"_s << QByteArray("Nome 1 ~");
    QTest::newRow("Latin-1 letters and signs") << u"João ÿ ¡ \u00A0"_s << QByteArray("Jo\xE3o \xFF \xA1 \xA0");
    // A backslash is written as a reference with three digits, like the tab and the line breaks,
    // while the five XML characters get their named entities.
    QTest::newRow("escaped characters")
        << u"<>&'\"\\"_s << QByteArray("&lt;&gt;&amp;&apos;&quot;&#092;");
    // Written raw, these would become blanks in an XML reader that normalises attribute values; as
    // references they survive.
    QTest::newRow("tab and line breaks") << u"a\tb\r\nc"_s << QByteArray("a&#009;b&#013;&#010;c");
    QTest::newRow("delete kept") << u"a\u007F"_s << QByteArray("a\x7F");
    QTest::newRow("Windows-1252 signs") << u"€“”"_s << QByteArray("\x80\x93\x94");
    QTest::newRow("Latin-1 letter beside an escape") << u"ã&"_s << QByteArray("\xE3&amp;");
    // The second character is a surrogate pair in the QString but still gives one question mark,
    // so the pair is taken as a unit.
    QTest::newRow("no Windows-1252 byte") << u"中😀x"_s << QByteArray("??x");
    // Controls other than tab, line feed and carriage return vanish without a substitute, the same
    // as when they are read.
    QTest::newRow("other controls left out") << u"a\u0001b\u001F"_s << QByteArray("ab");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestDataPacketFormat::textsAreWrittenEscapedInWindows1252()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);

    // The buffer already holds text, to show that appendEscaped adds at the end and keeps what was
    // there.
    QByteArray out = "x=\"";
    DataPacketWriter::appendEscaped(out, text);
    QCOMPARE(out, "x=\"" + written);
}

void TestDataPacketFormat::theFileHoldsTheWrittenBytes()
{
    DataPacketWriter writer(everyKind());
    // The values stand in the order of everyKind(). The fourth is a null date, and the last
    // belongs to the calculated field, which the writer passes over.
    writer.addRow(PackedRow::pack(everyKind(),
        { u"João & <Cia>"_s, 7, QTime(8, 30), QVariant(), QByteArray("AB"), u"abc"_s, u"never"_s }));
    // A list shorter than the fields is allowed; what is not given counts as missing, so this row
    // is written with Nome alone.
    writer.addRow(PackedRow::pack(everyKind(), { u"x"_s }));
    const QString path = m_dir->filePath(u"Written.xml"_s);
    QString error;
    QVERIFY2(writer.writeFile(path, &error), qPrintable(error));
    const QByteArray bytes = readAll(path);
    // The file and toBytes() must not differ, because other tests check toBytes() and rely on it
    // standing for the file.
    QCOMPARE(bytes, writer.toBytes());
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET"));
    QVERIFY(bytes.contains("<ROW Nome=\"Jo\xE3o &amp; &lt;Cia&gt;\" Numero=\"7\""));
    QVERIFY(bytes.endsWith("<ROW Nome=\"x\"/></ROWDATA></DATAPACKET>"));
}

void TestDataPacketFormat::savingIntoMissingFolderFailsAndLeavesNothing()
{
    ConsoleTables tables;
    Table &sat = tables.listaSAT();
    sat.createEmpty();
    QVERIFY(sat.append());
    sat.setValue(u"Cracha"_s, u"0000000000000001"_s);
    QVERIFY(sat.post());

    const QString folder = m_dir->filePath(u"missing"_s);
    QString error;
    // The warning that names the table is part of the expected failure and must be announced
    // before the save.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cdsListaSAT"_s));
    QVERIFY(!sat.saveToFile(folder + u"/ListaSAT.xml"_s, &error));
    QVERIFY(error.contains(u"ListaSAT.xml"_s));
    // Saving does not create the missing folder.
    QVERIFY(!QFileInfo::exists(folder));
    // Hidden entries are listed too, so a temporary file left by the failed save would show.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList());
}

void TestDataPacketFormat::savingReplacesTheWholeFile()
{
    const QString path = m_dir->filePath(u"ListaSAT.xml"_s);
    {
        // The inner block closes this file before the table saves over it. Its 4096 bytes are more
        // than the new content needs, so a tail that was not cut off would be seen.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    ConsoleTables tables;
    Table &sat = tables.listaSAT();
    sat.createEmpty();
    QVERIFY(sat.saveToFile(path));
    // Without rows the element is still written as an opening and a closing tag, directly next to
    // each other.
    QCOMPARE(readAll(path),
        QByteArray("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
                   "<METADATA><FIELDS><FIELD attrname=\"Cracha\" fieldtype=\"string\" "
                   "WIDTH=\"16\"/></FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA>"
                   "</DATAPACKET>"));
    // Nothing but the file itself is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList({ u"ListaSAT.xml"_s }));
}

// Rows whose interest lies in another field give a null Nome; for them the check is that the
// packet is accepted and reads back the same after writing.
void TestDataPacketFormat::acceptedPacketsWriteBackToTheSameRows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("nome"); // the first row's Nome as read, when accepted

    const auto row = [](const QByteArray &attributes) { return packet({ attributes }); };
    const auto text = [](const QString &value) { return QVariant(value); };

    // The length is passed because the bytes contain a zero, at which a plain literal would end:
    // ten bytes, counting the quotes.
    QTest::newRow("raw NUL") << row(QByteArray("Nome=\"A\0B\"", 10)) << true << text(u"AB"_s);
    QTest::newRow("NUL as written before") << row("Nome=\"A&#000;B\"") << true << text(u"AB"_s);
    QTest::newRow("NUL reference") << row("Nome=\"A&#0;B&#x0;\"") << true << text(u"AB"_s);
    // The literals are split because A and B are hexadecimal digits and would lengthen the escapes
    // before them. Byte 7F is no dropped control: it stays.
    QTest::newRow("raw control bytes")
        << row("Nome=\"\x01" "A\x08\x0B\x0C\x0E\x1F" "B\x7F\"") << true << text(u"AB\u007F"_s);
    // The leading zero does not make the number octal: &#011; is 11, a dropped control. Read as
    // octal it would be 9, a tab, and would stay in the text.
    QTest::newRow("control references") << row("Nome=\"&#1;A&#x1F;&#011;B\"") << true << text(u"AB"_s);
    QTest::newRow("raw tab, CR, LF kept") << row("Nome=\"a\tb\r\nc\"") << true << text(u"a\tb\r\nc"_s);
    // Once the controls are gone nothing is left, and an empty text counts as no value.
    QTest::newRow("only controls: empty") << row("Nome=\"&#0;\x01\"") << true << QVariant();
    QTest::newRow("byte-order mark, UTF-8")
        << "\xEF\xBB\xBF" + row("Nome=\"Jos\xC3\xA9 \xE2\x82\xAC\"") << true << text(u"José €"_s);
    // E9 followed by a quote is no valid UTF-8. The packet is still accepted, and the damaged byte
    // reads as a question mark.
    QTest::newRow("byte-order mark, bad UTF-8")
        << "\xEF\xBB\xBF" + row("Nome=\"Jos\xE9\"") << true << text(u"Jos?"_s);
    QTest::newRow("entities")
        << row("Nome=\"&lt;&gt;&amp;&apos;&quot;&#092;&#x41;&#65;\"") << true << text(u"<>&'\"\\AA"_s);
    // Read as raw bytes, this range gives the Windows-1252 signs, and the five bytes without a
    // sign come back as the control character of the same number.
    QByteArray c1 = "Nome=\"";
    for (int byte = 0x80; byte <= 0x9F; ++byte)
        c1 += char(byte);
    QTest::newRow("raw bytes 0x80-0x9F") << row(c1 + '"') << true
                                         << text(u"€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ"_s);
    // As references they are the C1 controls, which have no Windows-1252 byte but for the
    // five bytes Windows-1252 leaves undefined.
    QByteArray c1References = "Nome=\"";
    QString c1Read;
    for (int code = 0x80; code <= 0x9F; ++code) {
        c1References += "&#" + QByteArray::number(code) + ';';
        // So the byte 80 is a euro sign, but &#128; names U+0080 and ends as a question mark,
        // while &#129; keeps its number.
        const bool undefined = code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
        c1Read += undefined ? QChar(code) : QChar(u'?');
    }
    QTest::newRow("references 0x80-0x9F") << row(c1References + '"') << true << text(c1Read);
    QTest::newRow("no Windows-1252 byte") << row("Nome=\"&#x4E2D;&#x1F600;&#xFFFF;&#xFFFE;\"") << true
                                          << text(u"????"_s);
    // The width of 3 has room for one more unit after "ab", while the character takes two in
    // UTF-16; whatever is kept must not change when written and read again.
    QTest::newRow("pair at the width") << row("Curto=\"ab&#x1F600;\"") << true << QVariant();
    // Both values are far beyond their widths: the 200000 letters are cut to 60, and in Curto each
    // byte is a euro sign.
    QTest::newRow("very long value") << row("Nome=\"" + QByteArray(200000, 'x') + "&amp;\" Curto=\""
                                            + QByteArray(100000, '\x80') + "\"")
                                     << true << text(QString(60, u'x'));
    // The letters take 59 of the 60 places and the two controls take none, so z is the last
    // character kept.
    QTest::newRow("very long, control at the cut")
        << row("Nome=\"" + QByteArray(59, 'y') + "&#0;&#1;z" + QByteArray(1000, 'q') + "\"") << true
        << text(QString(59, u'y') + u'z');
    QTest::newRow("empty blob") << row("Bloco=\"\" Nome=\"a\"") << true << text(u"a"_s);
    // Padding alone is refused, whereas the single letter in the next row is accepted and decodes
    // to no bytes, which reads as a missing block.
    QTest::newRow("blob of padding only") << row("Bloco=\"=\"") << false << QVariant();
    QTest::newRow("blob that decodes to nothing") << row("Bloco=\"A\" Nome=\"b\"") << true << text(u"b"_s);
    QTest::newRow("blob with line breaks") << row("Bloco=\"QU\r\nJD\"") << true << QVariant();
    QTest::newRow("integer with blanks and sign") << row("Numero=\" +12 \"") << true << QVariant();
    QTest::newRow("largest time and date")
        << row("Hora=\"23:59:59999\" DataHora=\"99991231T23:59:59999\"") << true << QVariant();
    // Year 1 is the first that is taken; QDate has no year 0, so the next row is refused.
    QTest::newRow("earliest date") << row("DataHora=\"00010101\"") << true << QVariant();
    QTest::newRow("year zero") << row("DataHora=\"00000101\"") << false << QVariant();
    QTest::newRow("repeated attribute: the last") << row("Nome=\"a\" Nome=\"b\"") << true << text(u"b"_s);
    // An empty later value does not erase the earlier one, unlike in the row above, where the
    // second value replaces the first.
    QTest::newRow("repeated, the last empty") << row("Nome=\"a\" Nome=\"\"") << true << text(u"a"_s);
    // The deleted row is skipped, so the modified one is the first row in the result.
    QTest::newRow("deleted and modified rows")
        << packet({ "RowState=\"2\" Nome=\"gone\"", "RowState=\"8\" Nome=\"new\"" }) << true
        << text(u"new"_s);
    QTest::newRow("lone surrogate reference") << row("Nome=\"&#xD800;\"") << false << QVariant();
    QTest::newRow("reference beyond Unicode") << row("Nome=\"&#x110000;\"") << false << QVariant();
    QTest::newRow("reference without digits") << row("Nome=\"&#;\"") << false << QVariant();
}

void TestDataPacketFormat::acceptedPacketsWriteBackToTheSameRows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QFETCH(QVariant, nome);

    bool taken = false;
    QList<QVariantList> rows;
    checkWrittenBack(bytes, &taken, &rows);
    // A failure inside the helper has been recorded but did not stop this function, and its rows
    // may not have been filled.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(taken, accepted);
    if (accepted) {
        // Checked first because the next line takes the first row, which an empty list does not
        // have.
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first().at(0), nome);
    }
}

void TestDataPacketFormat::randomValuesWriteBackToTheSameRows()
{
    // A fuzzer in small: values made of random raw bytes, entities and character references
    // (quotes, "<" and "&" included, so some packets are refused). Fixed seed; a failure
    // names the case, so it replays.
    constexpr quint32 kSeed = 20240611;
    constexpr int kCases = 3000;
    // The case depends on the order of the calls to this generator, so adding or moving one
    // changes all that follow for the same seed.
    QRandomGenerator random(kSeed);
    // Besides complete entities the list has an unknown one and fragments, which test where an
    // entity is taken to end.
    const QList<QByteArray> entities { "&lt;", "&gt;", "&amp;", "&apos;", "&quot;", "&nbsp;", "&#",
        "&#x", "&;", "&" };
    // The codes sit at edges: kept and dropped controls, both ends of 80 to 9F, the surrogates
    // D800 to DFFF with their neighbours, the last codes of the basic plane, and 10FFFF with the
    // one beyond it.
    const QList<uint> codes { 0, 1, 9, 10, 13, 31, 32, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xFF, 0x152,
        0x20AC, 0xD7FF, 0xD800, 0xDFFF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x1F600,
        0x10FFFF, 0x110000 };
    int accepted = 0;
    for (int n = 0; n < kCases; ++n) {
        QByteArray value;
        // bounded(n) stays below n, so about half the values have at most 7 pieces and the rest at
        // most 119; no piece at all gives an empty value.
        const int pieces = random.bounded(random.bounded(2) ? 8 : 120);
        for (int p = 0; p < pieces; ++p) {
            // Two of the four cases give a raw byte, so about half the pieces are bytes and a
            // quarter each are entities and references.
            switch (random.bounded(4)) {
            case 0:
            case 1:
                value += char(random.bounded(256));
                break;
            case 2:
                value += entities.at(random.bounded(int(entities.size())));
                break;
            default: {
                // Half of the codes come from the edge list and half from the whole range up to
                // 10FFFF, surrogates included.
                const uint code = random.bounded(2) ? codes.at(random.bounded(int(codes.size())))
                                                    : random.bounded(0x110000u);
                value += random.bounded(2) ? "&#" + QByteArray::number(code) + ';'
                                           : "&#x" + QByteArray::number(code, 16) + ';';
            }
            }
        }
        // The wide field keeps most of a short value, and the narrow one cuts nearly at once, so
        // both sides of the cut are exercised.
        const QByteArray field = random.bounded(2) ? "Nome" : "Curto";
        const QByteArray bytes = packet({ field + "=\"" + value + "\" Numero=\"1\"" });
        bool taken = false;
        checkWrittenBack(bytes, &taken);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(u"seed %1, case %2: %3"_s.arg(kSeed).arg(n).arg(QString::fromLatin1(value.toPercentEncoding()))));
        // A taken packet adds 1 and a refused one 0; of the 3000 cases more than 750 must be
        // taken.
        accepted += taken;
    }
    // Most values are taken; the check is not an empty one.
    QVERIFY2(accepted > kCases / 4, qPrintable(QString::number(accepted)));
}

void TestDataPacketFormat::skippedHourWritesBackToTheSameRows()
{
    // In São Paulo the clocks went from 00:00 to 01:00 on 4 November 2018: "20181104" and
    // "20181104T00:30:00000" name no local time there.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library may go on using the zone it read earlier until tzset() makes it look at TZ
    // again.
    tzset();
    // The guard runs on each way out, a skip or a failed check included, so the tests that follow
    // get their own zone back.
    const auto restore = qScopeGuard([&] {
        // A null array means that TZ was not set at all, which is not the same as set to an empty
        // text, so it is removed again.
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
        tzset();
    });
    // If half past midnight is valid on that day, the zone's rules were not found and the test
    // would prove nothing.
    if (QDateTime(QDate(2018, 11, 4), QTime(0, 30)).isValid())
        QSKIP("this system has no São Paulo time zone rules");

    bool taken = false;
    QList<QVariantList> rows;
    checkWrittenBack(packet({ "DataHora=\"20181104T00:30:00000\"", "DataHora=\"20181104\"" }),
        &taken, &rows);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(taken);
    const QDateTime half = rows.at(0).at(3).toDateTime();
    // The reader must give a usable value for a time that the local clock skipped.
    QVERIFY(half.isValid());
    QCOMPARE(half.date(), QDate(2018, 11, 4));
    // The time stays as written and is not moved forward to 01:30, as a conversion through local
    // time could do.
    QCOMPARE(half.time(), QTime(0, 30));
    QCOMPARE(DataPacketWriter::formatDateTime(half), u"20181104T00:30:00000"_s);
    // Midnight itself was skipped as well, and must still be recognised as midnight and written as
    // a date alone.
    QCOMPARE(DataPacketWriter::formatDateTime(rows.at(1).at(3).toDateTime()), u"20181104"_s);
}

void TestDataPacketFormat::savingInAReadOnlyFolderWritesTheFileInPlace()
{
    const QString folder = m_dir->filePath(u"dados"_s);
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u"/ListaSAT.xml"_s;
    {
        // The file has to exist before the folder is closed, because writing over it is the one
        // kind of save still possible there.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ConsoleTables tables;
    Table &sat = tables.listaSAT();
    sat.createEmpty();
    QVERIFY(sat.append());
    sat.setValue(u"Cracha"_s, u"0000000000000001"_s);
    QVERIFY(sat.post());

    ReadOnlyFolder readOnly(folder);
    // A process with special rights, such as root, can create files despite the folder's mode, and
    // then the case cannot be tested.
    if (!readOnly.isEffective())
        QSKIP("this process can create files in a read-only folder");
    QString error;
    // No file can be created beside the old one, so the save must succeed by writing into the
    // existing file.
    QVERIFY2(sat.saveToFile(path, &error), qPrintable(error));
    QVERIFY(readAll(path).contains("Cracha=\"0000000000000001\""));
    // A new file needs room in the folder: refused, with the reason.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cdsListaSAT"_s));
    QVERIFY(!sat.saveToFile(folder + u"/Novo.xml"_s, &error));
    QVERIFY2(error.contains(u"Novo.xml"_s), qPrintable(error));
}

void TestDataPacketFormat::halvesReadAsOneScan_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("rows");

    QTest::newRow("rows") << linedPacket(numberedRows(1, 40)) << true << 40;
    QList<QByteArray> deleted = numberedRows(1, 40);
    // Marks the rows at list indexes 20, 23, 26, 29, 32, 35 and 38, seven in all, so 33 of the 40
    // remain.
    for (int i = 20; i < 40; i += 3)
        deleted[i] += " RowState=\"2\"";
    QTest::newRow("deleted rows in the second half") << linedPacket(deleted) << true << 33;
    // The middle falls among row tags inside a comment: none of them is a row.
    QByteArray ghosts;
    for (int i = 0; i < 40; ++i)
        ghosts += " <ROW Nome=\"fantasma\"/>";
    const QByteArray four = linedPacket(numberedRows(1, 4));
    // The 40 tags in the comment outweigh the 4 real rows, so the first row tag after the middle
    // is a false place to cut, and the reader has to notice it.
    QTest::newRow("row tags in a comment")
        << QByteArray(four).insert(four.lastIndexOf("<ROW"), "<!--" + ghosts + " -->") << true << 4;
    // ... and among rows nested in a row, which are not rows of the table.
    QTest::newRow("rows inside a row")
        << QByteArray(four).replace(four.lastIndexOf("/>"), 2, ">" + ghosts + "</ROW>") << true << 4;
    QList<QByteArray> badLate = numberedRows(1, 40);
    // Index 34 is the 35th row, well behind the middle, so the error is met in the second half but
    // must be placed as in the whole packet.
    badLate[34] = "Nome=\"ruim\" Numero=\"x\"";
    QTest::newRow("bad value in the second half") << linedPacket(badLate) << false << 0;
    QList<QByteArray> badBoth = badLate;
    // The third row lies in the first half. With an error on both sides, the one to report is the
    // earlier, as a single pass would.
    badBoth[2] = "Nome=\"ruim\" Numero=\"y\"";
    QTest::newRow("bad values in both halves") << linedPacket(badBoth) << false << 0;
    const QByteArray whole = linedPacket(numberedRows(1, 40));
    QTest::newRow("cut in the second half") << whole.first(whole.size() * 4 / 5) << false << 0;
    // Keeps "<ROW" and the blank after it, so the bytes end inside the very last row tag.
    QTest::newRow("cut just after a row tag")
        << whole.first(whole.lastIndexOf("<ROW") + 5) << false << 0;
    QTest::newRow("text between rows in the second half")
        << QByteArray(whole).insert(whole.lastIndexOf("<ROW"), "texto") << false << 0;
    QTest::newRow("rows never closed")
        << whole.first(whole.indexOf("</ROWDATA>")) << false << 0;
    QTest::newRow("second root after the rows")
        << whole + "<DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA/></DATAPACKET>" << false << 0;
    QByteArray noMetadata = whole;
    // Takes out all from <METADATA> up to <ROWDATA>, so rows follow at once without their fields
    // being declared.
    noMetadata.remove(noMetadata.indexOf("<METADATA>"),
        noMetadata.indexOf("<ROWDATA>") - noMetadata.indexOf("<METADATA>"));
    QTest::newRow("rows without METADATA") << noMetadata << false << 0;
    QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF" + whole << true << 40;
}

void TestDataPacketFormat::halvesReadAsOneScan()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QFETCH(int, rows);
    // Cut at the first row tag after the middle, however small the packet, and not at all.
    DataPacketReader halves(everyKind(), 1);
    // The second argument is the size from which a packet is split: 1 splits even these small
    // ones, and the largest number splits none.
    DataPacketReader whole(everyKind(), std::numeric_limits<qsizetype>::max());
    QCOMPARE(whole.parse(bytes), accepted);
    QCOMPARE(halves.parse(bytes), accepted);
    // The texts include line and column, so the second half must count its places from the start
    // of the packet and not from the cut.
    QCOMPARE(halves.errorString(), whole.errorString());
    QCOMPARE(valuesOf(halves), valuesOf(whole));
    // The two readers could agree on a wrong result, so the number of rows is also checked against
    // the table above.
    QCOMPARE(int(whole.rows().size()), rows);
    QCOMPARE(halves.packetFields(), whole.packetFields());
    if (!accepted)
        QVERIFY(!whole.errorString().isEmpty());
}

// A list large enough to be written and read in halves on two threads comes back whole and
// in order, in the very bytes a row-by-row writer gives.
void TestDataPacketFormat::largeListSavesAndLoadsInHalves()
{
    ConsoleTables tables;
    Table &list = tables.listaCad();
    list.createEmpty();
    list.disableControls();
    // Three times the writer's own limit, taken from its constant, so the list stays large enough
    // if that limit changes.
    const int count = 3 * int(DataPacketWriter::kHalvedRows);
    for (int i = 1; i <= count; ++i) {
        QVERIFY(list.append());
        // Padded to 16 digits, the codes sort as text in the order of their numbers, which is also
        // the order in which they are appended.
        list.setValue(u"Codigo"_s, QString::number(i).rightJustified(16, u'0'));
        // Each seventh name needs escapes and a letter outside ASCII, so both halves contain plain
        // and escaped texts.
        list.setValue(u"Nome"_s, (i % 7 ? u"Nome %1"_s : u"João & \"Cia\" %1"_s).arg(i));
        list.setValue(u"Horario"_s, QString::number(i % 100).rightJustified(2, u'0'));
        QVERIFY(list.post());
    }
    list.enableControls();
    const QString path = m_dir->filePath(u"ListaCad.xml"_s);
    QString error;
    QVERIFY2(list.saveToFile(path, &error), qPrintable(error));
    const QByteArray saved = readAll(path);
    // Makes sure that the file is past the reader's limit too; with a smaller one the test would
    // pass without touching the halved reading.
    QVERIFY(saved.size() > DataPacketReader::kHalvedBytes);

    DataPacketWriter oneByOne(list.fields());
    DataPacketReader reader(list.fields());
    QVERIFY(reader.parse(saved));
    // Adds the rows singly to a separate writer, giving the plain result that the saved bytes are
    // held against.
    for (const PackedRow &row : reader.rows())
        oneByOne.addRow(row);
    QCOMPARE(oneByOne.toBytes(), saved);

    ConsoleTables other;
    Table &loaded = other.listaCad();
    QVERIFY2(loaded.loadFromFile(path, &error), qPrintable(error));
    QCOMPARE(loaded.recordCount(), count);
    // Equal codes in equal order show that the halves were joined in the right sequence, with no
    // row lost or doubled at the cut.
    QCOMPARE(column(loaded, u"Codigo"_s), column(list, u"Codigo"_s));
    QCOMPARE(column(loaded, u"Nome"_s), column(list, u"Nome"_s));
    QCOMPARE(column(loaded, u"Horario"_s), column(list, u"Horario"_s));
}

// Tables and files need no window, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestDataPacketFormat)
#include "tst_datapacketformat.moc"
