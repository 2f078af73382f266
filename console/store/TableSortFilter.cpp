/*
 * Stands between a grid and its TableModel, and switches its own source between that model and a
 * Rows model that sorts and filters. With neither a text nor a column set, rows map one to one;
 * otherwise sourceRowOf and gridRowOf translate through Rows. The static functions add the last
 * step, between the TableModel's rows and the table's, which differ while rows wait to be shown.
 */
#include "store/TableSortFilter.h"

#include "store/Table.h"
#include "store/TableModel.h"

#include <QCollator>
#include <QLocale>
#include <QSortFilterProxyModel>

// Exists only while a text or a column is set. It reads the search text from its owner instead of
// keeping a copy, so refilter() must be called after the text changes.
class TableSortFilter::Rows : public QSortFilterProxyModel {
public:
    explicit Rows(const TableSortFilter &owner)
        : QSortFilterProxyModel(nullptr)
        , m_owner(owner)
    {
        setSortRole(TableModel::ValueRole);
        // Names with accents sort where a Brazilian reader looks for them ("Álvaro" before
        // "Bruno"), whatever the machine's own language, and without regard to case.
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        // The source is the TableModel itself, not the owner: the owner takes this object as its
        // source, and the two would otherwise feed each other.
        setSourceModel(owner.m_table);
    }

    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &) const override
    {
        const QString &search = m_owner.m_search;
        if (search.isEmpty())
            return true;
        const TableModel *model = m_owner.m_table;
        const Table *table = model->table();
        // sourceRow counts the rows the views know, currentRow() those of the table, so it has to
        // be converted before comparing.
        if (table && table->state() != Table::State::Browse
            && model->tableRow(sourceRow) == table->currentRow())
            return true;
        const int columns = model->columnCount();
        for (int c = 0; c < columns; ++c) {
            if (model->index(sourceRow, c).data().toString().contains(search, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const QVariant a = left.data(TableModel::ValueRole);
        const QVariant b = right.data(TableModel::ValueRole);
        // One text is enough to choose the collator, so an empty value beside a text compares as
        // "". Other kinds go to the base class, which compares the same ValueRole values because
        // that is the sort role.
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return m_collator.compare(a.toString(), b.toString()) < 0;
        return QSortFilterProxyModel::lessThan(left, right);
    }

private:
    const TableSortFilter &m_owner;
    QCollator m_collator { QLocale(QLocale::Portuguese, QLocale::Brazil) };
};

TableSortFilter::TableSortFilter(TableModel *source, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_table(source)
{
    setSourceModel(source);
    // Starting or ending an edit decides whether a row that lacks the text stays shown.
    connect(source->table(), &Table::stateChanged, this, [this] {
        // With only a column chosen no row is hidden, so there is nothing to judge again.
        if (m_rows && !m_search.isEmpty())
            m_rows->refilter();
    });
}

void TableSortFilter::setSearchText(const QString &text)
{
    if (text == m_search)
        return;
    // Stored before refiltering, since Rows reads it from here while it judges the rows.
    m_search = text;
    if (m_rows)
        m_rows->refilter();
    rearrange();
}

void TableSortFilter::sort(int column, Qt::SortOrder order)
{
    // A column out of range becomes -1, which QSortFilterProxyModel takes as a return to the
    // source's order.
    m_sortColumn = column < 0 || column >= m_table->columnCount() ? -1 : column;
    m_sortOrder = order;
    if (m_rows)
        m_rows->sort(m_sortColumn, m_sortOrder);
    rearrange();
}

void TableSortFilter::rearrange()
{
    const bool needed = !m_search.isEmpty() || m_sortColumn >= 0;
    if (needed == rearranged())
        return;
    Rows *old = m_rows;
    if (needed) {
        m_rows = new Rows(*this);
        m_rows->setParent(this);
        // Sorted before it becomes the source, so the grid gets the rows in their final order with
        // a single reset.
        m_rows->sort(m_sortColumn, m_sortOrder);
        setSourceModel(m_rows);
    } else {
        m_rows = nullptr;
        setSourceModel(m_table);
    }
    // Deleted last, once setSourceModel has let go of it. When a Rows has just been made, old is
    // null and this does nothing.
    delete old;
}

int TableSortFilter::sourceRowOf(int gridRow) const
{
    if (!m_rows)
        return gridRow;
    const QModelIndex source = m_rows->mapToSource(m_rows->index(gridRow, 0));
    return source.isValid() ? source.row() : -1;
}

int TableSortFilter::gridRowOf(int sourceRow) const
{
    if (!m_rows)
        return sourceRow;
    // A row the search hides maps to an invalid index, whose row() is -1.
    return m_rows->mapFromSource(m_table->index(sourceRow, 0)).row();
}

TableModel *TableSortFilter::tableModelOf(QAbstractItemModel *gridModel)
{
    if (auto *proxy = qobject_cast<TableSortFilter *>(gridModel))
        return proxy->tableModel();
    return qobject_cast<TableModel *>(gridModel);
}

int TableSortFilter::tableRow(const QAbstractItemModel *gridModel, int gridRow)
{
    if (const auto *proxy = qobject_cast<const TableSortFilter *>(gridModel)) {
        if (gridRow < 0 || gridRow >= proxy->rowCount())
            return -1;
        const int source = proxy->sourceRowOf(gridRow);
        return source < 0 ? -1 : proxy->m_table->tableRow(source);
    }
    if (const auto *model = qobject_cast<const TableModel *>(gridModel))
        return model->tableRow(gridRow);
    return gridRow;
}

int TableSortFilter::gridRow(const QAbstractItemModel *gridModel, int tableRow)
{
    const auto *proxy = qobject_cast<const TableSortFilter *>(gridModel);
    const TableModel *model = proxy ? proxy->m_table : qobject_cast<const TableModel *>(gridModel);
    if (!model)
        return tableRow;
    // tableRow(0) is the number of rows waiting before the first one shown. With 2 waiting, table
    // row 7 is source row 5, and table row 1 gives -1 because the views do not know it yet.
    const int sourceRow = tableRow - model->tableRow(0);
    if (sourceRow < 0 || sourceRow >= model->rowCount())
        return -1;
    return proxy ? proxy->gridRowOf(sourceRow) : sourceRow;
}
