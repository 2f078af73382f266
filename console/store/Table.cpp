/*
 * Keeps a table's records in memory with one current record and one edit buffer, and tells
 * attached views about changes. Rows lie in m_rows in storage order; order and filter turn that
 * into the base rows a view sees, and an insert in progress shows one extra row that exists only
 * in the buffer. Navigation, ordering and filtering go through endEdit first, which posts a
 * modified record and cancels an untouched one. A posted buffer is packed into a row and placed by
 * key, or where the insert began. Structural changes run with m_changing set, so a view reacting
 * to a signal cannot move or edit the table; the scroll and insert hooks run after it is released
 * and may do both.
 */
#include "store/Table.h"

#include "store/DataPacketReader.h"
#include "store/DataPacketWriter.h"
#include "store/FieldValue.h"
#include "store/StorableText.h"

#include <QLoggingCategory>
#include <QScopedValueRollback>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcStore, "zpt.store", QtInfoMsg)

namespace
{

// The engine counts days from 30 December 1899; a time read as a date and time falls on it.
const QDate kDayZero(1899, 12, 30);

} // namespace

// The hook lists take their size from m_fields, and members are initialised in the order the class
// declares them, so m_fields has to be declared before both lists. There is one hook slot for each
// field, and an empty slot means the default conversion.
Table::Table(QString name, QList<FieldDef> fields, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_fields(std::move(fields))
    , m_getText(m_fields.size())
    , m_setText(m_fields.size())
{
}

Table::~Table() = default;

int Table::fieldIndex(const QString &name) const
{
    // Called by name several times for every access decision: names nearly always come as
    // declared, so the exact match is tried first, and only names of the same length are
    // compared without regard to case.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (name == m_fields.at(i).name)
            return i;
    }
    // Reached only when no field has exactly this spelling, so of two names that differ in case
    // alone the exact one wins, whatever their order.
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString &declared = m_fields.at(i).name;
        if (name.size() == declared.size() && name.compare(declared, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// --- rows and visible rows -------------------------------------------------------------------

bool Table::passes(const PackedRow &row) const
{
    if (!filterActive())
        return true;
    // An active filter whose field index is out of range lets no row through, rather than all of
    // them. Only the filtered field is unpacked from the row.
    const int field = m_filter.fieldIndex();
    return field >= 0 && field < m_fields.size()
        && m_filter.matches(row.value(m_fields.at(field).kind, field));
}

bool Table::passes(const QVariantList &values) const
{
    if (!filterActive())
        return true;
    // The same test for values still in the edit buffer, which commitEdit needs before it has
    // stored them.
    const int field = m_filter.fieldIndex();
    return field >= 0 && field < values.size() && m_filter.matches(values.at(field));
}

// Rebuilds the list of storage positions that pass the filter, in the order they are shown. It is
// built on demand, so whatever changes the rows, the order or the filter must call
// invalidateVisible before the next lookup, or base rows would point at the wrong storage.
void Table::ensureVisible() const
{
    if (m_visibleValid)
        return;
    m_visible.clear();
    const int n = int(m_rows.size());
    if (reversed()) {
        for (int s = n - 1; s >= 0; --s) {
            if (passes(m_rows[s].values))
                m_visible.push_back(s);
        }
    } else {
        for (int s = 0; s < n; ++s) {
            if (passes(m_rows[s].values))
                m_visible.push_back(s);
        }
    }
    m_visibleValid = true;
}

int Table::baseCount() const
{
    // Without a filter every stored row counts, so the visible list is neither built nor read; a
    // reversed order needs only arithmetic.
    if (!filterActive())
        return int(m_rows.size());
    ensureVisible();
    return int(m_visible.size());
}

// Turns a row as shown, not counting a pending insert, into its position in m_rows. The row is not
// checked here: it must lie in 0 to baseCount() - 1. With 5 unfiltered rows read backwards, base
// row 0 is storage 4.
int Table::storageOf(int baseRow) const
{
    if (filterActive()) {
        ensureVisible();
        return m_visible[baseRow];
    }
    return reversed() ? int(m_rows.size()) - 1 - baseRow : baseRow;
}

// The inverse of storageOf, with -1 for a row that the filter hides.
int Table::baseRowOfStorage(int storage) const
{
    if (!filterActive())
        return reversed() ? int(m_rows.size()) - 1 - storage : storage;
    ensureVisible();
    // The visible list runs through the storage in one direction, so it can be searched.
    const auto it = reversed()
        ? std::lower_bound(m_visible.begin(), m_visible.end(), storage, std::greater<int>())
        : std::lower_bound(m_visible.begin(), m_visible.end(), storage);
    return (it != m_visible.end() && *it == storage) ? int(it - m_visible.begin()) : -1;
}

int Table::baseRowsBefore(int storage) const
{
    // How many visible rows will come before a row put at this storage position (worked out
    // before it is put there). Read backwards, the rows at or after the position come first.
    if (!filterActive())
        return reversed() ? int(m_rows.size()) - storage : storage;
    // For example, a reversed list showing storage 7, 4 and 2 gives 2 for position 4: the rows at
    // 7 and 4 come first, the one at 4 because the insertion pushes it up to 5. Read forwards, 2,
    // 4 and 7 give 1, as only the row at 2 lies before it.
    ensureVisible();
    const auto it = reversed()
        ? std::upper_bound(m_visible.begin(), m_visible.end(), storage, std::greater<int>())
        : std::lower_bound(m_visible.begin(), m_visible.end(), storage);
    return int(it - m_visible.begin());
}

// Serials come from a counter and differ between rows, so no two rows are ever equivalent here.
// That is why std::sort, which is not stable, still gives one definite order. It may only be
// called while an order field is set.
bool Table::storageLess(const Row &a, const Row &b) const
{
    const int c = PackedRow::compare(
        m_fields.at(m_orderField).kind, a.values.raw(m_orderField), b.values.raw(m_orderField));
    if (c != 0)
        return c < 0;
    // Equal keys are stored in creation order. A descending table reads its storage
    // backwards, so there the newest of equal keys comes first: the history's latest row is
    // on top even within one second, and appending it stays a plain push at the end.
    return a.serial < b.serial;
}

int Table::sortedPosition(const Row &row) const
{
    // The common case - the history's newest row, a list generated in order - goes last.
    if (m_rows.empty() || !storageLess(row, m_rows.back()))
        return int(m_rows.size());
    // The binary search counts on m_rows being sorted by storageLess already, so each insertion
    // into an ordered table has to use the position found here.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), row,
        [this](const Row &a, const Row &b) { return storageLess(a, b); });
    return int(it - m_rows.begin());
}

void Table::sortRows()
{
    if (ordered()) {
        const auto less = [this](const Row &a, const Row &b) { return storageLess(a, b); };
        if (!std::is_sorted(m_rows.begin(), m_rows.end(), less))
            std::sort(m_rows.begin(), m_rows.end(), less);
    } else {
        // Back to as stored: the order in which the rows were created (as they are after a
        // load, where the check spares a sort).
        const auto created = [](const Row &a, const Row &b) { return a.serial < b.serial; };
        if (!std::is_sorted(m_rows.begin(), m_rows.end(), created))
            std::sort(m_rows.begin(), m_rows.end(), created);
    }
}

bool Table::cellAt(int visibleRow, int field, QVariant *value) const
{
    // On false the caller's value is left untouched; valueAt relies on that to return a null
    // variant for a bad row, a bad field or a closed table.
    if (visibleRow < 0 || visibleRow >= visibleRowCount() || field < 0 || field >= m_fields.size())
        return false;
    if (m_state == State::Insert) {
        if (visibleRow == m_pendingRow) {
            *value = m_buffer.value(field);
            return true;
        }
        // Rows below the pending one are shown one further down than they are stored. With the
        // pending row at 2, visible row 3 is base row 2.
        if (visibleRow > m_pendingRow)
            --visibleRow;
    } else if (m_state == State::Edit && visibleRow == m_current) {
        *value = m_buffer.value(field);
        return true;
    }
    *value = m_rows[storageOf(visibleRow)].values.value(m_fields.at(field).kind, field);
    return true;
}

// Finds a row by its serial, the one thing that stays the same when sorting moves it. Gives -1
// when the row is gone or hidden by the filter.
int Table::rowOf(quint64 serial) const
{
    for (int s = 0; s < int(m_rows.size()); ++s) {
        if (m_rows[s].serial == serial)
            return baseRowOfStorage(s);
    }
    return -1;
}

// --- opening, loading, saving ----------------------------------------------------------------

bool Table::refusedWhileChanging(const char *what) const
{
    // The flag is set while signals go out around a change, when row numbers and contents may not
    // agree yet. A view that calls back in at that point gets a refusal and a log line instead of
    // changing the rows underneath the caller.
    if (!m_changing)
        return false;
    qCWarning(lcStore) << m_name << what
                       << "refused: the table is telling its views about a change";
    return true;
}

void Table::closeViewEditors(bool commit)
{
    // Not sent while a change is under way, because an editor that writes its text back then would
    // only be refused.
    if (notifying() && !m_changing)
        emit closeCellEditors(commit);
}

// Common end for closing, emptying and a failed load: rows and any unposted edit are thrown away
// without the post hook, and the scroll hook is not run either.
void Table::dropRows(State newState)
{
    if (refusedWhileChanging("reset"))
        return;
    closeViewEditors(false);
    const QScopedValueRollback changing(m_changing, true);
    if (notifying())
        emit aboutToReset();
    const State old = m_state;
    m_rows.clear();
    // Clearing a vector keeps its capacity; this asks for the memory of a long list to be given
    // back.
    m_rows.shrink_to_fit();
    invalidateVisible();
    m_buffer.clear();
    m_modified = false;
    m_pendingRow = -1;
    m_state = newState;
    m_current = -1;
    // With no rows the table is at its beginning and its end at once, so a loop that runs until
    // either end stops before its first pass.
    m_bof = m_eof = true;
    if (notifying()) {
        emit rowsReset();
        emit currentChanged(-1);
        if (old != newState)
            emit stateChanged();
    }
}

void Table::createEmpty()
{
    dropRows(State::Browse);
}

void Table::open()
{
    if (isOpen() || refusedWhileChanging("open"))
        return;
    const int n = baseCount();
    {
        const QScopedValueRollback changing(m_changing, true);
        if (notifying())
            emit aboutToReset();
        m_state = State::Browse;
        m_current = n > 0 ? 0 : -1;
        m_bof = true;
        m_eof = n == 0;
        if (notifying()) {
            emit rowsReset();
            emit stateChanged();
            emit currentChanged(m_current);
        }
    }
    // Run after the block, so that m_changing is back to false and the hook may move or edit the
    // table.
    if (n > 0)
        runAfterScroll();
}

// Closing discards the rows as well as the state, so a table opened again afterwards starts
// without them.
void Table::close()
{
    dropRows(State::Inactive);
}

bool Table::loadFromFile(const QString &path, QString *error, QStringList *packetFields)
{
    if (refusedWhileChanging("load")) {
        if (error)
            *error = u"the table is busy"_s;
        return false;
    }
    DataPacketReader reader(m_fields);
    if (!reader.readFile(path)) {
        qCWarning(lcStore) << m_name << reader.errorString();
        // A file that cannot be read leaves the table closed and empty, not holding the rows it
        // had before.
        dropRows(State::Inactive);
        if (error)
            *error = reader.errorString();
        return false;
    }
    // The file has been read completely before anything in the table is touched, so the views get
    // a single reset, from the old rows to the new ones.
    std::vector<PackedRow> rows = reader.takeRows();
    if (packetFields)
        *packetFields = reader.packetFields();

    closeViewEditors(false);
    int n = 0;
    {
        const QScopedValueRollback changing(m_changing, true);
        if (notifying())
            emit aboutToReset();
        const State old = m_state;
        m_rows.clear();
        m_rows.reserve(rows.size());
        // Serials are given in file order, so creation order is file order until rows are added,
        // and rows with equal keys keep the file's order when sorted.
        for (PackedRow &values : rows)
            m_rows.push_back(Row { std::move(values), m_nextSerial++ });
        rows.clear();
        sortRows();
        invalidateVisible();
        m_buffer.clear();
        m_modified = false;
        m_pendingRow = -1;
        m_state = State::Browse;
        n = baseCount();
        m_current = n > 0 ? 0 : -1;
        m_bof = true;
        m_eof = n == 0;
        if (notifying()) {
            emit rowsReset();
            if (old != m_state)
                emit stateChanged();
            emit currentChanged(m_current);
        }
    }
    if (n > 0)
        runAfterScroll();
    return true;
}

bool Table::saveToFile(const QString &path, QString *error) const
{
    // Writes what is in m_rows: rows hidden by the filter are included, while a record still being
    // edited or inserted is not until it is posted.
    DataPacketWriter writer(m_fields);
    // Rows go out in creation order for equal keys, so a file loads back into the same order.
    writer.addRows(m_rows, [](const Row &row) -> const PackedRow & { return row.values; });
    QString message;
    if (writer.writeFile(path, &message))
        return true;
    qCWarning(lcStore) << m_name << message;
    if (error)
        *error = message;
    return false;
}

// --- navigation ------------------------------------------------------------------------------

int Table::recordCount() const
{
    return isOpen() ? baseCount() : 0;
}

int Table::visibleRowCount() const
{
    if (!isOpen())
        return 0;
    // The record being inserted has a row on screen but none in m_rows, hence the extra one.
    // recordCount leaves it out.
    return baseCount() + (m_state == State::Insert ? 1 : 0);
}

void Table::runAfterScroll()
{
    if (m_afterScroll)
        m_afterScroll();
}

// Sets the current row and tells the views only if it differs. The scroll hook also runs for an
// unchanged row when always is set, which first and last use and the single steps do not.
void Table::moveCurrent(int visibleRow, bool always)
{
    const bool changed = visibleRow != m_current;
    m_current = visibleRow;
    if (changed && notifying())
        emit currentChanged(visibleRow);
    if (changed || always)
        runAfterScroll();
}

void Table::first()
{
    if (!isOpen() || !endEdit())
        return;
    // Counted after endEdit, since posting may add a row, or move one out of the filter.
    const int n = baseCount();
    m_bof = true;
    m_eof = n == 0;
    moveCurrent(n > 0 ? 0 : -1, true);
}

void Table::last()
{
    if (!isOpen() || !endEdit())
        return;
    const int n = baseCount();
    m_eof = true;
    m_bof = n == 0;
    // An empty table gives n - 1 = -1, which is the value for no current record.
    moveCurrent(n - 1, true);
}

void Table::next()
{
    if (!isOpen() || !endEdit())
        return;
    // m_current is read after endEdit, because posting can move the record to another row. On the
    // last row only the end flag is set and the current record stays, so a loop over the rows ends
    // by testing that flag.
    if (m_current + 1 < baseCount()) {
        m_bof = m_eof = false;
        moveCurrent(m_current + 1, false);
    } else {
        m_eof = true;
    }
}

void Table::prior()
{
    if (!isOpen() || !endEdit())
        return;
    if (m_current > 0) {
        m_bof = m_eof = false;
        moveCurrent(m_current - 1, false);
    } else {
        m_bof = true;
    }
}

void Table::moveTo(int visibleRow)
{
    if (!isOpen() || !endEdit())
        return;
    const int n = baseCount();
    // Handled apart because std::clamp needs its lower bound not to exceed the upper one, and with
    // no rows they would be 0 and -1.
    if (n == 0) {
        m_bof = m_eof = true;
        moveCurrent(-1, false);
        return;
    }
    m_bof = m_eof = false;
    moveCurrent(std::clamp(visibleRow, 0, n - 1), false);
}

bool Table::locate(const QString &field, const QVariant &value)
{
    // An unknown field is turned down before endEdit, so a wrong name does not post or cancel the
    // record being edited.
    const int index = fieldIndex(field);
    if (index < 0) {
        qCWarning(lcStore) << m_name << "locate: no field" << field;
        return false;
    }
    if (!isOpen() || !endEdit())
        return false;
    const FieldDef &def = m_fields.at(index);
    // A text field holds what storableText leaves of a text. A key it would change (a badge
    // longer than the field, one with a stray control byte) equals no value held, and must
    // not be cut down to one that does.
    if (def.kind == FieldKind::Text && !value.isNull()) {
        const QString key = FieldValue::textOf(value);
        if (storableText(key, def.width) != key)
            return false;
    }
    // Values are compared as the rows keep them: equal values are equal bytes, except for a
    // date and time, where the same moment can be kept in local time or with its offset.
    QByteArray wanted;
    PackedRow::appendValue(wanted, def.kind, FieldValue::convert(def, value));
    const auto equal = [&](QByteArrayView candidate) {
        return def.kind == FieldKind::DateTime
            ? PackedRow::compare(def.kind, candidate, wanted) == 0
            : candidate == QByteArrayView(wanted);
    };
    // The search starts from the first shown row, not from the current one, and rows hidden by the
    // filter are not found. Without a match the current row stays where it is, though an edit in
    // progress has already been ended.
    const int n = baseCount();
    for (int row = 0; row < n; ++row) {
        if (equal(m_rows[storageOf(row)].values.raw(index))) {
            m_bof = m_eof = false;
            moveCurrent(row, false);
            return true;
        }
    }
    return false;
}

// --- editing ---------------------------------------------------------------------------------

bool Table::endEdit()
{
    if (refusedWhileChanging("leaving the record"))
        return false;
    // Comes before the look at m_modified: text written back by a closing cell editor marks the
    // record modified, and would be lost in the cancel below if the order were turned round.
    closeViewEditors(true);
    if (m_state != State::Edit && m_state != State::Insert)
        return true;
    // An insert or edit in which nothing was written is dropped silently, so an untouched new row
    // leaves no empty record. A post that is refused makes endEdit fail, and the caller then stays
    // on the record.
    if (m_modified)
        return post();
    cancel();
    return true;
}

bool Table::insert()
{
    return beginInsert(false);
}

bool Table::append()
{
    return beginInsert(true);
}

bool Table::beginInsert(bool atEnd)
{
    if (!isOpen() || !endEdit())
        return false;
    if (m_beforeInsert && !m_beforeInsert())
        return false;
    const int base = baseCount();
    // An insert goes at the current row and pushes it down. An empty table gives row 0 with base
    // 0, a row storageOf cannot look up, so such a record is set to go to the end of storage, like
    // an appended one.
    const int row = atEnd ? base : std::max(m_current, 0);
    m_pendingStorage = row < base ? storageOf(row) : int(m_rows.size());
    // Kept so that cancel can go back to the record that was current before the insert.
    m_currentBeforeInsert = m_current;

    {
        const QScopedValueRollback changing(m_changing, true);
        if (notifying())
            emit rowAboutToBeInserted(row);
        m_buffer = QVariantList(m_fields.size());
        m_modified = false;
        m_state = State::Insert;
        m_pendingRow = row;
        m_current = row;
        m_bof = m_eof = false;
        if (notifying()) {
            emit rowInserted(row);
            emit stateChanged();
            emit currentChanged(row);
        }
    }
    // This hook is where a new record can be given its first values. It has to run after the block
    // above, because storeValue refuses to write while m_changing is set.
    if (m_afterInsert)
        m_afterInsert();
    runAfterScroll();
    return true;
}

// Adds a finished record without going through the edit buffer or the insert and post hooks. The
// row is built completely first, so one unknown or calculated field means that nothing is added.
bool Table::addRecord(const QList<std::pair<QString, QVariant>> &values)
{
    if (!isOpen() || refusedWhileChanging("add a record"))
        return false;
    PackedRow::Builder builder(int(m_fields.size()));
    for (const auto &[name, value] : values) {
        if (!setAddedValue(builder, fieldIndex(name), value)) {
            qCWarning(lcStore) << m_name << "cannot write field" << name;
            return false;
        }
    }
    return addBuiltRecord(builder);
}

bool Table::addRecord(std::initializer_list<std::pair<int, QVariant>> values)
{
    if (!isOpen() || refusedWhileChanging("add a record"))
        return false;
    PackedRow::Builder builder(int(m_fields.size()));
    for (const auto &[field, value] : values) {
        if (!setAddedValue(builder, field, value)) {
            qCWarning(lcStore) << m_name << "cannot write field number" << field;
            return false;
        }
    }
    return addBuiltRecord(builder);
}

bool Table::setAddedValue(PackedRow::Builder &builder, int field, const QVariant &value) const
{
    if (field < 0 || field >= m_fields.size() || m_fields.at(field).calculated)
        return false;
    const FieldDef &def = m_fields.at(field);
    // A text given as a string, the usual case, goes in without a converted copy in a variant
    // in between: the history page gets four for every access.
    if (def.kind == FieldKind::Text && value.typeId() == QMetaType::QString) {
        // This path bypasses FieldValue::convert, so the text is cleaned and cut here; locate
        // compares against text in that same form. The type check above is what makes the cast of
        // the variant's data valid.
        builder.setText(field, storableText(*static_cast<const QString *>(value.constData()), def.width));
        return true;
    }
    builder.setValue(field, def.kind, FieldValue::convert(def, value));
    return true;
}

bool Table::addBuiltRecord(PackedRow::Builder &builder)
{
    // A pending insert is ended first, as its row number would not follow the new row. A plain
    // edit may go on: its contents are in the buffer, and m_current is moved along with its record
    // below.
    if (m_state == State::Insert && !endEdit())
        return false;
    Row row { builder.take(m_addedRows), m_nextSerial++ };
    // Visibility, storage and shown position are all worked out before the insertion, because the
    // signal sent ahead of it needs the row number and baseRowsBefore counts the rows without the
    // new one.
    const bool visible = passes(row.values);
    const int storage = ordered() ? sortedPosition(row) : int(m_rows.size());
    const int target = visible ? baseRowsBefore(storage) : -1;
    const bool wasEmpty = m_current < 0;
    {
        const QScopedValueRollback changing(m_changing, true);
        if (visible && notifying())
            emit rowAboutToBeInserted(target);
        m_rows.insert(m_rows.begin() + storage, std::move(row));
        invalidateVisible();
        // A row the filter hides changes no row number on screen, so the views are told nothing
        // and the current row stays.
        if (!visible)
            return true;
        // The same record stays current. If row 3 is current and the new one comes in at row 0, as
        // in a newest-first history, the current row becomes 4.
        if (!wasEmpty && target <= m_current)
            ++m_current;
        if (notifying())
            emit rowInserted(target);
    }
    // The first row to be shown becomes the current one, which counts as a scroll. Otherwise the
    // current record has not changed and the hook is not run.
    if (wasEmpty) {
        m_current = 0;
        m_bof = m_eof = false;
        if (notifying())
            emit currentChanged(m_current);
        runAfterScroll();
    }
    return true;
}

bool Table::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (!isOpen() || refusedWhileChanging("edit"))
        return false;
    // With no row to edit, editing starts a new record instead, so writing a field into an empty
    // table creates one.
    if (baseCount() == 0)
        return insert();
    if (m_current < 0)
        return false;
    m_buffer = m_rows[storageOf(m_current)].values.values(m_fields);
    m_modified = false;
    m_state = State::Edit;
    if (notifying())
        emit stateChanged();
    return true;
}

bool Table::post()
{
    if (refusedWhileChanging("post"))
        return false;
    // What the operator typed into a cell is part of the record; it goes through the rules too.
    closeViewEditors(true);
    // With nothing to post, the call succeeds as long as the table is open.
    if (m_state != State::Edit && m_state != State::Insert)
        return isOpen();
    // A refusal leaves the buffer and the state alone, so the operator can correct the record and
    // post again.
    if (m_beforePost && !m_beforePost())
        return false;
    // The hook may have cancelled the edit itself.
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    bool scrolled = false;
    {
        const QScopedValueRollback changing(m_changing, true);
        // Both functions return true only when the posted record is filtered out and another one
        // becomes current. The scroll hook then runs once the flag is released.
        scrolled = m_state == State::Insert ? commitInsert() : commitEdit();
    }
    if (scrolled)
        runAfterScroll();
    return true;
}

bool Table::commitInsert()
{
    const int pending = m_pendingRow;
    // The buffer stays as it is until the views have let go of the row.
    Row row { PackedRow::pack(m_fields, m_buffer), m_nextSerial++ };
    const bool visible = passes(row.values);
    const int storage = ordered() ? sortedPosition(row) : m_pendingStorage;
    const int target = visible ? baseRowsBefore(storage) : -1;

    // A record that the filter hides has target -1 and can never match here, so it goes through
    // the removal below.
    if (target == pending) {
        // Lands where it was shown: only its contents changed for a view.
        m_rows.insert(m_rows.begin() + storage, std::move(row));
        invalidateVisible();
        m_buffer = {};
        m_modified = false;
        m_state = State::Browse;
        m_pendingRow = -1;
        m_current = target;
        if (notifying()) {
            emit rowChanged(target);
            emit stateChanged();
        }
        return false;
    }

    // Views still see the row as it was while they are told it goes; what they try to write
    // into it then (an editor closing, say) is refused.
    if (notifying())
        emit rowAboutToBeRemoved(pending);
    m_buffer = {};
    m_modified = false;
    m_state = State::Browse;
    m_pendingRow = -1;
    m_current = -1;
    if (notifying())
        emit rowRemoved(pending);
    return placeCommitted(std::move(row), storage, visible, pending);
}

// Stores a committed row whose old row the views have already let go. The storage position must
// count m_rows without this row, which is why commitEdit erases it and adjusts the position first.
bool Table::placeCommitted(Row row, int storage, bool visible, int previousRow)
{
    const int target = visible ? baseRowsBefore(storage) : -1;
    if (visible && notifying())
        emit rowAboutToBeInserted(target);
    m_rows.insert(m_rows.begin() + storage, std::move(row));
    invalidateVisible();
    if (visible) {
        m_current = target;
        if (notifying())
            emit rowInserted(target);
    } else {
        // Filtered out: the record that took its place becomes current.
        const int n = baseCount();
        // If the last of 5 shown rows is filtered out, previousRow is 4 and n is 4, so row 3
        // becomes current. With no rows left it is -1.
        m_current = n > 0 ? std::min(previousRow, n - 1) : -1;
        m_bof = m_eof = n == 0;
    }
    if (notifying()) {
        emit stateChanged();
        emit currentChanged(m_current);
    }
    return !visible;
}

bool Table::commitEdit()
{
    const int current = m_current;
    const int storage = storageOf(current);
    const bool visible = passes(m_buffer);
    // A packed copy is made while the old row is still in m_rows, because sortedPosition needs the
    // list in its old, sorted state.
    PackedRow edited = PackedRow::pack(m_fields, m_buffer);
    int target = storage;
    if (ordered()) {
        // Where the new key goes among the rows as they are now; just before or just after
        // the row itself means it does not move.
        const int position = sortedPosition(Row { edited, m_rows[storage].serial });
        // The position was counted with the old row still in place, and erasing it shifts
        // everything behind it by one. A row at storage 1 whose new key belongs at 4 therefore
        // goes to 3, while one that belongs at 0 stays at 0.
        if (position != storage && position != storage + 1)
            target = position > storage ? position - 1 : position;
    }

    // The row keeps its place, so the views only need to read it again. An edit that makes the
    // record fail the filter takes the longer way, even when its storage position is unchanged.
    if (visible && target == storage) {
        m_rows[storage].values = std::move(edited);
        m_buffer = {};
        m_modified = false;
        invalidateVisible();
        m_state = State::Browse;
        if (notifying()) {
            emit rowChanged(current);
            emit stateChanged();
        }
        return false;
    }

    if (notifying())
        emit rowAboutToBeRemoved(current);
    Row row = std::move(m_rows[storage]);
    m_rows.erase(m_rows.begin() + storage);
    invalidateVisible();
    row.values = std::move(edited);
    m_buffer = {};
    m_modified = false;
    m_state = State::Browse;
    m_current = -1;
    if (notifying())
        emit rowRemoved(current);
    return placeCommitted(std::move(row), target, visible, current);
}

void Table::cancel()
{
    if (refusedWhileChanging("cancel"))
        return;
    closeViewEditors(false);
    if (m_state == State::Insert) {
        const int pending = m_pendingRow;
        {
            const QScopedValueRollback changing(m_changing, true);
            if (notifying())
                emit rowAboutToBeRemoved(pending);
            m_state = State::Browse;
            m_pendingRow = -1;
            m_buffer.clear();
            m_modified = false;
            m_current = -1;
            if (notifying())
                emit rowRemoved(pending);
            const int n = baseCount();
            // Back to the record that was current before the insert. If there was none, -1 is
            // clamped to the first row, as long as any row is shown.
            m_current = n > 0 ? std::clamp(m_currentBeforeInsert, 0, n - 1) : -1;
            m_bof = m_eof = n == 0;
            if (notifying()) {
                emit stateChanged();
                emit currentChanged(m_current);
            }
        }
        runAfterScroll();
    } else if (m_state == State::Edit) {
        // The stored row was never touched, so dropping the buffer is enough; rowChanged makes the
        // views read the old values again.
        m_state = State::Browse;
        m_buffer.clear();
        m_modified = false;
        if (notifying()) {
            emit rowChanged(m_current);
            emit stateChanged();
        }
    }
}

bool Table::deleteRecord()
{
    if (refusedWhileChanging("delete"))
        return false;
    closeViewEditors(false);
    // A record being inserted is not stored yet, so deleting it means cancelling it.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    if (!isOpen() || m_current < 0 || m_current >= baseCount())
        return false;
    const int current = m_current;
    {
        const QScopedValueRollback changing(m_changing, true);
        if (notifying())
            emit rowAboutToBeRemoved(current);
        m_rows.erase(m_rows.begin() + storageOf(current));
        invalidateVisible();
        m_current = -1;
        if (notifying())
            emit rowRemoved(current);
        const int n = baseCount();
        // The row after the deleted one moves up into its number and becomes current; after
        // deleting the last row, the new last one does.
        m_current = n > 0 ? std::min(current, n - 1) : -1;
        m_bof = m_eof = n == 0;
        if (notifying())
            emit currentChanged(m_current);
    }
    runAfterScroll();
    return true;
}

bool Table::removeOldest(int count)
{
    // Only from the browsing state: dropping rows under an open edit could take away the very
    // record that the buffer belongs to.
    if (refusedWhileChanging("remove rows") || m_state != State::Browse || count <= 0)
        return false;
    const int n = int(m_rows.size());
    if (count >= n) {
        dropRows(State::Browse);
        return true;
    }
    // The rows created first are those below the count-th smallest creation number.
    std::vector<quint64> serials;
    serials.reserve(n);
    for (const Row &row : m_rows)
        serials.push_back(row.serial);
    // Finds the limit without a full sort. For serials 9, 3, 7 and 5 with a count of 2, position 2
    // gets 7, so 3 and 5 go. The case above ensures that count is below n, so that position
    // exists.
    std::nth_element(serials.begin(), serials.begin() + count, serials.end());
    const quint64 keepFrom = serials[count];
    const auto dropped = [keepFrom](const Row &row) { return row.serial < keepFrom; };

    // Where the dropped rows are among the visible ones: one run of them, or scattered.
    int first = -1;
    int last = -1;
    int visibleDropped = 0;
    const int visible = baseCount();
    for (int v = 0; v < visible; ++v) {
        if (!dropped(m_rows[storageOf(v)]))
            continue;
        if (first < 0)
            first = v;
        last = v;
        ++visibleDropped;
    }
    // Shown rows 2, 3 and 4 make one run, as 4 - 2 + 1 = 3, and can be announced as a single
    // removal. Rows 1 and 4 do not, as 4 is not 2, and the views are reset instead. If only hidden
    // rows go, the views are not told of any removal.
    const bool oneRun = visibleDropped == 0 || last - first + 1 == visibleDropped;
    closeViewEditors(false);
    bool currentWent = false;
    {
        const QScopedValueRollback changing(m_changing, true);
        if (notifying()) {
            if (!oneRun)
                emit aboutToReset();
            else if (visibleDropped > 0)
                emit rowsAboutToBeRemoved(first, last);
        }
        m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), dropped), m_rows.end());
        invalidateVisible();
        // The current record stays current unless it went; its row number moves as the rows
        // before it go, as it does when rows are added before it.
        const int previous = m_current;
        currentWent = !oneRun || (visibleDropped > 0 && previous >= first && previous <= last);
        // The row that moves up to the start of the run takes over, or the last one left if the
        // run was at the end: with rows 7 to 9 of 10 dropped, row 6. After a reset it is the first
        // row, even if the old current record is still there.
        if (currentWent)
            m_current = std::min(oneRun ? first : 0, baseCount() - 1);
        else if (visibleDropped > 0 && previous > last)
            m_current = previous - visibleDropped;
        m_bof = m_eof = baseCount() == 0;
        if (notifying()) {
            if (!oneRun)
                emit rowsReset();
            else if (visibleDropped > 0)
                emit rowsRemoved(first, last);
            if (currentWent)
                emit currentChanged(m_current);
        }
    }
    if (currentWent)
        runAfterScroll();
    return true;
}

void Table::emptyTable()
{
    if (isOpen())
        dropRows(State::Browse);
}

// --- fields ----------------------------------------------------------------------------------

QVariant Table::valueAt(int visibleRow, int field) const
{
    QVariant value;
    cellAt(visibleRow, field, &value);
    return value;
}

QString Table::textAt(int visibleRow, int field) const
{
    QVariant value;
    // Must return before the hook list is read, since the field index may be out of range here.
    if (!cellAt(visibleRow, field, &value))
        return {};
    // The hook replaces the default text altogether and gets the row number as well, so it can
    // look at the record's other fields.
    if (m_getText.at(field))
        return m_getText.at(field)(visibleRow, value);
    return FieldValue::text(m_fields.at(field), value);
}

QVariant Table::value(const QString &field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        qCWarning(lcStore) << m_name << "no field" << field;
    // An unknown field goes on as -1, which cellAt turns down, so the caller gets a null value
    // after the warning.
    return valueAt(m_current, index);
}

QString Table::text(const QString &field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        qCWarning(lcStore) << m_name << "no field" << field;
    return textAt(m_current, index);
}

// A null value, an unknown field or a missing current record reads as 0; isNull tells a missing
// value from a real zero.
int Table::integer(const QString &field) const
{
    return value(field).toInt();
}

QDateTime Table::dateTime(const QString &field) const
{
    const int index = fieldIndex(field);
    // An unknown field or a missing current record gives a null value, and the return below then
    // keeps the index from being used on m_fields.
    const QVariant v = valueAt(m_current, index);
    if (v.isNull())
        return {};
    switch (m_fields.at(index).kind) {
    case FieldKind::DateTime:
        return v.toDateTime();
    case FieldKind::Time:
        // A time of 08:30 becomes 30/12/1899 08:30, so it compares with other times by the clock
        // alone.
        return QDateTime(kDayZero, v.toTime());
    case FieldKind::Text:
        return QDateTime::fromString(v.toString(), u"dd/MM/yyyy hh:mm:ss"_s);
    default:
        return {};
    }
}

bool Table::isNull(const QString &field) const
{
    return value(field).isNull();
}

bool Table::storeValue(int field, const QVariant &value)
{
    if (refusedWhileChanging("writing a field"))
        return false;
    // Writing while browsing starts an edit by itself. The value goes to the buffer only and
    // reaches m_rows when the record is posted.
    if (m_state == State::Browse && !edit())
        return false;
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    m_buffer[field] = FieldValue::convert(m_fields.at(field), value);
    m_modified = true;
    if (notifying())
        emit rowChanged(m_current);
    return true;
}

bool Table::setValue(const QString &field, const QVariant &value)
{
    const int index = fieldIndex(field);
    if (index < 0 || m_fields.at(index).calculated) {
        qCWarning(lcStore) << m_name << "cannot write field" << field;
        return false;
    }
    return storeValue(index, value);
}

bool Table::setText(const QString &field, const QString &text)
{
    const int index = fieldIndex(field);
    if (index < 0 || m_fields.at(index).calculated) {
        qCWarning(lcStore) << m_name << "cannot write field" << field;
        return false;
    }
    if (refusedWhileChanging("writing a field"))
        return false;
    if (m_state == State::Browse && !edit())
        return false;
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    // The hook takes over the whole conversion: it has to write the value itself, and its result
    // is not checked. The edit has been started above, so the hook finds the buffer ready.
    if (m_setText.at(index)) {
        m_setText.at(index)(text);
        return true;
    }

    // Text that cannot be read leaves the field as it was, but an edit started above stays open;
    // with nothing modified, the next endEdit cancels it.
    const std::optional<QVariant> value = FieldValue::fromText(m_fields.at(index), text);
    if (!value) {
        qCWarning(lcStore) << m_name << field << "is not readable as its kind:" << text;
        return false;
    }
    return storeValue(index, *value);
}

// --- order and filter ------------------------------------------------------------------------

QString Table::orderField() const
{
    return ordered() ? m_fields.at(m_orderField).name : QString();
}

bool Table::setOrder(const QString &field, Qt::SortOrder order)
{
    // An empty name means no order field: sortRows then puts the rows back in the order of their
    // creation.
    const int index = field.isEmpty() ? -1 : fieldIndex(field);
    if (!field.isEmpty() && index < 0) {
        qCWarning(lcStore) << m_name << "cannot order by" << field;
        return false;
    }
    if (!endEdit())
        return false;
    // The current record is remembered by serial, since sorting changes both its storage position
    // and its row. It stays the current record, so the scroll hook is not run.
    const bool hadCurrent = m_current >= 0 && m_current < baseCount();
    const quint64 serial = hadCurrent ? m_rows[storageOf(m_current)].serial : 0;
    const QScopedValueRollback changing(m_changing, true);
    if (notifying())
        emit aboutToReset();
    m_orderField = index;
    m_sortOrder = order;
    sortRows();
    invalidateVisible();
    m_current = hadCurrent ? rowOf(serial) : (baseCount() > 0 ? 0 : -1);
    if (notifying()) {
        emit rowsReset();
        emit currentChanged(m_current);
    }
    return true;
}

void Table::refilter()
{
    {
        const QScopedValueRollback changing(m_changing, true);
        if (notifying())
            emit aboutToReset();
        // Has to come before baseCount, which would otherwise count rows by the old filter.
        invalidateVisible();
        const int n = baseCount();
        // A new filter starts again at its first row, whichever record was current before.
        m_current = n > 0 ? 0 : -1;
        m_bof = true;
        m_eof = n == 0;
        if (notifying()) {
            emit rowsReset();
            emit currentChanged(m_current);
        }
    }
    runAfterScroll();
}

bool Table::setFilterText(const QString &text)
{
    if (!endEdit())
        return false;
    // The text is kept and parsed even while filtering is off, so that setFiltered can switch it
    // on later. Only a filter in use makes the views start over.
    m_filterText = text;
    m_filter = TableFilter::parse(text, m_fields);
    if (!text.isEmpty() && !m_filter.isValid())
        qCWarning(lcStore) << m_name << "filter" << text << m_filter.errorString()
                           << "- no row will pass it";
    if (m_filtered && isOpen())
        refilter();
    return true;
}

bool Table::setFiltered(bool on)
{
    if (on == m_filtered)
        return true;
    if (!endEdit())
        return false;
    m_filtered = on;
    if (isOpen())
        refilter();
    return true;
}

// --- notifications and hooks -----------------------------------------------------------------

void Table::disableControls()
{
    // Calls are counted, so nested users each pair their own disable with an enable, and the
    // signals stay off until the last enable.
    ++m_disabled;
}

void Table::enableControls()
{
    // A surplus call, with the count already at 0, does nothing. After two disables the first
    // enable only lowers the count to 1.
    if (m_disabled == 0 || --m_disabled > 0)
        return;
    // What changed in the meantime was not announced, so the views get a full reset, the state and
    // the current row, and read everything anew.
    const QScopedValueRollback changing(m_changing, true);
    emit aboutToReset();
    emit rowsReset();
    emit stateChanged();
    emit currentChanged(m_current);
}

void Table::setGetTextHook(const QString &field, GetTextHook hook)
{
    const int index = fieldIndex(field);
    if (index < 0) {
        qCWarning(lcStore) << m_name << "no field" << field;
        return;
    }
    // Replaces any earlier hook of the field; an empty one brings back the default text.
    m_getText[index] = std::move(hook);
}

void Table::setSetTextHook(const QString &field, SetTextHook hook)
{
    const int index = fieldIndex(field);
    if (index < 0) {
        qCWarning(lcStore) << m_name << "no field" << field;
        return;
    }
    // Replaces any earlier hook of the field; with an empty one, setText converts the text by the
    // field's kind again.
    m_setText[index] = std::move(hook);
}
