#pragma once

#include "store/FieldDef.h"
#include "store/PackedRow.h"
#include "store/TableFilter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

// An in-memory table of typed fields with one current record, an edit state, an optional order
// and an optional filter: the console's lists live in these, six of them saved as XML data
// packets (see DataPacketReader and DataPacketWriter).
//
// Rows. Rows live in one vector. For a table "as stored" the vector is the table's order and
// an ordinary insert puts the new row before the current one. For an ordered table the vector
// is kept sorted by (key, creation number), so equal keys keep the order in which their rows
// were created; a descending table is the same vector read backwards, so there the newest of
// equal keys reads first. Posting a row whose key goes at the far end
// (the history, newest first) appends to the vector, so a long run of such posts costs the
// same per row however big the table grows. Text keys compare ordinally ("10.1" < "2.1"),
// empty fields sort first.
//
// Visible rows. Counting, stepping and views see only the rows that pass the filter, in the
// table's order; positions are 0-based "visible rows" (recNo() is 1-based). Under a filter the
// list of visible rows is worked out on demand and forgotten on every change.
//
// Editing. insert()/append() make a new empty record current; it is shown at its place (before
// the former current record, or last) until post() moves it to where the order puts it, or
// cancel() drops it. It is shown even when it does not pass the filter, until posted. edit()
// copies the current record into an edit buffer; reads of the current record see the buffer.
// setValue()/setText() in browse state start an edit first (on an empty table that edit is an
// insert, as edit() is). Any navigation, filter or order change first ends a pending edit: it
// is posted when something was changed and cancelled otherwise; if the before-post hook
// refuses, the navigation does not happen. The record a post moves stays current; one that no
// longer passes the filter disappears and its neighbour becomes current.
//
// Values. Each kind has one QVariant type (see FieldKind); values given in another type are
// converted. A text is kept as its file can give it back (storableText: no control characters
// XML cannot carry, Windows-1252 characters only, cut to the field's width), and an empty text
// is an empty (null) field - the files cannot tell them apart either.
//
// Notifications. Views follow the table through the about-to / done signal pairs, emitted
// around every change to the visible rows (a move is a removal then an insertion). Between
// disableControls() and the matching enableControls() no signal is emitted at all; the last
// enableControls() emits one reset. The hooks still run while controls are disabled. Before a
// post, a move or an insert views are asked to commit an open cell editor (closeCellEditors);
// while views are being told about a change the table refuses to be changed by them.
class Table : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };

    using CheckHook = std::function<bool()>;
    using Hook = std::function<void()>;
    // visibleRow: the row whose text is wanted (the current one for text()); value: its value.
    using GetTextHook = std::function<QString(int visibleRow, const QVariant &value)>;
    // Called in edit or insert state; the hook stores what it makes of the text (setValue).
    using SetTextHook = std::function<void(const QString &text)>;

    Table(QString name, QList<FieldDef> fields, QObject *parent = nullptr);
    ~Table() override;

    QString name() const { return m_name; }
    const QList<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;

    // The file the start-up code attached to the table; load and save take their path
    // explicitly.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // An open table browses its rows; closing drops them (a table's rows exist while it is
    // open, as with the engine these files come from).
    void createEmpty();
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }

    // Replaces the rows with the file's and opens the table. On failure the table is left
    // empty and closed and *error says why. *packetFields gets the names of the file's own
    // field list, in its order.
    bool loadFromFile(const QString &path, QString *error = nullptr, QStringList *packetFields = nullptr);
    // Writes the posted rows in the table's order, ignoring the filter; a record being
    // inserted or edited is not part of it. *error names the file and says why not.
    bool saveToFile(const QString &path, QString *error = nullptr) const;

    // Navigation over the visible rows. first() and last() always run the after-scroll hook;
    // the other moves run it only when the current record changes.
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int visibleRow);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Posted records that pass the filter (a record being inserted is not counted yet).
    int recordCount() const;
    // Every posted record, whether it passes the filter or not.
    int storedRowCount() const { return int(m_rows.size()); }
    // Room for this many rows at once, for a table kept within a known bound: growing by
    // doubling would hold both the old and the new room for a moment, and leave up to half
    // of the new one unused.
    void reserve(int rows) { m_rows.reserve(std::size_t(qMax(rows, 0))); }
    // Rows a view shows: recordCount() plus the record being inserted, if any.
    int visibleRowCount() const;
    int recNo() const { return m_current + 1; }
    int currentRow() const { return m_current; }
    // Makes current the first visible record, in order, whose field equals value exactly
    // (value converted to the field's kind first; a text is never cut to fit); false leaves
    // the position as it was.
    bool locate(const QString &field, const QVariant &value);

    bool insert();
    bool append();
    // Adds a record with these field values at the place the order gives it, without the
    // insert-and-post cycle: no hook runs, the current record stays the one it was (its row
    // number moves when the new row goes before it) and an edit in progress goes on; a record
    // being inserted is ended first, as append() does. Views are told once, at the new row's
    // place, so a stream of records (the access history) costs them one insertion each and
    // never moves the operator's selection. On an empty table the new record becomes current.
    // False, adding nothing, when the table is closed, views are being told about a change or
    // a field name is unknown or calculated.
    bool addRecord(const QList<std::pair<QString, QVariant>> &values);
    // The same with the fields given by their index (fieldIndex()), for a caller that adds
    // many records and looks its fields up once.
    bool addRecord(std::initializer_list<std::pair<int, QVariant>> values);
    bool edit();
    bool post();
    void cancel();
    bool deleteRecord();
    // Removes the `count` records created first (a bounded page drops the rows that reached it
    // first). Views are told once, for one range, when those rows are next to each other in
    // the table's order (the history read newest first), and reset otherwise. Only in browse
    // state: false, removing nothing, while a record is being edited or inserted.
    bool removeOldest(int count);
    void emptyTable();
    bool isModified() const { return m_modified; }
    // What navigation does before it moves: a pending record is posted when something in it
    // was changed and dropped otherwise. False when the post is refused.
    bool endEdit();
    // Views write an open cell editor into the pending record, as a post first does, so the
    // record can be read whole before it is judged.
    void commitCellEditors() { closeViewEditors(true); }

    QVariant value(const QString &field) const;
    bool setValue(const QString &field, const QVariant &value);
    QString text(const QString &field) const;
    bool setText(const QString &field, const QString &text);
    int integer(const QString &field) const;
    QDateTime dateTime(const QString &field) const;
    bool isNull(const QString &field) const;

    // Any visible row, for views; the record being edited or inserted reads from its buffer.
    QVariant valueAt(int visibleRow, int field) const;
    QString textAt(int visibleRow, int field) const;

    // Empty field name: as stored.
    bool setOrder(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    QString orderField() const;
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // See TableFilter for the two forms. Text we cannot parse filters out every row and is
    // reported on the "zpt.store" logging category. An empty text filters nothing. Changing
    // either moves to the first record.
    bool setFilterText(const QString &text);
    QString filterText() const { return m_filterText; }
    bool setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }
    // True while views are being told about a change (see m_changing): what they see move
    // then is the table's own doing.
    bool isChanging() const { return m_changing; }

    // Before-insert and before-post may refuse by returning false.
    void setBeforeInsert(CheckHook hook) { m_beforeInsert = std::move(hook); }
    void setAfterInsert(Hook hook) { m_afterInsert = std::move(hook); }
    void setBeforePost(CheckHook hook) { m_beforePost = std::move(hook); }
    void setAfterScroll(Hook hook) { m_afterScroll = std::move(hook); }
    void setGetTextHook(const QString &field, GetTextHook hook);
    void setSetTextHook(const QString &field, SetTextHook hook);


signals:
    void aboutToReset();
    void rowsReset();
    void rowAboutToBeInserted(int visibleRow);
    void rowInserted(int visibleRow);
    void rowAboutToBeRemoved(int visibleRow);
    void rowRemoved(int visibleRow);
    // The visible rows first to last (inclusive) go at once (removeOldest).
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowChanged(int visibleRow);
    void currentChanged(int visibleRow);
    void stateChanged();
    // A view closes the cell editor it has open, before the table changes: with commit it first
    // writes what the editor holds into the record (the table is about to post, move or
    // insert), without it drops it (cancel, delete, reset). So what the operator typed goes
    // through the before-post rule like the rest of the record.
    void closeCellEditors(bool commit);

private:
    struct Row {
        PackedRow values;
        quint64 serial = 0;
    };

    // A field's value for addRecord; false for a field it cannot write.
    bool setAddedValue(PackedRow::Builder &builder, int field, const QVariant &value) const;
    bool addBuiltRecord(PackedRow::Builder &builder);
    bool ordered() const { return m_orderField >= 0; }
    bool reversed() const { return ordered() && m_sortOrder == Qt::DescendingOrder; }
    bool filterActive() const { return m_filtered && !m_filterText.isEmpty(); }
    bool passes(const PackedRow &row) const;
    bool passes(const QVariantList &values) const;
    void ensureVisible() const;
    void invalidateVisible() { m_visibleValid = false; }
    int baseCount() const;
    int storageOf(int baseRow) const;
    int baseRowOfStorage(int storage) const;
    int baseRowsBefore(int storage) const;
    bool storageLess(const Row &a, const Row &b) const;
    int sortedPosition(const Row &row) const;
    void sortRows();
    // The value of a field of any visible row, from the edit buffer for the record being
    // edited or inserted; false when there is no such row or field.
    bool cellAt(int visibleRow, int field, QVariant *value) const;
    int rowOf(quint64 serial) const;

    bool beginInsert(bool atEnd);
    // The three return true when the record left the filter, so the after-scroll hook is due.
    bool commitInsert();
    bool commitEdit();
    // A posted record goes back into storage after views were told its old place is gone.
    bool placeCommitted(Row row, int storage, bool visible, int previousRow);
    bool storeValue(int field, const QVariant &value);
    // Views are told about every change while it happens; what they do in reply must not
    // change the table before it is settled (see m_changing).
    bool refusedWhileChanging(const char *what) const;
    void closeViewEditors(bool commit);
    void dropRows(State newState);
    void refilter();
    void moveCurrent(int visibleRow, bool always);
    void runAfterScroll();
    bool notifying() const { return m_disabled == 0; }

    QString m_name;
    QList<FieldDef> m_fields;
    QString m_fileName;
    State m_state = State::Inactive;

    std::vector<Row> m_rows;
    quint64 m_nextSerial = 1;
    // Memory for the records added one by one (a history row per access): they share large
    // blocks instead of taking an allocation each.
    PackedRow::Builder::Arena m_addedRows;

    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;

    QVariantList m_buffer;
    bool m_modified = false;
    int m_pendingRow = -1; // visible row of the record being inserted
    int m_pendingStorage = 0; // where it goes in an as-stored table
    int m_currentBeforeInsert = -1;

    int m_orderField = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    QString m_filterText;
    bool m_filtered = false;
    TableFilter m_filter;
    mutable std::vector<int> m_visible; // storage positions of the visible rows, in order
    mutable bool m_visibleValid = false;

    int m_disabled = 0;
    // True while views are being told about a change to the rows or the current record: a
    // view's reply that would write a field, move, post or cancel is refused then, so nothing
    // ever lands in a row that is on its way to another place.
    bool m_changing = false;

    CheckHook m_beforeInsert;
    Hook m_afterInsert;
    CheckHook m_beforePost;
    Hook m_afterScroll;
    QList<GetTextHook> m_getText;
    QList<SetTextHook> m_setText;
};
