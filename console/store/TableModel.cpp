/*
 * Mirrors a Table to Qt views by turning its about-to and done signals into the begin and end
 * calls QAbstractItemModel demands. Rows inserted at either end are first only counted, in
 * m_hiddenBefore and m_appended, and showWaitingRows later announces them as one block. Handlers
 * that need a table row to equal a view row call showWaitingRows first, which brings both counters
 * to zero. Reading cells goes through tableRow instead, so it works while rows are waiting.
 */
#include "store/TableModel.h"

#include "store/Table.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

TableModel::TableModel(Table *table, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_columns(std::move(columns))
{
    for (const Column &column : std::as_const(m_columns)) {
        const int index = table->fieldIndex(column.field);
        if (index < 0)
            qCWarning(lcStore) << table->name() << "grid column without field" << column.field;
        // A column without a field keeps its place as -1, so that m_fields and m_columns stay
        // parallel; flags() tests for it before looking up the field.
        m_fields.append(index);
    }
    m_rows = table->visibleRowCount();

    connect(table, &Table::aboutToReset, this, [this] { beginResetModel(); });
    connect(table, &Table::rowsReset, this, [this] {
        m_rows = m_table->visibleRowCount();
        // The fresh visible count already includes the rows that were waiting, so keeping the
        // counters would count them twice.
        m_hiddenBefore = m_appended = 0;
        endResetModel();
    });
    connect(table, &Table::rowAboutToBeInserted, this, &TableModel::rowAboutToBeInserted);
    connect(table, &Table::rowInserted, this, &TableModel::rowInserted);
    // A grid selecting the new current record needs its row.
    connect(table, &Table::currentChanged, this, &TableModel::showWaitingRows);
    connect(table, &Table::rowAboutToBeRemoved, this, [this](int row) {
        // With nothing waiting, m_hiddenBefore is 0 and the table's row number is also the view's.
        showWaitingRows();
        beginRemoveRows({}, row, row);
    });
    connect(table, &Table::rowRemoved, this, [this] {
        --m_rows;
        endRemoveRows();
    });
    connect(table, &Table::rowsAboutToBeRemoved, this, [this](int first, int last) {
        showWaitingRows();
        beginRemoveRows({}, first, last);
    });
    connect(table, &Table::rowsRemoved, this, [this](int first, int last) {
        // Both ends are included: removing rows 3 to 5 takes 3 off the count.
        m_rows -= last - first + 1;
        endRemoveRows();
    });
    connect(table, &Table::rowChanged, this, &TableModel::tableChanged);
}

bool TableModel::validIndex(const QModelIndex &index) const
{
    return m_table && index.isValid() && index.model() == this && index.row() < m_rows
        && index.column() < m_columns.size();
}

// Decides whether the coming row waits or is announced now. With 10 known rows and 2 appended, row
// 12 goes on waiting at the end, while row 0 or row 5 makes the two appended rows show first and
// is then announced by itself. At most one of the two counters is above zero at a time.
void TableModel::rowAboutToBeInserted(int row)
{
    // An empty grid shows its first row at once: the table makes it the current one. Rows
    // waiting at one end are shown before any go to the other.
    const bool first = row == 0 && m_appended == 0;
    const bool last = row == m_hiddenBefore + m_rows + m_appended && m_hiddenBefore == 0;
    m_waiting = m_rows == 0 ? Waiting::No : first ? Waiting::Before : last ? Waiting::After : Waiting::No;
    if (m_waiting != Waiting::No)
        return;
    showWaitingRows();
    // Here the counters are zero, so the table's row can be passed on unchanged. The matching
    // endInsertRows comes in rowInserted, which knows from Waiting::No that an insertion is open.
    beginInsertRows({}, row, row);
}

void TableModel::rowInserted(int row)
{
    if (m_waiting == Waiting::No) {
        ++m_rows;
        endInsertRows();
        return;
    }
    ++(m_waiting == Waiting::Before ? m_hiddenBefore : m_appended);
    m_waiting = Waiting::No;
    // A row the table moves onto (a record inserted or posted by the operator) is shown at
    // once: its grid selects and edits it before the next turn.
    if (m_table->currentRow() == row) {
        showWaitingRows();
        return;
    }
    if (m_showPosted)
        return;
    // One queued call serves all rows that arrive before it runs; the flag keeps a busy turn from
    // posting one per row. If something else shows the rows earlier, the call finds both counters
    // at zero and does nothing.
    m_showPosted = true;
    QMetaObject::invokeMethod(this, [this] {
        m_showPosted = false;
        showWaitingRows();
    }, Qt::QueuedConnection);
}

// Moves the waiting rows into m_rows. With 3 hidden before 10 known rows, views are told of new
// rows 0 to 2 and m_rows becomes 13; the old view row 0 becomes 3, and tableRow() gives table row
// 3 for it both before and after. Each counter is cleared between begin and end, so views asking
// for data on the end signal already read the right rows.
void TableModel::showWaitingRows()
{
    if (m_hiddenBefore > 0) {
        beginInsertRows({}, 0, m_hiddenBefore - 1);
        m_rows += m_hiddenBefore;
        m_hiddenBefore = 0;
        endInsertRows();
    }
    if (m_appended > 0) {
        beginInsertRows({}, m_rows, m_rows + m_appended - 1);
        m_rows += m_appended;
        m_appended = 0;
        endInsertRows();
    }
}

void TableModel::tableChanged(int row)
{
    showWaitingRows();
    if (row >= 0 && row < m_rows && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_table ? 0 : m_rows;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!validIndex(index))
        return {};
    const int field = m_fields.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_table->textAt(tableRow(index.row()), field);
    case ValueRole:
        return m_table->valueAt(tableRow(index.row()), field);
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!validIndex(index))
        return flags;
    const int field = m_fields.at(index.column());
    if (m_editable && field >= 0 && !m_table->fields().at(field).calculated)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Moving away from a record being edited posts it, which can move rows about; the
    // persistent index follows the row that was meant.
    const QPersistentModelIndex target(index);
    // From here on a view's row is the table's.
    showWaitingRows();
    // Leaving the current record can be refused, or can remove or move the target row. The write
    // goes ahead only if the table now stands on the row the index follows; otherwise the text
    // would land in another record.
    if (target.row() != m_table->currentRow()) {
        m_table->moveTo(target.row());
        if (!target.isValid() || m_table->currentRow() != target.row())
            return false;
    }
    return m_table->setText(
        m_table->fields().at(m_fields.at(target.column())).name, value.toString());
}
