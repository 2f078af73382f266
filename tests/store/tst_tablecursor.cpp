/*
 * Checks how a table with a current record moves, orders, filters, finds and edits, and what it
 * tells the views on it. Tests mostly build a small table with makeTable, fill it with addRow and
 * compare the ids a view would see with a list worked out by hand. An edit goes through insert,
 * append or edit, then setValue or setText into a buffer, then post or cancel; addRecord stores a
 * row beside that path. A TableModel may announce appended rows later than the table holds them,
 * so tests using both deliver its posted events or force them out first.
 */
#include "store/ConsoleTables.h"
#include "store/Table.h"
#include "store/TableModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{

// Passed through the data columns as an int and cast back in the tests. AsStored means that no
// order field is set at all, so rows stay where insert and append put them.
enum class Order { AsStored, Ascending, Descending };

// Id identifies a row in the checks; Key is what orders and filters.
std::unique_ptr<Table> makeTable(Order order, FieldKind keyKind = FieldKind::Text)
{
    // The widths matter to several tests: Key holds 8 characters and Cracha 16, and longer texts
    // are cut to that. Id is field 0, Key field 1 and Cracha field 2, the numbers used with
    // valueAt and textAt.
    auto table = std::make_unique<Table>(u"t"_s,
        QList<FieldDef> { { u"Id"_s, FieldKind::Integer, 0, {}, false },
            { u"Key"_s, keyKind, 8, {}, false }, { u"Cracha"_s, FieldKind::Text, 16, {}, false } });
    if (order != Order::AsStored)
        table->setOrder(
            u"Key"_s, order == Order::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    table->createEmpty();
    return table;
}

// Key goes through setText, so that one text argument can fill a key of any kind, such as "10" for
// an integer or "01/01/2024 10:00:00" for a date and time. The chain stops at the first step that
// fails, which leaves the record unposted. On success the new record is the current one, unless a
// filter hides it.
bool addRow(Table &table, int id, const QString &key, const QString &cracha = {})
{
    return table.append() && table.setValue(u"Id"_s, id) && table.setText(u"Key"_s, key)
        && table.setValue(u"Cracha"_s, cracha) && table.post();
}

// What a view sees, without moving the current record.
QList<int> visibleIds(const Table &table)
{
    // Reads field 0 by row number. The rows include a record still being inserted, whose empty Id
    // reads as 0.
    QList<int> ids;
    for (int row = 0; row < table.visibleRowCount(); ++row)
        ids.append(table.valueAt(row, 0).toInt());
    return ids;
}

QStringList visibleTexts(const Table &table, int field)
{
    QStringList texts;
    for (int row = 0; row < table.visibleRowCount(); ++row)
        texts.append(table.textAt(row, field));
    return texts;
}

// What a loop over first/next/eof sees.
QList<int> walkedIds(Table &table)
{
    // The size check lets the loop collect one id more than there are records and then stops it,
    // so an eof() that never comes shows up as a wrong list and not as a test that hangs. Unlike
    // visibleIds, this moves the current record.
    QList<int> ids;
    for (table.first(); !table.eof() && ids.size() <= table.recordCount(); table.next())
        ids.append(table.integer(u"Id"_s));
    return ids;
}

// Takes a model column number as a table field number, so a model passed here must show the
// table's first fields in their own order. A failing QCOMPARE returns only from this function; a
// caller that wants to stop has to ask QTest::currentTestFailed().
void compareModel(const TableModel &model, const Table &table)
{
    QCOMPARE(model.rowCount(), table.visibleRowCount());
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            QCOMPARE(model.data(model.index(row, column)).toString(), table.textAt(row, column));
        }
    }
}

} // namespace

// Qt Test runs these slots in the order they are declared here, whatever the order of their
// definitions below. Each test builds its own tables, so none depends on what another left behind.
class TestTableCursor : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreFoundByNameInAnyCase_data();
    void fieldsAreFoundByNameInAnyCase();
    void navigation();
    void emptyTableIsBothEnds();
    void order_data();
    void order();
    void tiesKeepCreationOrder_data();
    void tiesKeepCreationOrder();
    void filter_data();
    void filter();
    void filterSwitchesWithoutLosingText();
    void filteredCountFollowsChanges();
    void locate();
    void locateNeverCutsTheKey_data();
    void locateNeverCutsTheKey();
    void insertGoesBeforeCurrent();
    void cancelInsertRestoresCurrent();
    void postResortsAndKeepsCurrent_data();
    void postResortsAndKeepsCurrent();
    void beforePostMayRefuse();
    void beforeInsertMayRefuse();
    void hooks();
    void setText_data();
    void setText();
    void textIsCutToWidth();
    void textHoldsWhatTheFileCarries_data();
    void textHoldsWhatTheFileCarries();
    void viewsCannotChangeARowOnTheMove_data();
    void viewsCannotChangeARowOnTheMove();
    void openEditorsCloseBeforeTheTableChanges_data();
    void openEditorsCloseBeforeTheTableChanges();
    void deleteAndEmpty();
    void navigationEndsEdit();
    void disabledControlsEmitOneReset();
    void modelFollowsChanges_data();
    void modelFollowsChanges();
    void modelEditsThroughTable();
    void addRecordLeavesTheCurrentRecord_data();
    void addRecordLeavesTheCurrentRecord();
    void addRecordOnAnEmptyTableBecomesCurrent();
    void removeOldestKeepsTheNewest_data();
    void removeOldestKeepsTheNewest();
    void appendedRowsReachTheViewsTogether_data();
    void appendedRowsReachTheViewsTogether();
    void operatorsNewRecordIsShownAtOnce_data();
    void operatorsNewRecordIsShownAtOnce();
    void addRecordRefusesUnknownFields();
    void addRecordTakesTextsAsEditsDo_data();
    void addRecordTakesTextsAsEditsDo();
    void randomOperationsMatchReference_data();
    void randomOperationsMatchReference();
    void consoleTables_data();
    void consoleTables();
};

// Follows the current record and the two end marks over four rows. recNo() counts from 1 and
// currentRow() from 0, so the last record is 4 for the one and 3 for the other.
void TestTableCursor::navigation()
{
    auto table = makeTable(Order::AsStored);
    for (int id = 1; id <= 4; ++id)
        QVERIFY(addRow(*table, id, QString::number(id)));

    table->first();
    QCOMPARE(table->recNo(), 1);
    QVERIFY(table->bof());
    QVERIFY(!table->eof());
    // Three steps lead from record 1 to record 4. Standing on the last record is not yet the end:
    // a loop that stopped here would miss it.
    table->next();
    table->next();
    table->next();
    QCOMPARE(table->integer(u"Id"_s), 4);
    QVERIFY(!table->eof());
    // The step past the last record sets eof() and leaves the current record where it is.
    table->next();
    QVERIFY(table->eof());
    QCOMPARE(table->recNo(), 4);
    // From the end mark prior() goes to record 3, not back to 4, because 4 was still the current
    // record.
    table->prior();
    QVERIFY(!table->eof());
    QCOMPARE(table->integer(u"Id"_s), 3);
    // last() sets the end mark at once, unlike reaching the same row with next().
    table->last();
    QVERIFY(table->eof());
    QCOMPARE(table->currentRow(), 3);
    table->moveTo(0);
    table->prior();
    QVERIFY(table->bof());
    QCOMPARE(table->currentRow(), 0);
    // Rows out of range are brought to the nearest end: 99 becomes row 3 and -5 becomes row 0.
    table->moveTo(99);
    QCOMPARE(table->currentRow(), 3);
    table->moveTo(-5);
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(walkedIds(*table), QList<int>({ 1, 2, 3, 4 }));
}

void TestTableCursor::emptyTableIsBothEnds()
{
    auto table = makeTable(Order::Ascending);
    table->first();
    // With no record both ends are true together, so a loop over first(), eof() and next() does
    // not run even once. The current row is then -1 and the record number 0.
    QVERIFY(table->eof());
    QVERIFY(table->bof());
    QCOMPARE(table->currentRow(), -1);
    QCOMPARE(table->recNo(), 0);
    QCOMPARE(table->recordCount(), 0);
    QVERIFY(table->isNull(u"Key"_s));
    QVERIFY(!table->deleteRecord());

    // Neither created nor loaded, a table is closed: it refuses to insert but can still be asked
    // for its count.
    Table closed(u"c"_s, { { u"A"_s, FieldKind::Text, 4, {}, false } });
    QVERIFY(!closed.isOpen());
    QVERIFY(!closed.insert());
    QCOMPARE(closed.recordCount(), 0);
}

void TestTableCursor::order_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");

    // Text compares character by character, not as numbers: "10.1" comes before "2.1" because '1'
    // is less than '2', and "1.1" before "1.10" because a prefix comes first.
    const QStringList numbers { u"2.1"_s, u"10.1"_s, u"1.7"_s, u"1.1"_s, u"10.10"_s, u"1.10"_s };
    const QStringList ordinal { u"1.1"_s, u"1.10"_s, u"1.7"_s, u"10.1"_s, u"10.10"_s, u"2.1"_s };
    QStringList reversed = ordinal;
    std::reverse(reversed.begin(), reversed.end());

    QTest::newRow("text as text, ascending")
        << int(FieldKind::Text) << int(Order::Ascending) << numbers << ordinal;
    QTest::newRow("text as text, descending")
        << int(FieldKind::Text) << int(Order::Descending) << numbers << reversed;
    // Capitals have smaller codes than small letters, so "B" comes before "a".
    QTest::newRow("text is case sensitive") << int(FieldKind::Text) << int(Order::Ascending)
                                            << QStringList { u"b"_s, u"B"_s, u"a"_s, u"A"_s }
                                            << QStringList { u"A"_s, u"B"_s, u"a"_s, u"b"_s };
    QTest::newRow("text as stored")
        << int(FieldKind::Text) << int(Order::AsStored) << numbers << numbers;
    // The empty text is stored as an empty field, which sorts below every number, -3 included. In
    // a descending table it therefore comes last.
    QTest::newRow("integer, empty first")
        << int(FieldKind::Integer) << int(Order::Ascending)
        << QStringList { u"10"_s, u"-3"_s, u"2"_s, u""_s, u"7"_s }
        << QStringList { u""_s, u"-3"_s, u"2"_s, u"7"_s, u"10"_s };
    QTest::newRow("integer descending, empty last")
        << int(FieldKind::Integer) << int(Order::Descending)
        << QStringList { u"10"_s, u"-3"_s, u"2"_s, u""_s, u"7"_s }
        << QStringList { u"10"_s, u"7"_s, u"2"_s, u"-3"_s, u""_s };
    // Ordered by moment, not by the text shown: as texts "31/12/2023" would be greater than
    // "01/01/2024" and come first here.
    QTest::newRow("date and time descending")
        << int(FieldKind::DateTime) << int(Order::Descending)
        << QStringList { u"01/01/2024 10:00:00"_s, u"31/12/2023 23:59:59"_s,
               u"01/01/2024 09:59:59"_s }
        << QStringList { u"01/01/2024 10:00:00"_s, u"01/01/2024 09:59:59"_s,
               u"31/12/2023 23:59:59"_s };
}

void TestTableCursor::order()
{
    QFETCH(int, kind);
    QFETCH(int, order);
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);

    auto table = makeTable(Order(order), FieldKind(kind));
    // Rows go in one at a time, so each must find its sorted place among those already there.
    for (int i = 0; i < input.size(); ++i)
        QVERIFY(addRow(*table, i, input.at(i)));
    QCOMPARE(visibleTexts(*table, 1), expected);

    // The same order comes back from a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.xml"_s);
    QVERIFY(table->saveToFile(path));
    // The second table is given the same order before it loads the file.
    auto loaded = makeTable(Order(order), FieldKind(kind));
    QVERIFY(loaded->loadFromFile(path));
    QCOMPARE(visibleTexts(*loaded, 1), expected);
    // The keys alone would also match if they came back joined to the wrong records; the ids show
    // that whole rows kept together.
    QCOMPARE(visibleIds(*loaded), visibleIds(*table));
}

void TestTableCursor::tiesKeepCreationOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<int>>("expected");
    // The keys are B, A, B, A, B for ids 1 to 5. The two A rows come first, then the three B rows,
    // each group in the order it was created.
    QTest::newRow("ascending") << int(Order::Ascending) << QList<int> { 2, 4, 1, 3, 5 };
    // Read backwards, the newest of equal keys comes first (the history's latest row on top).
    QTest::newRow("descending") << int(Order::Descending) << QList<int> { 5, 3, 1, 4, 2 };
}

void TestTableCursor::tiesKeepCreationOrder()
{
    QFETCH(int, order);
    QFETCH(QList<int>, expected);

    auto table = makeTable(Order(order));
    const QStringList keys { u"B"_s, u"A"_s, u"B"_s, u"A"_s, u"B"_s };
    for (int i = 0; i < keys.size(); ++i)
        QVERIFY(addRow(*table, i + 1, keys.at(i)));
    QCOMPARE(visibleIds(*table), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.xml"_s);
    // The tie order must survive the file as well, although nothing in the keys tells rows 2 and 4
    // apart.
    QVERIFY(table->saveToFile(path));
    auto loaded = makeTable(Order(order));
    QVERIFY(loaded->loadFromFile(path));
    QCOMPARE(visibleIds(*loaded), expected);
}

void TestTableCursor::filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<QStringList>("expected");

    // The dot belongs to the pattern, so "10.1" and "11.3" do not match. The wildcard also stands
    // for nothing at all, which lets "1." itself through.
    QTest::newRow("table 1 is not table 10")
        << u"NumTabela like '1.%'"_s << false << QStringList { u"1."_s, u"1.1"_s, u"1.7"_s };
    QTest::newRow("table 10") << u"NumTabela like '10.%'"_s << false << QStringList { u"10.1"_s };
    QTest::newRow("names and keyword in any case")
        << u"numtabela LIKE '2.%'"_s << false << QStringList { u"2.1"_s };
    QTest::newRow("like without wildcard is equality")
        << u"NumTabela like '1.'"_s << false << QStringList { u"1."_s };
    // Fifteen zeros are the beginning of every numeric badge below but equal to none of them, so
    // no row passes.
    QTest::newRow("badge equals needs the whole badge")
        << u"Cracha = '000000000000000'"_s << false << QStringList();
    QTest::newRow("badge equals") << u"Cracha = '0000000000000002'"_s << false
                                  << QStringList { u"1.7"_s, u"11.3"_s };
    QTest::newRow("badge equals, no spaces")
        << u"Cracha='0000000000000002'"_s << false << QStringList { u"1.7"_s, u"11.3"_s };
    QTest::newRow("value is case sensitive") << u"Cracha = 'abc'"_s << false << QStringList();
    // All seven rows in the table's order. "1.7" comes before "10.1" because the dot has a smaller
    // code than '0'.
    QTest::newRow("no filter text")
        << QString() << false
        << QStringList { u"01.1"_s, u"1."_s, u"1.1"_s, u"1.7"_s, u"10.1"_s, u"11.3"_s, u"2.1"_s };
    // A filter the table cannot make sense of lets no row through, and warns, instead of showing
    // everything. This and the next three rows each break a different part of the text: operator,
    // field name, pattern and quotes.
    QTest::newRow("other operator") << u"NumTabela > '1'"_s << true << QStringList();
    QTest::newRow("unknown field") << u"Tabela like '1.%'"_s << true << QStringList();
    QTest::newRow("inner wildcard") << u"NumTabela like '1_%'"_s << true << QStringList();
    QTest::newRow("unquoted") << u"NumTabela like 1.%"_s << true << QStringList();
}

void TestTableCursor::filter()
{
    QFETCH(QString, filter);
    QFETCH(bool, warns);
    QFETCH(QStringList, expected);

    Table table(u"h"_s,
        { { u"NumTabela"_s, FieldKind::Text, 20, {}, false },
            { u"Cracha"_s, FieldKind::Text, 16, {}, false } });
    table.setOrder(u"NumTabela"_s);
    table.createEmpty();
    const QList<std::pair<QString, QString>> rows {
        { u"1.1"_s, u"0000000000000001"_s },
        { u"10.1"_s, u"0000000000000001"_s },
        { u"1.7"_s, u"0000000000000002"_s },
        { u"2.1"_s, {} },
        { u"11.3"_s, u"0000000000000002"_s },
        { u"1."_s, u"ABC"_s },
        { u"01.1"_s, {} },
    };
    for (const auto &[number, cracha] : rows) {
        QVERIFY(table.append());
        table.setValue(u"NumTabela"_s, number);
        table.setValue(u"Cracha"_s, cracha);
        QVERIFY(table.post());
    }

    // Qt Test fails a test whose expected message never comes, so this checks that the warning is
    // given as well as hiding it.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no row will pass"_s));
    // Both calls must succeed even for a text that was not understood; such a filter shows only in
    // its warning and in the empty result.
    QVERIFY(table.setFilterText(filter));
    QVERIFY(table.setFiltered(true));
    QCOMPARE(table.recordCount(), expected.size());
    QStringList walked;
    // Walking with next() must meet the same rows that recordCount() counts. The size limit ends
    // the loop should eof() never come.
    for (table.first(); !table.eof() && walked.size() <= rows.size(); table.next())
        walked.append(table.text(u"NumTabela"_s));
    QCOMPARE(walked, expected);
}

void TestTableCursor::filterSwitchesWithoutLosingText()
{
    auto table = makeTable(Order::Ascending);
    // The keys are id % 3, that is 1, 2, 0, 1, 2, 0 for ids 1 to 6, so '1%' selects ids 1 and 4
    // and '2%' selects ids 2 and 5.
    for (int id = 1; id <= 6; ++id)
        QVERIFY(addRow(*table, id, QString::number(id % 3)));
    int scrolls = 0;
    table->setAfterScroll([&] { ++scrolls; });

    QVERIFY(table->setFilterText(u"Key like '1%'"_s));
    QCOMPARE(table->recordCount(), 6); // not filtered yet
    // Setting the text had no effect while filtering was off. Switching it on selects the first
    // matching row and runs the scroll hook once, not once for each hidden row.
    QVERIFY(table->setFiltered(true));
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 4 }));
    QCOMPARE(scrolls, 1);
    table->moveTo(1);
    QCOMPARE(table->integer(u"Id"_s), 4);

    // Switching the filter off goes to the first row but keeps the text, so that it can be
    // switched on again without being given anew.
    QVERIFY(table->setFiltered(false));
    QCOMPARE(table->recordCount(), 6);
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(table->filterText(), u"Key like '1%'"_s);
    QVERIFY(table->setFiltered(true));
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 4 }));

    table->moveTo(1);
    // With the filter on, a new text takes effect at once. Row 1 was current before; the new
    // selection starts on its first row, id 2.
    QVERIFY(table->setFilterText(u"Key like '2%'"_s));
    QCOMPARE(visibleIds(*table), QList<int>({ 2, 5 }));
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(table->integer(u"Id"_s), 2);
}

void TestTableCursor::filteredCountFollowsChanges()
{
    auto table = makeTable(Order::AsStored);
    // Odd ids get "1.x" and even ones "2.x", which leaves ids 1 and 3 visible.
    for (int id = 1; id <= 4; ++id)
        QVERIFY(addRow(*table, id, id % 2 ? u"1.x"_s : u"2.x"_s));
    table->setFilterText(u"Key like '1.%'"_s);
    table->setFiltered(true);
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 3 }));

    // A matching row appears, one that does not match never shows.
    QVERIFY(addRow(*table, 5, u"1.y"_s));
    QCOMPARE(table->recordCount(), 3);
    QCOMPARE(table->integer(u"Id"_s), 5);
    table->moveTo(0);
    // The blank record goes in before id 1 at row 0. It does not match the filter yet, but hiding
    // it would leave the user nothing to type into.
    QVERIFY(table->insert());
    QCOMPARE(table->visibleRowCount(), 4); // the new record shows while it is being typed
    table->setValue(u"Id"_s, 6);
    table->setValue(u"Key"_s, u"2.y"_s);
    // Posted with a key the filter rejects, record 6 leaves the view, and id 1, which moves up
    // into its row, becomes current.
    QVERIFY(table->post());
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 3, 5 }));
    QCOMPARE(table->integer(u"Id"_s), 1);

    // Edited out of the filter: gone, and its neighbour is current.
    table->moveTo(1);
    QVERIFY(table->edit());
    table->setValue(u"Key"_s, u"3.z"_s);
    QVERIFY(table->post());
    // Record 3 stood at row 1; id 5, which follows it, takes over that row and becomes the current
    // record.
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 5 }));
    QCOMPARE(table->integer(u"Id"_s), 5);

    // Deletes id 5, the current record.
    QVERIFY(table->deleteRecord());
    QCOMPARE(table->recordCount(), 1);
    QVERIFY(table->setFiltered(false));
    // Record 6 was hidden, not lost, and it sits before id 1, where it was inserted. Record 3 is
    // still there too, under its new key; only the deleted id 5 is missing.
    QCOMPARE(visibleIds(*table), QList<int>({ 6, 1, 2, 3, 4 }));
}

void TestTableCursor::locate()
{
    auto table = makeTable(Order::Ascending);
    QVERIFY(addRow(*table, 1, u"B"_s, u"0000000000000005"_s));
    QVERIFY(addRow(*table, 2, u"A"_s, u"0000000000000005"_s));
    QVERIFY(addRow(*table, 3, u"C"_s, u"0000000000000007"_s));
    QVERIFY(addRow(*table, 4, u"A"_s, u"0000000000000009"_s));

    // The first in the table's order, not in creation order.
    QVERIFY(table->locate(u"cracha"_s, u"0000000000000005"_s));
    QCOMPARE(table->integer(u"Id"_s), 2);
    // Converted to the field's kind.
    QVERIFY(table->locate(u"Id"_s, u"3"_s));
    // In key order the ids are 2, 4, 1, 3, so id 3 is at row 3. The searches that find nothing
    // below must leave the current record there.
    QCOMPARE(table->currentRow(), 3);
    // One digit short of the stored badges: a beginning is not a match. The next search shows that
    // case counts in values, though it does not in field names.
    QVERIFY(!table->locate(u"Cracha"_s, u"000000000000000"_s));
    QCOMPARE(table->currentRow(), 3);
    QVERIFY(!table->locate(u"Key"_s, u"a"_s));

    table->setFilterText(u"Cracha = '0000000000000009'"_s);
    table->setFiltered(true);
    // Only rows that pass the filter are searched. Id 2 is hidden, and key "A" therefore finds id
    // 4, although unfiltered id 2 would come first.
    QVERIFY(!table->locate(u"Id"_s, 2));
    QVERIFY(table->locate(u"Key"_s, u"A"_s));
    QCOMPARE(table->integer(u"Id"_s), 4);
}

void TestTableCursor::locateNeverCutsTheKey_data()
{
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<int>("found"); // Id of the row found, 0 for none

    // Stored badges have 16 characters, and row 2 holds "0000000000012345". The keys marked 0 must
    // find nothing, even where fitting them to the field would give exactly that badge.
    QTest::newRow("exact") << QVariant(u"0000000000012345"_s) << 2;
    // Cut to 16 characters this key would become row 2's badge, and the search would answer with
    // somebody else's record.
    QTest::newRow("four more digits") << QVariant(u"00000000000123459999"_s) << 0;
    QTest::newRow("one more letter") << QVariant(u"0000000000012345X"_s) << 0;
    QTest::newRow("as bytes, one more") << QVariant(QByteArray("0000000000012345X")) << 0;
    // Stored texts lose their control characters. Doing the same to the key would join
    // "000000000001" and "2345" into row 2's badge.
    QTest::newRow("a control byte inside")
        << QVariant(u"000000000001\u00012345"_s) << 0;
    QTest::newRow("a character outside Windows-1252")
        << QVariant(u"000000000001234\u4E2D"_s) << 0;
    QTest::newRow("a shorter key is no prefix") << QVariant(u"000000000001234"_s) << 0;
}

void TestTableCursor::locateNeverCutsTheKey()
{
    QFETCH(QVariant, key);
    QFETCH(int, found);
    auto table = makeTable(Order::AsStored);
    QVERIFY(addRow(*table, 1, u"a"_s, u"0000000000012344"_s));
    QVERIFY(addRow(*table, 2, u"b"_s, u"0000000000012345"_s));
    QVERIFY(addRow(*table, 3, u"c"_s, u"0000000000000001"_s));
    // Starts on id 1, which no key here finds, so a search that fails must leave id 1 current and
    // one that succeeds must move to id 2.
    table->first();
    QCOMPARE(table->locate(u"Cracha"_s, key), found != 0);
    QCOMPARE(table->integer(u"Id"_s), found != 0 ? found : 1);
}

void TestTableCursor::insertGoesBeforeCurrent()
{
    auto table = makeTable(Order::AsStored);
    QVERIFY(table->insert()); // into an empty table
    table->setValue(u"Id"_s, 1);
    QVERIFY(table->post());
    QVERIFY(addRow(*table, 2, u"b"_s));
    QVERIFY(addRow(*table, 3, u"c"_s));

    table->moveTo(1);
    // The blank record takes row 1 and pushes id 2 down to row 2. It counts in visibleRowCount(),
    // which is 4, but not in recordCount(), which stays 3 until it is posted.
    QVERIFY(table->insert());
    QCOMPARE(table->state(), Table::State::Insert);
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->visibleRowCount(), 4);
    QCOMPARE(table->recordCount(), 3);
    QVERIFY(table->isNull(u"Id"_s));
    QVERIFY(table->setValue(u"Id"_s, 9));
    // Reading a field of the current record gives what was just written into the buffer, before
    // any post.
    QCOMPARE(table->integer(u"Id"_s), 9);
    QVERIFY(table->post());
    QCOMPARE(table->state(), Table::State::Browse);
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 9, 2, 3 }));
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->integer(u"Id"_s), 9);

    // append() puts the new record after the last row wherever the current record is: here that
    // was row 1, and the new one is at row 4.
    QVERIFY(table->append());
    QCOMPARE(table->currentRow(), 4);
    table->setValue(u"Id"_s, 10);
    QVERIFY(table->post());
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 9, 2, 3, 10 }));

    // The order survives a save and a load.
    QTemporaryDir dir;
    QVERIFY(table->saveToFile(dir.filePath(u"t.xml"_s)));
    auto loaded = makeTable(Order::AsStored);
    QVERIFY(loaded->loadFromFile(dir.filePath(u"t.xml"_s)));
    QCOMPARE(visibleIds(*loaded), QList<int>({ 1, 9, 2, 3, 10 }));
}

void TestTableCursor::cancelInsertRestoresCurrent()
{
    auto table = makeTable(Order::AsStored);
    for (int id = 1; id <= 3; ++id)
        QVERIFY(addRow(*table, id, {}));
    table->moveTo(2);
    // The new record stands at row 2, before id 3. Cancelling takes it away and makes id 3 current
    // again at the same row.
    QVERIFY(table->insert());
    table->setValue(u"Id"_s, 9);
    table->cancel();
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 2, 3 }));
    QCOMPARE(table->currentRow(), 2);
    QCOMPARE(table->integer(u"Id"_s), 3);

    table->moveTo(0);
    // The new record is at the end, far from row 0, yet cancelling must return to the row that was
    // current before the append and not to a neighbour.
    QVERIFY(table->append());
    table->cancel();
    QCOMPARE(table->currentRow(), 0);

    QVERIFY(table->edit());
    // Written only to the buffer: cancel() brings back the stored 1, since nothing reached the
    // record itself.
    table->setValue(u"Id"_s, 7);
    QCOMPARE(table->integer(u"Id"_s), 7);
    table->cancel();
    QCOMPARE(table->integer(u"Id"_s), 1);
    QCOMPARE(table->state(), Table::State::Browse);
}

void TestTableCursor::postResortsAndKeepsCurrent_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("newKey");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<bool>("moves");

    // Rows 1:"B" 2:"D" 3:"F" 4:"H"; row 2 gets a new key.
    QTest::newRow("ascending, to the end")
        << int(Order::Ascending) << u"Z"_s << QList<int> { 1, 3, 4, 2 } << 3 << true;
    QTest::newRow("ascending, to the start")
        << int(Order::Ascending) << u"A"_s << QList<int> { 2, 1, 3, 4 } << 0 << true;
    QTest::newRow("ascending, stays")
        << int(Order::Ascending) << u"C"_s << QList<int> { 1, 2, 3, 4 } << 1 << false;
    QTest::newRow("ascending, stays, key grows")
        << int(Order::Ascending) << u"E"_s << QList<int> { 1, 2, 3, 4 } << 1 << false;
    QTest::newRow("descending, stays")
        << int(Order::Descending) << u"E"_s << QList<int> { 4, 3, 2, 1 } << 2 << false;
    // "G" falls between "F" and "H", so the row passes exactly one neighbour. An insertion place
    // counted while the old row is still in the list would be one too far.
    QTest::newRow("ascending, one further")
        << int(Order::Ascending) << u"G"_s << QList<int> { 1, 3, 2, 4 } << 2 << true;
    QTest::newRow("descending, to the end")
        << int(Order::Descending) << u"A"_s << QList<int> { 4, 3, 1, 2 } << 3 << true;
    QTest::newRow("descending, to the start")
        << int(Order::Descending) << u"Z"_s << QList<int> { 2, 4, 3, 1 } << 0 << true;
    // Among equal keys creation order decides, edited or not: first in an ascending table,
    // last in a descending one.
    QTest::newRow("descending, equal key, younger row first")
        << int(Order::Descending) << u"F"_s << QList<int> { 4, 3, 2, 1 } << 2 << false;
    QTest::newRow("ascending, equal key, older row first")
        << int(Order::Ascending) << u"F"_s << QList<int> { 1, 2, 3, 4 } << 1 << false;
    // The key equals that of id 4, but id 2 was created earlier and goes before it: 1, 3, 2, 4.
    // The descending row below is the same list read backwards.
    QTest::newRow("ascending, equal to a younger row further on")
        << int(Order::Ascending) << u"H"_s << QList<int> { 1, 3, 2, 4 } << 2 << true;
    QTest::newRow("descending, equal to a younger row further on")
        << int(Order::Descending) << u"H"_s << QList<int> { 4, 2, 3, 1 } << 1 << true;
}

void TestTableCursor::postResortsAndKeepsCurrent()
{
    QFETCH(int, order);
    QFETCH(QString, newKey);
    QFETCH(QList<int>, expected);
    QFETCH(int, expectedRow);
    QFETCH(bool, moves);

    auto table = makeTable(Order(order));
    QVERIFY(addRow(*table, 1, u"B"_s));
    QVERIFY(addRow(*table, 2, u"D"_s));
    QVERIFY(addRow(*table, 3, u"F"_s));
    QVERIFY(addRow(*table, 4, u"H"_s));
    QVERIFY(table->locate(u"Id"_s, 2));
    QVERIFY(table->edit());
    QVERIFY(table->setValue(u"Key"_s, newKey));
    // The spies start after the edit has begun, so they count only what post() itself tells the
    // views.
    QSignalSpy removed(table.get(), &Table::rowRemoved);
    QSignalSpy inserted(table.get(), &Table::rowInserted);
    QSignalSpy changed(table.get(), &Table::rowChanged);
    QVERIFY(table->post());
    QCOMPARE(visibleIds(*table), expected);
    // A row that stays in place is one change for a view, not a removal and an insertion.
    QCOMPARE(removed.count(), moves ? 1 : 0);
    QCOMPARE(inserted.count(), moves ? 1 : 0);
    QCOMPARE(changed.count(), moves ? 0 : 1);
    // The first argument of rowInserted is the new row, counted after the old one has been taken
    // out.
    if (moves)
        QCOMPARE(inserted.at(0).at(0).toInt(), expectedRow);
    QCOMPARE(table->currentRow(), expectedRow);
    QCOMPARE(table->integer(u"Id"_s), 2);
    // Landing on the last row by being sorted there is not the same as passing the end, so a loop
    // in progress still visits this record.
    QVERIFY(!table->eof());
}

void TestTableCursor::beforePostMayRefuse()
{
    auto table = makeTable(Order::Ascending);
    QVERIFY(addRow(*table, 1, u"A"_s));
    bool allow = false;
    int asked = 0;
    // Counts each question and answers from a flag, so the test can switch from refusing to
    // allowing while a record is open.
    table->setBeforePost([&] {
        ++asked;
        return allow;
    });

    QVERIFY(table->insert());
    table->setValue(u"Id"_s, 2);
    // A refused post keeps the record open with everything typed into it, so the user can correct
    // it and try again. It is not counted as a record yet.
    QVERIFY(!table->post());
    QCOMPARE(asked, 1);
    QCOMPARE(table->state(), Table::State::Insert);
    QCOMPARE(table->integer(u"Id"_s), 2);
    QCOMPARE(table->recordCount(), 1);
    // Moving on tries to post; refused, it does not move.
    const int row = table->currentRow();
    // Leaving the record asks the hook a second time. Had the move gone ahead after the refusal,
    // the typed values would be lost.
    table->last();
    QCOMPARE(asked, 2);
    QCOMPARE(table->currentRow(), row);
    QCOMPARE(table->state(), Table::State::Insert);
    allow = true;
    QVERIFY(table->post());
    QCOMPARE(table->recordCount(), 2);

    // An edit that is refused leaves the stored record as it was.
    allow = false;
    QVERIFY(table->locate(u"Id"_s, 1));
    // For an edit the refusal keeps the new key in the buffer only; cancel() then shows the stored
    // "A" again.
    QVERIFY(table->edit());
    table->setValue(u"Key"_s, u"Z"_s);
    QVERIFY(!table->post());
    QCOMPARE(table->state(), Table::State::Edit);
    QCOMPARE(table->text(u"Key"_s), u"Z"_s);
    table->cancel();
    QCOMPARE(table->text(u"Key"_s), u"A"_s);

    // The hook sees and may change the record before it is stored (badge padding, say).
    table->setBeforePost([&] {
        // This write happens in the middle of post(), and must go into the record being posted
        // without starting another post. "42" is filled up with 14 zeros to 16 characters.
        table->setValue(u"Cracha"_s, table->text(u"Cracha"_s).rightJustified(16, u'0'));
        return true;
    });
    QVERIFY(table->append());
    table->setValue(u"Cracha"_s, u"42"_s);
    QVERIFY(table->post());
    QCOMPARE(table->text(u"Cracha"_s), u"0000000000000042"_s);
}

void TestTableCursor::beforeInsertMayRefuse()
{
    auto table = makeTable(Order::AsStored);
    QVERIFY(addRow(*table, 1, {}));
    int inserted = 0;
    table->setAfterInsert([&] { ++inserted; });
    // Allows an insert while there are fewer than two records: with one stored it passes, and once
    // the second is posted it refuses.
    table->setBeforeInsert([&] { return table->recordCount() < 2; });

    QSignalSpy rows(table.get(), &Table::rowInserted);
    QVERIFY(table->insert());
    // The after-insert hook runs when the blank record appears, not when it is posted.
    QCOMPARE(inserted, 1);
    table->setValue(u"Id"_s, 2);
    QVERIFY(table->post());
    // A refused insert or append leaves no trace: no state change, no hook, no signal to the views
    // and no extra row.
    QVERIFY(!table->insert());
    QVERIFY(!table->append());
    QCOMPARE(table->state(), Table::State::Browse);
    QCOMPARE(inserted, 1);
    QCOMPARE(rows.count(), 1);
    QCOMPARE(table->visibleRowCount(), 2);

    // Writing a field of an empty table inserts, and so asks the hook too.
    table->emptyTable();
    table->setBeforeInsert([] { return false; });
    // The write has no record to go to and may not create one, so it fails and the table stays
    // empty.
    QVERIFY(!table->setValue(u"Id"_s, 3));
    QCOMPARE(table->visibleRowCount(), 0);
}

void TestTableCursor::hooks()
{
    auto table = makeTable(Order::AsStored);
    for (int id = 1; id <= 3; ++id)
        QVERIFY(addRow(*table, id, u"k"_s + QString::number(id)));

    QList<int> scrolledTo;
    // Set after the rows were added, with row 2 current. The hook runs for real moves only: 0, 1
    // and 2 on the way down and 1 on the way back. The step past the end and the move to the row
    // already current add nothing.
    table->setAfterScroll([&] { scrolledTo.append(table->currentRow()); });
    table->first();
    table->next();
    table->next();
    table->next(); // at the end: no move
    table->prior();
    table->moveTo(1); // already there
    QCOMPARE(scrolledTo, QList<int>({ 0, 1, 2, 1 }));

    QList<int> askedRows;
    // The name is given in lower case and still finds the field "Key". The hook gets the row
    // number, so it can answer for rows other than the current one.
    table->setGetTextHook(u"key"_s, [&](int row, const QVariant &value) {
        askedRows.append(row);
        return u"<"_s + value.toString() + u">"_s;
    });
    QCOMPARE(table->text(u"Key"_s), u"<k2>"_s);
    // Row 2 is asked for while row 1 is current; the hook must be told 2 and not the current row.
    // The value itself, read next, is untouched by the hook.
    QCOMPARE(table->textAt(2, 1), u"<k3>"_s);
    QCOMPARE(askedRows, QList<int>({ 1, 2 }));
    QCOMPARE(table->value(u"Key"_s).toString(), u"k2"_s);

    QStringList given;
    // With this hook set, storing the text is the hook's task. It writes with setValue, which does
    // not come back through the hook: the text is seen once only.
    table->setSetTextHook(u"Key"_s, [&](const QString &text) {
        given.append(text);
        table->setValue(u"Key"_s, text.toUpper());
    });
    QVERIFY(table->setText(u"Key"_s, u"abc"_s));
    // No edit() was called before; writing to a record in Browse starts the edit, also when the
    // write comes from inside the hook.
    QCOMPARE(table->state(), Table::State::Edit); // started by the write
    QCOMPARE(given, QStringList({ u"abc"_s }));
    QVERIFY(table->post());
    QCOMPARE(table->value(u"Key"_s).toString(), u"ABC"_s);
}

void TestTableCursor::setText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");

    // The stored column is what the field holds after the post. For a refused text that is the
    // value it had before, which the test puts there first.
    QTest::newRow("integer") << int(FieldKind::Integer) << u"42"_s << true << QVariant(42);
    QTest::newRow("integer with spaces")
        << int(FieldKind::Integer) << u" -7 "_s << true << QVariant(-7);
    QTest::newRow("integer, empty") << int(FieldKind::Integer) << u""_s << true << QVariant();
    QTest::newRow("integer, not a number")
        << int(FieldKind::Integer) << u"4x"_s << false << QVariant(1);
    QTest::newRow("time hh:mm") << int(FieldKind::Time) << u"08:30"_s << true
                                << QVariant(QTime(8, 30));
    QTest::newRow("time h:mm:ss") << int(FieldKind::Time) << u"8:05:09"_s << true
                                  << QVariant(QTime(8, 5, 9));
    // What an input mask leaves when nothing was typed: blanks around the colon mean an empty
    // time, not a wrong one.
    QTest::newRow("time, blank mask") << int(FieldKind::Time) << u"  :  "_s << true << QVariant();
    QTest::newRow("time, out of range")
        << int(FieldKind::Time) << u"25:00"_s << false << QVariant(QTime(1, 0));
    QTest::newRow("date and time") << int(FieldKind::DateTime) << u"31/12/2023 23:59:59"_s << true
                                   << QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)));
    // A date without a time is taken as midnight. 2024 is a leap year, so 29/02 exists, while
    // 30/02 in the next row does not and is refused.
    QTest::newRow("date alone") << int(FieldKind::DateTime) << u"29/02/2024"_s << true
                                << QVariant(QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    QTest::newRow("date, no such day") << int(FieldKind::DateTime) << u"30/02/2024"_s << false
                                       << QVariant(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    QTest::newRow("text cut to width")
        << int(FieldKind::Text) << u"123456789"_s << true << QVariant(u"12345678"_s);
    QTest::newRow("text, empty is empty") << int(FieldKind::Text) << u""_s << true << QVariant();
}

void TestTableCursor::setText()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);

    auto table = makeTable(Order::AsStored, FieldKind(kind));
    QVERIFY(table->append());
    // What a refused text must leave in place.
    const QVariant before = accepted ? QVariant(u"x"_s) : stored;
    // An accepted text has to replace something. For a refused one the old value is the expected
    // result itself, so the test sees that it was left alone.
    table->setValue(u"Key"_s, before);
    // Refusing must also warn; without the message Qt Test fails the row.
    if (!accepted)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"is not"_s));
    QCOMPARE(table->setText(u"Key"_s, text), accepted);
    // A refused text does not spoil the record: it can still be posted with the old value.
    QVERIFY(table->post());
    QCOMPARE(table->value(u"Key"_s), stored);
}

void TestTableCursor::textIsCutToWidth()
{
    ConsoleTables tables;
    Table &lista = tables.lista();
    lista.createEmpty();
    QVERIFY(lista.append());
    // Both ways of writing cut: setValue takes 20 characters down to 16 here, and setText takes
    // "SIMS" down to the 3 that Retem holds.
    QVERIFY(lista.setValue(u"Cracha"_s, u"12345678901234567890"_s));
    QVERIFY(lista.setText(u"Retem"_s, u"SIMS"_s));
    QVERIFY(lista.setValue(u"Nome"_s, QString(41, u'n')));
    QVERIFY(lista.post());
    QCOMPARE(lista.text(u"Cracha"_s), u"1234567890123456"_s);
    QCOMPARE(lista.text(u"Retem"_s), u"SIM"_s);
    QCOMPARE(lista.text(u"Nome"_s).size(), 40);

    // A file with longer values than the field holds is cut the same way.
    Table wide(u"cdsLista"_s, { { u"Cracha"_s, FieldKind::Text, 30, {}, false } });
    // This table allows 30 characters, so its file carries all 20. The 16-wide field has to cut
    // them on loading, or the table would hold a badge that could never have been typed.
    wide.createEmpty();
    QVERIFY(wide.append());
    wide.setValue(u"Cracha"_s, u"12345678901234567890"_s);
    QVERIFY(wide.post());
    QTemporaryDir dir;
    QVERIFY(wide.saveToFile(dir.filePath(u"Lista.xml"_s)));
    QVERIFY(lista.loadFromFile(dir.filePath(u"Lista.xml"_s)));
    QCOMPARE(lista.text(u"Cracha"_s), u"1234567890123456"_s);
}

void TestTableCursor::textHoldsWhatTheFileCarries_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("held");

    QTest::newRow("plain") << u"ANA"_s << u"ANA"_s;
    // Control characters are left out, with nothing put in their place; tab, carriage return and
    // line feed are the exceptions.
    QTest::newRow("NUL dropped") << u"AN\u0000A"_s << u"ANA"_s;
    QTest::newRow("other controls dropped") << u"\u0001A\u001F\u000BB\u000C"_s << u"AB"_s;
    QTest::newRow("tab, CR, LF kept") << u"a\tb\r\nc"_s << u"a\tb\r\nc"_s;
    QTest::newRow("Windows-1252 letters kept") << u"ção € Œ ™"_s << u"ção € Œ ™"_s;
    // A character Windows-1252 has no byte for becomes one question mark, so the text keeps its
    // length, unlike with dropped controls.
    QTest::newRow("no Windows-1252 byte") << u"a\u4E2Db"_s << u"a?b"_s;
    // This character takes two UTF-16 units in a QString. Replacing unit by unit would give two
    // question marks.
    QTest::newRow("a pair is one character") << u"a\U0001F600b"_s << u"a?b"_s;
    QTest::newRow("C1 control without a byte") << u"a\u0080b"_s << u"a?b"_s;
    QTest::newRow("undefined byte kept") << u"a\u0081b"_s << u"a\u0081b"_s;
    // When nothing remains the field counts as empty, not as a text of length zero; the test asks
    // isNull() for this.
    QTest::newRow("only controls: empty") << u"\u0000\u0001"_s << QString();
    // Two NULs and 19 digits. Dropping first and then cutting to 16 keeps 16 digits; the other way
    // round the NULs would use up two places and only 14 digits would be left.
    QTest::newRow("cut after dropping") << u"\u0000\u00001234567890123456789"_s
                                        << u"1234567890123456"_s;
}

void TestTableCursor::textHoldsWhatTheFileCarries()
{
    QFETCH(QString, given);
    QFETCH(QString, held);
    ConsoleTables tables;
    Table &lista = tables.lista();
    lista.createEmpty();
    QVERIFY(lista.append());
    QVERIFY(lista.setValue(u"Cracha"_s, given));
    // Gives the row a value of its own, so that it is not wholly empty in the cases where Cracha
    // ends up empty.
    QVERIFY(lista.setValue(u"Nome"_s, u"X"_s));
    QVERIFY(lista.post());
    QCOMPARE(lista.value(u"Cracha"_s).toString(), held);
    QCOMPARE(lista.isNull(u"Cracha"_s), held.isEmpty());

    // What the table holds is what its file gives back.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"Lista.xml"_s);
    // The text was already fitted when it was set, so saving and loading must change nothing more.
    QVERIFY(lista.saveToFile(path));
    QVERIFY(lista.loadFromFile(path));
    QCOMPARE(lista.value(u"Cracha"_s).toString(), held);
}

void TestTableCursor::viewsCannotChangeARowOnTheMove_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("posting a new row that moves") << u"post insert"_s;
    QTest::newRow("posting an edit that moves") << u"post edit"_s;
    QTest::newRow("cancelling a new row") << u"cancel"_s;
    QTest::newRow("deleting a row") << u"delete"_s;
}

void TestTableCursor::viewsCannotChangeARowOnTheMove()
{
    // A view told that a row goes (an editor closing as its row leaves, say) tries to write
    // into it, move, post and cancel: all refused, and the table ends as without the view.
    QFETCH(QString, operation);
    auto table = makeTable(Order::Ascending);
    QVERIFY(addRow(*table, 1, u"b"_s));
    QVERIFY(addRow(*table, 2, u"d"_s));
    table->first();

    QList<bool> answers;
    // Runs inside the operation under test, just before a row goes. Each refused call must warn,
    // hence one expected message for each. moveTo() and cancel() give no result that is checked,
    // so only the warning shows that they were refused; the other three add false to answers.
    connect(table.get(), &Table::rowAboutToBeRemoved, table.get(), [&] {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused"_s));
        answers << table->setValue(u"Key"_s, u"z"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused"_s));
        answers << table->setText(u"Key"_s, u"z"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused"_s));
        table->moveTo(1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused"_s));
        answers << table->post();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"refused"_s));
        table->cancel();
    });

    QList<int> expected;
    if (operation == u"post insert") {
        // The blank record opens at row 0, before "b". With key "c" it belongs at row 1, so
        // posting takes the row out and puts it in again, which is what sets off the slot.
        QVERIFY(table->insert());
        table->setValue(u"Id"_s, 3);
        table->setValue(u"Key"_s, u"c"_s);
        QVERIFY(table->post());
        expected = { 1, 3, 2 };
        QCOMPARE(table->integer(u"Id"_s), 3);
        QCOMPARE(table->text(u"Key"_s), u"c"_s);
    } else if (operation == u"post edit") {
        // From "b" to "e" the record passes "d" and moves to the end. The calls from the slot must
        // neither replace "e" by "z" nor leave another row current.
        table->setValue(u"Key"_s, u"e"_s);
        QVERIFY(table->post());
        expected = { 2, 1 };
        QCOMPARE(table->integer(u"Id"_s), 1);
        QCOMPARE(table->text(u"Key"_s), u"e"_s);
    } else if (operation == u"cancel") {
        // Here the row goes for good and does not come back elsewhere; a write let through at this
        // point would land in a record about to vanish.
        QVERIFY(table->insert());
        table->setValue(u"Key"_s, u"c"_s);
        table->cancel();
        expected = { 1, 2 };
    } else {
        QVERIFY(table->deleteRecord());
        expected = { 2 };
    }
    // Exactly three answers also mean that the slot ran once: a second removal signal would have
    // added three more.
    QCOMPARE(answers, QList<bool>({ false, false, false }));
    QCOMPARE(table->state(), Table::State::Browse);
    QCOMPARE(visibleIds(*table), expected);
}

void TestTableCursor::openEditorsCloseBeforeTheTableChanges_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QString>("key"); // the new row's key afterwards, empty when it is gone

    // Leaving the record in a way that posts it asks editors to keep their text; cancel and delete
    // ask them to drop it, since the new record is thrown away.
    QTest::newRow("post") << u"post"_s << true << u"typed"_s;
    QTest::newRow("next") << u"next"_s << true << u"typed"_s;
    QTest::newRow("insert") << u"insert"_s << true << u"typed"_s;
    QTest::newRow("locate") << u"locate"_s << true << u"typed"_s;
    QTest::newRow("cancel") << u"cancel"_s << false << QString();
    QTest::newRow("delete") << u"delete"_s << false << QString();
}

void TestTableCursor::openEditorsCloseBeforeTheTableChanges()
{
    // A view with an open cell editor writes it into the record when asked to commit, so a
    // post includes it and its before-post rule sees it; when told to drop it, it writes
    // nothing.
    QFETCH(QString, operation);
    QFETCH(bool, commit);
    QFETCH(QString, key);
    auto table = makeTable(Order::Ascending);
    QVERIFY(addRow(*table, 1, u"a"_s));
    QString seenByRule;
    table->setBeforePost([&] {
        // Remembers the key as the rule finds it. A post that asked the editors only after running
        // the rule would let it see the record without the typed text.
        seenByRule = table->text(u"Key"_s);
        return true;
    });
    QList<bool> requests;
    bool editorOpen = false;
    // Plays the part of a view with an open editor. This signal comes before the table starts to
    // change, so the write into the record must succeed, unlike one made while a row is being
    // removed.
    connect(table.get(), &Table::closeCellEditors, table.get(), [&](bool keep) {
        requests << keep;
        if (editorOpen && keep)
            QVERIFY(table->setText(u"Key"_s, u"typed"_s));
        editorOpen = false;
    });

    QVERIFY(table->append());
    table->setValue(u"Id"_s, 2);
    // Forgets what was asked while the new record was being started; only the operation below
    // counts.
    requests.clear();
    editorOpen = true;
    if (operation == u"post")
        QVERIFY(table->post());
    else if (operation == u"next")
        table->next();
    else if (operation == u"insert")
        QVERIFY(table->insert());
    else if (operation == u"locate")
        QVERIFY(table->locate(u"Id"_s, 1));
    else if (operation == u"cancel")
        table->cancel();
    else
        QVERIFY(table->deleteRecord());

    QVERIFY(!requests.isEmpty());
    // Only the first request is compared, because an operation may ask more than once, and by then
    // the editor is closed.
    QCOMPARE(requests.first(), commit);
    QVERIFY(!editorOpen);
    // For cancel and delete the key is empty: the rule must not have run at all, as nothing was
    // posted.
    QCOMPARE(seenByRule, key);
    // The two sides differ exactly when the record is found and a key is expected, or when neither
    // is so.
    QVERIFY(table->locate(u"Id"_s, 2) != key.isEmpty());
    if (!key.isEmpty())
        QCOMPARE(table->text(u"Key"_s), key);
}

void TestTableCursor::deleteAndEmpty()
{
    auto table = makeTable(Order::AsStored);
    for (int id = 1; id <= 4; ++id)
        QVERIFY(addRow(*table, id, {}));

    table->moveTo(1);
    QVERIFY(table->deleteRecord());
    // Id 3 moves up into row 1 and becomes current, so deleting needs no move of its own to reach
    // the next record.
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 3, 4 }));
    QCOMPARE(table->integer(u"Id"_s), 3); // the next record
    table->last();
    // The last record has no successor, so the one before it becomes current. last() had set the
    // end mark, and the deletion must clear it.
    QVERIFY(table->deleteRecord());
    QCOMPARE(table->integer(u"Id"_s), 3); // the new last
    QVERIFY(!table->eof());

    // Deleting the record being inserted drops only it.
    QVERIFY(table->insert());
    // A record not yet posted is removed like a cancelled one; the stored record it was opened in
    // front of stays.
    QVERIFY(table->deleteRecord());
    QCOMPARE(visibleIds(*table), QList<int>({ 1, 3 }));

    // The loop that deletes every record ends.
    int guard = 0;
    // There is no next() in the loop: each deletion already leads on to another record, and eof()
    // turns true when none is left. The guard stops the loop after ten rounds should that not
    // happen.
    for (table->first(); !table->eof() && guard < 10; ++guard)
        table->deleteRecord();
    QCOMPARE(table->recordCount(), 0);

    for (int id = 1; id <= 3; ++id)
        QVERIFY(addRow(*table, id, {}));
    // Emptying is not closing: the table stays open at both ends and takes new records at once.
    table->emptyTable();
    QCOMPARE(table->recordCount(), 0);
    QVERIFY(table->isOpen());
    QVERIFY(table->eof());
    QVERIFY(table->bof());
    QCOMPARE(table->currentRow(), -1);
    QVERIFY(addRow(*table, 5, {}));
    QCOMPARE(visibleIds(*table), QList<int>({ 5 }));
}

void TestTableCursor::navigationEndsEdit()
{
    auto table = makeTable(Order::Ascending);
    QVERIFY(addRow(*table, 1, u"B"_s));
    QVERIFY(addRow(*table, 2, u"C"_s));

    // A changed record is posted by moving on (and sorted into place first).
    table->first();
    QVERIFY(table->setValue(u"Key"_s, u"D"_s)); // starts the edit by itself
    QCOMPARE(table->state(), Table::State::Edit);
    // The order of steps matters: the changed record is posted and sorted behind "C" first, and
    // only then is the first row looked up. Done the other way round, the record just moved to the
    // end would stay current.
    table->first();
    QCOMPARE(table->state(), Table::State::Browse);
    QCOMPARE(visibleIds(*table), QList<int>({ 2, 1 }));
    QCOMPARE(table->integer(u"Id"_s), 2);

    // An untouched new record is dropped.
    QVERIFY(table->insert());
    table->last();
    QCOMPARE(table->recordCount(), 2);
    QCOMPARE(table->state(), Table::State::Browse);
}

void TestTableCursor::disabledControlsEmitOneReset()
{
    auto table = makeTable(Order::Descending);
    QVERIFY(addRow(*table, 1, u"A"_s));
    // The spies are made after the first row was added, so from here on each signal counted comes
    // from the block between disabling and enabling.
    QSignalSpy aboutToReset(table.get(), &Table::aboutToReset);
    QSignalSpy reset(table.get(), &Table::rowsReset);
    QSignalSpy inserted(table.get(), &Table::rowInserted);
    QSignalSpy removed(table.get(), &Table::rowRemoved);
    QSignalSpy changed(table.get(), &Table::rowChanged);
    QSignalSpy current(table.get(), &Table::currentChanged);
    QSignalSpy state(table.get(), &Table::stateChanged);
    int scrolls = 0;
    table->setAfterScroll([&] { ++scrolls; });

    // The calls nest: two disables need two enables, so a routine that disables the views can be
    // called from another that has done so already.
    table->disableControls();
    table->disableControls();
    for (int id = 2; id <= 5; ++id)
        QVERIFY(addRow(*table, id, QString::number(id)));
    // In descending order "A" is above the digits, so this goes to id 1 and the next line deletes
    // it. Of ids 2 to 5 the filter then leaves only id 2.
    table->first();
    QVERIFY(table->deleteRecord());
    table->setFilterText(u"Key like '2%'"_s);
    table->setFiltered(true);
    // One disable is still open, so nothing may be sent yet, neither changes of rows nor of the
    // current record or state.
    table->enableControls();
    QVERIFY(table->controlsDisabled());
    const QList<QSignalSpy *> spies { &aboutToReset, &reset, &inserted, &removed, &changed,
        &current, &state };
    for (QSignalSpy *spy : spies)
        QCOMPARE(spy->count(), 0);
    QVERIFY(scrolls > 0); // the hooks run all the same

    table->enableControls();
    QVERIFY(!table->controlsDisabled());
    // Everything done in between arrives as a single reset, with no separate row signals that the
    // views would apply a second time.
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count() + removed.count() + changed.count(), 0);
    QCOMPARE(visibleIds(*table), QList<int>({ 2 }));

    // One more enable than disables changes nothing.
    table->enableControls();
    QCOMPARE(reset.count(), 1);
}

void TestTableCursor::modelFollowsChanges_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("filtered");
    QTest::newRow("as stored") << int(Order::AsStored) << false;
    QTest::newRow("ascending") << int(Order::Ascending) << false;
    QTest::newRow("descending") << int(Order::Descending) << false;
    QTest::newRow("as stored, filtered") << int(Order::AsStored) << true;
    QTest::newRow("ascending, filtered") << int(Order::Ascending) << true;
    QTest::newRow("descending, filtered") << int(Order::Descending) << true;
}

void TestTableCursor::modelFollowsChanges()
{
    QFETCH(int, order);
    QFETCH(bool, filtered);

    auto table = makeTable(Order(order));
    if (filtered) {
        table->setFilterText(u"Key like '1%'"_s);
        table->setFiltered(true);
    }
    TableModel model(table.get(),
        { { u"Id"_s, u"Id"_s }, { u"Key"_s, u"Chave"_s }, { u"Cracha"_s, u"Crachá"_s } });
    // Watches the model's signals for the whole test and reports rows or indexes that do not fit
    // together as test failures, beyond what the comparisons below look at.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Chave"_s);

    // compareModel cannot say which change went wrong, so the label names it. The test goes on
    // after a failure, and later steps may print their own label too.
    const auto step = [&](const char *what) {
        compareModel(model, *table);
        if (QTest::currentTestFailed())
            qWarning("model differs after: %s", what);
    };

    QStringList keys { u"15"_s, u"3"_s, u"12"_s, u"1"_s, u"19"_s, u"2"_s, u"11"_s };
    for (int i = 0; i < keys.size(); ++i) {
        QVERIFY(addRow(*table, i + 1, keys.at(i)));
        step("append");
    }
    table->moveTo(1);
    QVERIFY(table->insert());
    step("insert");
    // The record is still in the buffer: the model must show the value while it is typed, before
    // any post.
    table->setValue(u"Id"_s, 20);
    step("typing");
    table->setValue(u"Key"_s, u"10"_s);
    QVERIFY(table->post());
    step("post insert");
    QVERIFY(table->insert());
    table->cancel();
    step("cancel insert");
    table->first();
    QVERIFY(table->edit());
    // In the unfiltered rows and the filtered ones alike this key may send the record to another
    // place, and it still passes '1%'.
    table->setValue(u"Key"_s, u"199"_s);
    QVERIFY(table->post());
    step("post moved edit");
    table->moveTo(1);
    QVERIFY(table->edit());
    // "9" fails the filter, so in the filtered rows the posted record leaves the view, while in
    // the others it only changes or moves.
    table->setValue(u"Key"_s, u"9"_s);
    QVERIFY(table->post());
    step("post edit out of the filter");
    QVERIFY(table->deleteRecord());
    step("delete");
    // In the rows that began unfiltered no filter text was ever set; switching the filter on then
    // still shows every row.
    table->setFiltered(!filtered);
    step("filter switched");
    // The order of an open table changes in place, and an empty field name takes the order away
    // again. The model has to follow both.
    table->setOrder(u"Id"_s, Qt::DescendingOrder);
    step("order changed");
    table->setOrder(QString());
    step("order removed");
    table->disableControls();
    for (int id = 30; id < 35; ++id)
        QVERIFY(addRow(*table, id, QString::number(id)));
    table->enableControls();
    step("bulk change");

    QTemporaryDir dir;
    QVERIFY(table->saveToFile(dir.filePath(u"t.xml"_s)));
    // The file was saved just before, so the same rows can come back: the model has to go from
    // full to empty and to full again.
    table->emptyTable();
    step("empty");
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(table->loadFromFile(dir.filePath(u"t.xml"_s)));
    step("load");
    QVERIFY(model.rowCount() > 0);
    // A closed table has no rows for its views; the model must not keep showing those it knew.
    table->close();
    step("close");
    QCOMPARE(model.rowCount(), 0);
}

void TestTableCursor::addRecordLeavesTheCurrentRecord_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("key");
    // Three orders, filtered or not, editing or not, and three keys make 36 cases.
    for (const auto &[name, order] : { std::pair { "as stored", Order::AsStored },
             std::pair { "ascending", Order::Ascending }, std::pair { "descending", Order::Descending } }) {
        for (const bool filtered : { false, true }) {
            for (const bool editing : { false, true }) {
                // "10" sorts before the current record ("12"), "19" after it, "5" is filtered out.
                for (const QString &key : { u"10"_s, u"19"_s, u"5"_s }) {
                    QTest::addRow("%s%s%s, key %s", name, filtered ? ", filtered" : "",
                        editing ? ", editing" : "", qPrintable(key))
                        << int(order) << filtered << editing << key;
                }
            }
        }
    }
}

void TestTableCursor::addRecordLeavesTheCurrentRecord()
{
    QFETCH(int, order);
    QFETCH(bool, filtered);
    QFETCH(bool, editing);
    QFETCH(QString, key);

    // The same rows built twice: once with addRecord, once through insert and post; the rows
    // a view sees must be the same, and only the first keeps its current record.
    auto table = makeTable(Order(order));
    auto reference = makeTable(Order(order));
    // Both tables get the same four rows. In ascending order the keys are "11", "12", "15" and
    // "18", with ids 4, 2, 1 and 3.
    for (Table *t : { table.get(), reference.get() }) {
        if (filtered) {
            t->setFilterText(u"Key like '1%'"_s);
            t->setFiltered(true);
        }
        const QStringList keys { u"15"_s, u"12"_s, u"18"_s, u"11"_s };
        for (int i = 0; i < keys.size(); ++i)
            QVERIFY(addRow(*t, i + 1, keys.at(i)));
    }
    QVERIFY(table->locate(u"Id"_s, 2));
    // The edit stays open while the record is added: its text is only in the buffer and must not
    // end up in the new row or be lost.
    if (editing)
        QVERIFY(table->setText(u"Cracha"_s, u"EDITADO"_s));
    TableModel model(table.get(), { { u"Id"_s, u"Id"_s }, { u"Key"_s, u"Chave"_s } });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(table.get(), &Table::currentChanged);

    QVERIFY(table->addRecord({ { u"Id"_s, 9 }, { u"Key"_s, key } }));
    QVERIFY(addRow(*reference, 9, key));
    // A row added after the last one reaches the views on the next turn of the event loop.
    QCoreApplication::sendPostedEvents(&model);

    QCOMPARE(visibleIds(*table), visibleIds(*reference));
    // Without a filter every key shows; with it "5" is stored but the views hear nothing of it.
    const bool shown = !filtered || key.startsWith(u'1');
    QCOMPARE(inserted.count(), shown ? 1 : 0);
    QCOMPARE(removed.count(), 0);
    // In ascending order "10" goes in at the front and the current record slides from row 1 to row
    // 2. It is still the same record, so currentChanged must not be sent.
    QCOMPARE(moved.count(), 0);
    QCOMPARE(table->integer(u"Id"_s), 2);
    QCOMPARE(table->state(), editing ? Table::State::Edit : Table::State::Browse);
    compareModel(model, *table);
    if (editing) {
        // The open edit can still be posted and reaches id 2, although rows may have shifted since
        // it began.
        QVERIFY(table->post());
        QVERIFY(table->locate(u"Id"_s, 2));
        QCOMPARE(table->text(u"Cracha"_s), u"EDITADO"_s);
        QVERIFY(table->locate(u"Id"_s, 9) == shown);
        // The new row was given no Cracha, so anything found here would have come from the open
        // edit's buffer.
        if (shown)
            QVERIFY(table->text(u"Cracha"_s).isEmpty());
    }
}

// What happens next while appended rows are stored but not yet announced to the views. The test
// runs each case once for rows waiting at the end and once for rows at the front.
enum class AfterAppends { NextTurn, InsertElsewhere, RemoveCurrent, MoveOntoOne, EditCurrent, Empty };

void TestTableCursor::appendedRowsReachTheViewsTogether_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("insertions");
    for (const auto &[name, order] : { std::pair { "at the end", Order::Ascending },
             std::pair { "at the front", Order::Descending } }) {
        const auto row = [name](const char *next) -> QTestData & {
            return QTest::addRow("%s, %s", name, next);
        };
        // The last column counts the insertions the model reports. The five waiting rows make one;
        // a row added elsewhere makes a second; emptying the table reports none, since there is
        // nothing left to insert.
        row("next turn of the event loop") << int(order) << int(AfterAppends::NextTurn) << 1;
        row("a row inserted elsewhere") << int(order) << int(AfterAppends::InsertElsewhere) << 2;
        row("a row removed") << int(order) << int(AfterAppends::RemoveCurrent) << 1;
        row("the current record moves onto one") << int(order) << int(AfterAppends::MoveOntoOne) << 1;
        row("a shown row edited") << int(order) << int(AfterAppends::EditCurrent) << 1;
        row("the table emptied") << int(order) << int(AfterAppends::Empty) << 0;
    }
}

void TestTableCursor::appendedRowsReachTheViewsTogether()
{
    QFETCH(int, order);
    QFETCH(int, next);
    QFETCH(int, insertions);

    // A busy site's history: rows written one after the other, each past the newest one.
    auto table = makeTable(Order(order));
    const bool atFront = Order(order) == Order::Descending;
    TableModel model(table.get(), { { u"Id"_s, u"Id"_s }, { u"Key"_s, u"Chave"_s } });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The first row of an empty table is shown at once: it becomes the current record.
    QVERIFY(table->addRecord({ { u"Id"_s, 1 }, { u"Key"_s, u"20"_s } }));
    QCOMPARE(model.rowCount(), 1);
    // Delivers what the first record may have left posted, and the counting starts afresh after
    // it.
    QCoreApplication::sendPostedEvents(&model);
    inserted.clear();

    // The keys are "22" to "26", each beyond the one before, so ascending they go to the end and
    // descending to the front.
    for (int id = 2; id <= 6; ++id)
        QVERIFY(table->addRecord({ { u"Id"_s, id }, { u"Key"_s, QString::number(20 + id) } }));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.rowCount(), 1);
    // Meanwhile the row the views know still shows its record.
    QCOMPARE(model.data(model.index(0, 0)).toInt(), 1);
    // In a descending table the five waiting rows stand in front of id 1: it is row 5 of the table
    // but still row 0 of the model. tableRow() translates, and until the rows are announced the
    // two numbers must not be mixed.
    QCOMPARE(table->valueAt(model.tableRow(0), 0).toInt(), 1);
    QCOMPARE(model.tableRow(0), table->currentRow());

    switch (AfterAppends(next)) {
    case AfterAppends::NextTurn:
        QCoreApplication::sendPostedEvents(&model);
        break;
    case AfterAppends::InsertElsewhere:
        // Sorts between the first row and the new ones.
        QVERIFY(table->addRecord({ { u"Id"_s, 7 }, { u"Key"_s, u"21"_s } }));
        break;
    case AfterAppends::RemoveCurrent:
        // Deletes id 1, the one row the views know. The waiting rows have to be announced before
        // that removal, or the row numbers sent with it would not fit what the views have.
        QVERIFY(table->deleteRecord());
        break;
    case AfterAppends::MoveOntoOne:
        // Goes to id 6, the newest, which the views have not heard of yet. They must get its row
        // before they are told that it is current, or the index would be invalid.
        atFront ? table->first() : table->last();
        QVERIFY(model.index(table->currentRow(), 0).isValid());
        QCOMPARE(model.data(model.index(table->currentRow(), 0)).toInt(), 6);
        break;
    case AfterAppends::EditCurrent:
        // The edited row is id 1, already shown. Its number in the table is not the one the views
        // know, so the waiting rows have to go out first here too.
        QVERIFY(table->setText(u"Cracha"_s, u"EDITADO"_s));
        QVERIFY(table->post());
        break;
    case AfterAppends::Empty:
        table->emptyTable();
        break;
    }
    // Whatever came next, the views saw the five rows first and in one piece.
    compareModel(model, *table);
    QCOMPARE(inserted.count(), insertions);
    if (insertions > 0) {
        // rowsInserted carries the parent, the first row and the last row. Five rows at the front
        // are 0 to 4; at the end, after the one shown, they are 1 to 5.
        QCOMPARE(inserted.first().at(1).toInt(), atFront ? 0 : 1);
        QCOMPARE(inserted.first().at(2).toInt(), atFront ? 4 : 5);
    }
    // Nothing is left to show later.
    QCoreApplication::sendPostedEvents(&model);
    QCOMPARE(inserted.count(), insertions);
    compareModel(model, *table);
    // With nothing waiting, model rows and table rows are the same numbers again.
    QCOMPARE(model.tableRow(0), 0);
}

void TestTableCursor::operatorsNewRecordIsShownAtOnce_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("rows waiting at the end") << int(Order::Ascending);
    QTest::newRow("rows waiting at the front") << int(Order::Descending);
}

// The operator starts a record while history rows wait for the next turn: the grid gets the
// new record's row before the table says it is being inserted, so that it can edit it.
void TestTableCursor::operatorsNewRecordIsShownAtOnce()
{
    QFETCH(int, order);
    auto table = makeTable(Order(order));
    TableModel model(table.get(), { { u"Id"_s, u"Id"_s }, { u"Key"_s, u"Chave"_s } });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(table->addRecord({ { u"Id"_s, 1 }, { u"Key"_s, u"20"_s } }));
    for (int id = 2; id <= 6; ++id)
        QVERIFY(table->addRecord({ { u"Id"_s, id }, { u"Key"_s, QString::number(20 + id) } }));
    // Five of the six rows are still waiting when the operator begins.
    QCOMPARE(model.rowCount(), 1);

    // Stays -1 if the change to Insert is never signalled, which then fails the comparison below.
    int rowsWhenInserting = -1;
    // Looks at the model at the very moment of the signal; checking after append() returns would
    // miss rows that arrive too late for a grid that opens its editor here.
    connect(table.get(), &Table::stateChanged, this, [&] {
        if (table->state() == Table::State::Insert)
            rowsWhenInserting = model.rowCount();
    });
    QVERIFY(table->append());
    // Six records and the blank one: the model must already have seven rows.
    QCOMPARE(rowsWhenInserting, table->visibleRowCount());
    QVERIFY(model.index(table->currentRow(), 0).isValid());
    compareModel(model, *table);
    QVERIFY(table->setValue(u"Id"_s, 7));
    QVERIFY(table->setText(u"Key"_s, u"30"_s));
    // "30" is above all other keys, so in the descending table the record moves from the last row
    // to the first; in both cases the current row must show id 7.
    QVERIFY(table->post());
    compareModel(model, *table);
    QCOMPARE(model.data(model.index(table->currentRow(), 0)).toInt(), 7);
}

void TestTableCursor::addRecordOnAnEmptyTableBecomesCurrent()
{
    auto table = makeTable(Order::Descending);
    QSignalSpy moved(table.get(), &Table::currentChanged);
    QVERIFY(table->addRecord({ { u"Id"_s, 1 }, { u"Key"_s, u"1"_s } }));
    // An empty table has no current record to protect, so the first one added takes that place and
    // is announced once.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(table->currentRow(), 0);
    QVERIFY(!table->eof());
    QCOMPARE(table->integer(u"Id"_s), 1);
    // Descending, the second record goes in above the first. Id 1 remains current and only its row
    // number changes, from 0 to 1, without a signal.
    QVERIFY(table->addRecord({ { u"Id"_s, 2 }, { u"Key"_s, u"2"_s } }));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(visibleIds(*table), (QList<int> { 2, 1 }));
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->integer(u"Id"_s), 1);
}

void TestTableCursor::removeOldestKeepsTheNewest_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("currentId");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<bool>("oneRange");
    // Ids are creation order; the keys order the table.
    const QStringList rising { u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s };
    // Ids 1, 2 and 3 are the oldest and go. Here they are the last three rows, so one range is
    // enough, and id 5 stays current.
    QTest::newRow("newest first, current kept") << int(Order::Descending) << rising << 5 << QList<int> { 6, 5, 4 } << 5 << true;
    // The current record is among those removed; id 4, the last row left, takes over.
    QTest::newRow("newest first, current goes") << int(Order::Descending) << rising << 2 << QList<int> { 6, 5, 4 } << 4 << true;
    QTest::newRow("as stored") << int(Order::AsStored) << rising << 6 << QList<int> { 4, 5, 6 } << 6 << true;
    // Ascending, the ids stand as 3, 1, 5, 6, 2, 4. Removing 1, 2 and 3 leaves a gap at the top
    // and another further down, so the views get a reset instead of ranges. Id 6 survives, but the
    // first row, id 5, is current afterwards.
    QTest::newRow("scattered by the order") << int(Order::Ascending)
                                            << QStringList { u"b"_s, u"e"_s, u"a"_s, u"f"_s, u"c"_s, u"d"_s }
                                            << 6 << QList<int> { 5, 6, 4 } << 5 << false;
}

void TestTableCursor::removeOldestKeepsTheNewest()
{
    QFETCH(int, order);
    QFETCH(QStringList, keys);
    QFETCH(int, currentId);
    QFETCH(QList<int>, left);
    QFETCH(int, currentAfter);
    QFETCH(bool, oneRange);
    auto table = makeTable(Order(order));
    for (int i = 0; i < keys.size(); ++i)
        QVERIFY(table->addRecord({ { u"Id"_s, i + 1 }, { u"Key"_s, keys.at(i) } }));
    TableModel model(table.get(), { { u"Id"_s, u"Id"_s } });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Announces any rows still waiting, so that the signals counted later come from the removal
    // alone.
    model.showWaitingRows();
    QVERIFY(table->locate(u"Id"_s, currentId));
    QSignalSpy ranges(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    QVERIFY(table->removeOldest(3));
    QCOMPARE(visibleIds(*table), left);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(table->integer(u"Id"_s), currentAfter);
    // Either one range or one reset, never both: a view told twice would take the rows out twice.
    QCOMPARE(ranges.size(), oneRange ? 1 : 0);
    QCOMPARE(resets.size(), oneRange ? 0 : 1);
    // New rows still go where the order puts them.
    QVERIFY(table->addRecord({ { u"Id"_s, 7 }, { u"Key"_s, u"9"_s } }));
    // Three rows left and one new one.
    QCOMPARE(table->storedRowCount(), 4);
}

void TestTableCursor::addRecordRefusesUnknownFields()
{
    auto table = makeTable(Order::AsStored);
    // One bad field refuses the whole record: the valid Id is not stored by itself, as the count
    // of 0 below shows.
    QVERIFY(!table->addRecord({ { u"Id"_s, 1 }, { u"Nope"_s, 2 } }));
    QVERIFY(!table->addRecord({ { 0, 1 }, { -1, 2 } }));
    // The number of fields is the first index that is too large; together with -1 above, both
    // edges are covered.
    QVERIFY(!table->addRecord({ { 0, 1 }, { int(table->fields().size()), 2 } }));
    QCOMPARE(table->recordCount(), 0);
    // By index, the same record as by name.
    QVERIFY(table->addRecord({ { table->fieldIndex(u"Key"_s), u"7"_s }, { 0, 3 } }));
    QCOMPARE(table->integer(u"Id"_s), 3);
    QCOMPARE(table->text(u"Key"_s), u"7"_s);
    table->close();
    // A closed table refuses a record whose fields are all valid, whether they are given by name
    // or by index.
    QVERIFY(!table->addRecord({ { u"Id"_s, 1 } }));
    QVERIFY(!table->addRecord({ { 0, 1 } }));

    // A calculated field is never written, by name or by index.
    ConsoleTables tables;
    Table &historico = tables.historico();
    historico.createEmpty();
    // The index is valid and the name known, so only the calculated mark can be the reason for
    // refusing.
    const int calculated = historico.fieldIndex(u"funcionario"_s);
    QVERIFY(historico.fields().at(calculated).calculated);
    QVERIFY(!historico.addRecord({ { u"funcionario"_s, u"Ana"_s } }));
    QVERIFY(!historico.addRecord({ { calculated, u"Ana"_s } }));
    QCOMPARE(historico.recordCount(), 0);
}

void TestTableCursor::modelEditsThroughTable()
{
    ConsoleTables tables;
    Table &historico = tables.historico();
    historico.createEmpty();
    // The calculated field stores nothing: its text is worked out from the badge in the same row,
    // so the row passed in must be used and not the current record.
    historico.setGetTextHook(u"funcionario"_s, [&](int row, const QVariant &) {
        return historico.textAt(row, historico.fieldIndex(u"Cracha"_s)) == u"0000000000000001"_s
            ? u"Ana"_s
            : QString();
    });
    TableModel model(&historico,
        { { u"DataHora"_s, u"Data Hora"_s }, { u"Cracha"_s, u"Crachá"_s },
            { u"funcionario"_s, u"Funcionário"_s } });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    // Records at 08:00, 08:01 and 08:02 with badges ending in 0, 1 and 2. The table runs newest
    // first, so each new one lands at row 0 and badge 1 ends up at row 1.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(historico.append());
        historico.setValue(u"DataHora"_s, start.addSecs(i * 60));
        historico.setValue(u"Cracha"_s, QString::number(i).rightJustified(16, u'0'));
        QVERIFY(historico.post());
        QCOMPARE(historico.currentRow(), 0); // newest first
    }
    QCOMPARE(model.data(model.index(0, 0)).toString(), u"01/01/2024 08:02:00"_s);
    QCOMPARE(model.data(model.index(1, 2)).toString(), u"Ana"_s);
    QCOMPARE(model.data(model.index(0, 2)).toString(), QString());
    // A model is read-only until told otherwise, and setData then refuses even for a valid index.
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 1), u"x"_s));

    model.setEditable(true);
    QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    // A calculated column stays read-only in an editable model, because it has no stored value to
    // write to.
    QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
    // The row is edited in the table's buffer; the view shows the buffer.
    QVERIFY(model.setData(model.index(2, 1), u"0000000000000009"_s));
    QCOMPARE(historico.currentRow(), 2);
    QCOMPARE(historico.state(), Table::State::Edit);
    QCOMPARE(model.data(model.index(2, 1)).toString(), u"0000000000000009"_s);
    // Editing another row posts the first; a date typed later moves its row to the top.
    QVERIFY(model.setData(model.index(1, 0), u"02/01/2024 00:00:00"_s));
    QCOMPARE(historico.state(), Table::State::Edit);
    QVERIFY(historico.post());
    QCOMPARE(model.data(model.index(0, 1)).toString(), u"0000000000000001"_s);
    QCOMPARE(model.data(model.index(0, 2)).toString(), u"Ana"_s);
    QCOMPARE(model.data(model.index(2, 1)).toString(), u"0000000000000009"_s);
    QCOMPARE(model.data(model.index(0, TableModel::ValueRole)).isValid(), false);
    // ValueRole gives the date and time itself, where the default role gives its text.
    QCOMPARE(model.data(model.index(0, 0), TableModel::ValueRole).toDateTime(),
        QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
}

void TestTableCursor::randomOperationsMatchReference_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<quint32>("seed");
    const quint32 seed = 20240601;
    // Each row has a seed of its own, so the six cases go through different sequences, and each
    // sequence is the same on every run.
    QTest::newRow("as stored") << int(Order::AsStored) << false << seed;
    QTest::newRow("ascending") << int(Order::Ascending) << false << seed + 1;
    QTest::newRow("descending") << int(Order::Descending) << false << seed + 2;
    QTest::newRow("as stored, filtered") << int(Order::AsStored) << true << seed + 3;
    QTest::newRow("ascending, filtered") << int(Order::Ascending) << true << seed + 4;
    QTest::newRow("descending, filtered") << int(Order::Descending) << true << seed + 5;
}

// A deliberately naive table: a list in storage order, sorted and filtered afresh each time.
void TestTableCursor::randomOperationsMatchReference()
{
    QFETCH(int, order);
    QFETCH(bool, filtered);
    QFETCH(quint32, seed);
    // Printed so that a failing sequence can be tied to the seed that produced it.
    qInfo("seed %u", seed);

    struct Rec {
        int id;
        QString key;
    };
    QList<Rec> stored; // creation order for ordered tables, table order when as stored
    const auto passes = [&](const Rec &r) { return !filtered || r.key.startsWith(u'1'); };
    // Builds the expected view from scratch on each call, so no error can carry over from an
    // earlier step as it could in a table that updates its order in place.
    const auto view = [&] {
        QList<Rec> rows;
        for (const Rec &r : std::as_const(stored)) {
            if (passes(r))
                rows.append(r);
        }
        if (Order(order) != Order::AsStored) {
            // Empty keys sort first; ties stay in creation order, and a descending table is
            // the ascending one read backwards.
            std::stable_sort(rows.begin(), rows.end(), [&](const Rec &a, const Rec &b) {
                // A null and an empty key compare as equal and below any other text.
                return QString::compare(a.key, b.key) < 0;
            });
            if (Order(order) == Order::Descending)
                std::reverse(rows.begin(), rows.end());
        }
        return rows;
    };
    // The callers pass ids taken from the list itself, so -1 is not expected; it would make the
    // next access fail visibly.
    const auto indexOf = [&](int id) {
        for (int i = 0; i < stored.size(); ++i) {
            if (stored.at(i).id == id)
                return i;
        }
        return -1;
    };

    auto table = makeTable(Order(order));
    if (filtered) {
        table->setFilterText(u"Key like '1%'"_s);
        table->setFiltered(true);
    }
    TableModel model(table.get(), { { u"Id"_s, u"Id"_s }, { u"Key"_s, u"Key"_s } });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // "1" is there twice to make ties more frequent. "2", "9" and the empty key fail the filter,
    // and "1.2" lies between "1" and "10".
    const QStringList keys { u"1"_s, u"10"_s, u"1.2"_s, u"2"_s, QString(), u"9"_s, u"1"_s,
        u"19"_s };
    QRandomGenerator random(seed);
    // The test's own forecast of the current row, worked out without asking the table; -1 stands
    // for an empty view.
    int currentRow = -1;
    int nextId = 1;
    for (int step = 0; step < 600; ++step) {
        const QList<Rec> before = view();
        // 0 to 2 insert, 3 appends, 4 and 5 change a key, 6 deletes and 7 to 9 move. With no
        // current record the ones that need it fall through to the last branch, which does nothing
        // on an empty view, and the comparison still runs.
        const int operation = random.bounded(10);
        const QString key = keys.at(random.bounded(int(keys.size())));
        if (operation < 4) { // insert before the current record, or append
            const bool atEnd = operation == 3;
            // The row at which the blank record stands. It matters when the filter rejects the
            // posted record, because the row that then moves up to this place becomes current.
            const int pending = atEnd ? int(before.size()) : std::max(currentRow, 0);
            const Rec rec { nextId++, key };
            QVERIFY(atEnd ? table->append() : table->insert());
            table->setValue(u"Id"_s, rec.id);
            table->setValue(u"Key"_s, rec.key);
            QVERIFY(table->post());
            // Only a table without an order cares where the record was inserted. The place is
            // found through the id of the visible row, since hidden rows make storage positions
            // differ from view rows. An ordered table records creation order instead, so new
            // records go to the end.
            if (atEnd || pending >= before.size())
                stored.append(rec);
            else if (Order(order) == Order::AsStored)
                stored.insert(indexOf(before.at(pending).id), rec);
            else
                stored.append(rec);
            const QList<Rec> after = view();
            if (passes(rec)) {
                currentRow = int(std::find_if(after.begin(), after.end(), [&](const Rec &r) {
                    return r.id == rec.id;
                }) - after.begin());
            } else {
                // Rejected by the filter, the record leaves its row to the next one, or to the
                // last row if it stood at the end.
                currentRow = after.isEmpty() ? -1 : std::min(pending, int(after.size()) - 1);
            }
        } else if (operation < 6 && currentRow >= 0) { // change the key
            const int id = before.at(currentRow).id;
            QVERIFY(table->edit());
            table->setValue(u"Key"_s, key);
            QVERIFY(table->post());
            // Changed in place: a new key does not make a record younger, so its turn among equal
            // keys stays as it was.
            stored[indexOf(id)].key = key;
            const QList<Rec> after = view();
            if (passes(stored.at(indexOf(id)))) {
                currentRow = int(std::find_if(after.begin(), after.end(), [&](const Rec &r) {
                    return r.id == id;
                }) - after.begin());
            } else {
                // The same rule for a record edited out of the view: the row number stays, limited
                // to the last row left.
                currentRow = after.isEmpty() ? -1 : std::min(currentRow, int(after.size()) - 1);
            }
        } else if (operation < 7 && currentRow >= 0) {
            stored.removeAt(indexOf(before.at(currentRow).id));
            QVERIFY(table->deleteRecord());
            // One row fewer, so the last index is size - 2. Of three rows with row 2 deleted, row
            // 1 becomes current; of a single row, min(0, -1) gives -1, the empty view.
            currentRow = std::min(currentRow, int(before.size()) - 2);
        } else if (!before.isEmpty()) {
            currentRow = random.bounded(int(before.size()));
            table->moveTo(currentRow);
        }

        const QList<Rec> expected = view();
        QList<int> expectedIds;
        for (const Rec &r : expected)
            expectedIds.append(r.id);
        // Checked after every step, so a difference is reported at the operation that caused it
        // and not hundreds of steps later.
        QCOMPARE(visibleIds(*table), expectedIds);
        QCOMPARE(table->recordCount(), expected.size());
        QCOMPARE(table->currentRow(), currentRow);
        compareModel(model, *table);
        // A failure inside compareModel does not end this function. Without the return, the
        // remaining steps would go on from a state already known to be wrong.
        if (QTest::currentTestFailed()) {
            qWarning("differs after step %d (operation %d)", step, operation);
            return;
        }
    }
}

void TestTableCursor::consoleTables_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("orderField");
    QTest::addColumn<int>("sortOrder");
    QTest::addColumn<QStringList>("fields"); // name:kind:width

    QTest::newRow("cdsLista") << u"cdsLista"_s << u"Lista.xml"_s << u"Cracha"_s
                              << int(Qt::AscendingOrder)
                              << QStringList { u"Cracha:T:16"_s, u"Nome:T:40"_s, u"Estado:T:10"_s,
                                     u"Linha1:T:16"_s, u"Linha2:T:16"_s, u"ExigeDigital:T:3"_s,
                                     u"Retem:T:3"_s };
    // The empty file name is expected: this table has none, unlike the other six.
    QTest::newRow("cdsHistorico") << u"cdsHistorico"_s << QString() << u"DataHora"_s
                                  << int(Qt::DescendingOrder)
                                  << QStringList { u"DataHora:D:0"_s, u"Cracha:T:16"_s,
                                         u"Estado:T:20"_s, u"Terminal:I:0"_s, u"funcionario:C:40"_s,
                                         u"Sentido:T:18"_s, u"TipoTerminal:T:20"_s };
    // No order field: the sort order given here only fills the column, as the test compares it
    // only when there is a field to order by.
    QTest::newRow("cdsDigitais") << u"cdsDigitais"_s << u"Digital.xml"_s << QString()
                                 << int(Qt::AscendingOrder)
                                 << QStringList { u"Cracha:T:16"_s, u"Digital:B:0"_s,
                                        u"Dedo:I:0"_s };
    QTest::newRow("cdsListaCad") << u"cdsListaCad"_s << u"ListaCad.xml"_s << QString()
                                 << int(Qt::AscendingOrder)
                                 << QStringList { u"Codigo:T:16"_s, u"Nome:T:16"_s,
                                        u"Horario:T:2"_s, u"Libterminal:T:2"_s, u"Leitores:T:2"_s };
    // Three periods with four times each give twelve time fields, from "1PerEntIni" to
    // "3PerSaiFim"; NumTabela follows as the thirteenth.
    QStringList horarios;
    for (const auto &period : { u"1"_s, u"2"_s, u"3"_s }) {
        for (const auto &window :
            { u"PerEntIni"_s, u"PerEntFim"_s, u"PerSaiIni"_s, u"PerSaiFim"_s })
            horarios.append(period + window + u":H:0"_s);
    }
    horarios.append(u"NumTabela:T:20"_s);
    QTest::newRow("cdsHorarios") << u"cdsHorarios"_s << u"Horarios.xml"_s << u"NumTabela"_s
                                 << int(Qt::AscendingOrder) << horarios;
    QTest::newRow("cdsSinaleiros")
        << u"cdsSinaleiros"_s << u"Sinaleiro.xml"_s << QString() << int(Qt::AscendingOrder)
        << QStringList { u"Duracao:I:0"_s, u"DiaSemana:I:0"_s, u"Hora:H:0"_s };
    QTest::newRow("cdsListaSAT") << u"cdsListaSAT"_s << u"ListaSAT.xml"_s << u"Cracha"_s
                                 << int(Qt::AscendingOrder) << QStringList { u"Cracha:T:16"_s };
}

void TestTableCursor::consoleTables()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(QString, orderField);
    QFETCH(int, sortOrder);
    QFETCH(QStringList, fields);

    ConsoleTables tables;
    // Looked up in capitals on purpose: the name must be found in any case, and name() must still
    // give the declared spelling.
    Table *table = tables.byName(name.toUpper());
    QVERIFY(table);
    QCOMPARE(table->name(), name);
    QCOMPARE(table->fileName(), file);
    QCOMPARE(table->orderField(), orderField);
    if (!orderField.isEmpty())
        QCOMPARE(int(table->sortOrder()), sortOrder);
    // The tables come defined but closed; a user has to create or load each one before adding
    // records.
    QVERIFY(!table->isOpen());

    QStringList actual;
    for (const FieldDef &field : table->fields()) {
        QString kind;
        switch (field.kind) {
        case FieldKind::Text:
            kind = field.calculated ? u"C"_s : u"T"_s;
            break;
        case FieldKind::Integer:
            kind = u"I"_s;
            break;
        case FieldKind::Time:
            kind = u"H"_s;
            break;
        case FieldKind::DateTime:
            kind = u"D"_s;
            break;
        case FieldKind::Blob:
            kind = u"B"_s;
            // The kind letter says nothing of the subtype, so it is checked here for each blob
            // field.
            QCOMPARE(field.subtype, u"Text"_s);
            break;
        }
        actual.append(u"%1:%2:%3"_s.arg(field.name, kind).arg(field.width));
    }
    QCOMPARE(actual, fields);
    QVERIFY(tables.all().contains(table));
    // Seven, one for each data row above: a new table needs a row there as well as a new number
    // here.
    QCOMPARE(tables.all().size(), 7);
    QVERIFY(!tables.byName(u"cdsNada"_s));
}

void TestTableCursor::fieldsAreFoundByNameInAnyCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("field");
    QTest::newRow("as declared") << u"Cracha"_s << 2;
    QTest::newRow("lower case") << u"cracha"_s << 2;
    QTest::newRow("upper case") << u"CRACHA"_s << 2;
    QTest::newRow("short name in another case") << u"iD"_s << 0;
    // The length fits and only the last letter differs, so a lookup that judged by length or by
    // the first letters would be caught; the two rows below differ in length alone.
    QTest::newRow("same length, other letters") << u"Crachx"_s << -1;
    QTest::newRow("longer") << u"Crachas"_s << -1;
    QTest::newRow("shorter") << u"Crach"_s << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestTableCursor::fieldsAreFoundByNameInAnyCase()
{
    QFETCH(QString, name);
    QFETCH(int, field);
    const auto table = makeTable(Order::AsStored);
    QCOMPARE(table->fieldIndex(name), field);
}

void TestTableCursor::addRecordTakesTextsAsEditsDo_data()
{
    QTest::addColumn<QVariant>("value");
    // No expected text is listed: the value set through the edit buffer is the measure, so both
    // paths must change together.
    QTest::newRow("plain") << QVariant(u"abc"_s);
    // Ten characters for a field of 8, so both paths must cut it.
    QTest::newRow("longer than the field") << QVariant(u"0123456789"_s);
    QTest::newRow("control characters") << QVariant(u"a\x01b\tc"_s);
    QTest::newRow("outside Windows-1252") << QVariant(u"Jo\u00E3o \u4E2D"_s);
    QTest::newRow("empty") << QVariant(QString());
    // This row and the next give a text field something that is not a string, which must be
    // converted as setValue converts it.
    QTest::newRow("bytes, not a string") << QVariant(QByteArray("bytes"));
    QTest::newRow("a number") << QVariant(42);
}

// A text a record is added with is held as the same text set through the edit buffer: cut to
// the field's width, without the characters a table never keeps.
void TestTableCursor::addRecordTakesTextsAsEditsDo()
{
    QFETCH(QVariant, value);
    auto added = makeTable(Order::AsStored);
    auto edited = makeTable(Order::AsStored);
    // Fields by index: 0 is Id and 1 is Key.
    QVERIFY(added->addRecord({ { 0, 1 }, { 1, value } }));
    QVERIFY(edited->append() && edited->setValue(u"Id"_s, 1) && edited->setValue(u"Key"_s, value)
        && edited->post());
    QCOMPARE(added->valueAt(0, 1), edited->valueAt(0, 1));
    QCOMPARE(added->textAt(0, 1), edited->textAt(0, 1));
    // Guards against both paths agreeing on a text that is too long; 8 is the width of Key in
    // makeTable.
    QVERIFY(added->textAt(0, 1).size() <= 8);
}

// No GUI is needed: the models are used without any view. The moc file is included below because
// the class is declared in this source file.
QTEST_GUILESS_MAIN(TestTableCursor)
#include "tst_tablecursor.moc"
