#pragma once

#include <QIdentityProxyModel>
#include <QString>

class QAbstractItemModel;
class TableModel;

// What a grid shows of a TableModel: the rows holding a typed text, in the order the operator
// chose by clicking a column title. Only the grid's view changes: the table keeps its own
// order and every row, so what is sent to a terminal, saved, looked up for an access request
// or exported is the same whatever the grid shows (the time tables, for one, go out day by day
// in the table's order).
//
// The typed text is looked for, without regard to case, in the shown text of every column;
// it adds to a filter the program set on the table (the grid only ever sees the rows that pass
// that one). A record being inserted or edited is always shown, so the operator never types
// into a row the grid hides. Rows sort by their values (dates as dates, numbers as numbers),
// texts as Brazilian Portuguese orders them, without regard to case; equal values keep the
// table's order.
//
// Cost. Until the operator types a text or picks a column the grid sees the TableModel as it
// is, one row for one row, so the history's stream of rows costs what it cost without this.
// Sorted or filtered, the rows go through a QSortFilterProxyModel: a new row is judged alone
// as it comes, and each batch of new rows costs one pass over the rows the grid shows.
class TableSortFilter : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit TableSortFilter(TableModel *source, QObject *parent = nullptr);

    TableModel *tableModel() const { return m_table; }
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    // Column -1: the table's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The grid's rows are not the table's: a text is typed or a column chosen.
    bool rearranged() const { return m_rows != nullptr; }

    // For any model a table's grid may have (this proxy or the TableModel itself): the
    // TableModel, the table's row for a grid row, and the grid row of a table row (-1 when the
    // grid does not show it).
    static TableModel *tableModelOf(QAbstractItemModel *gridModel);
    static int tableRow(const QAbstractItemModel *gridModel, int gridRow);
    static int gridRow(const QAbstractItemModel *gridModel, int tableRow);

private:
    class Rows;
    // Puts the sorting and filtering model between the grid and the table while it has work,
    // and takes it out when it has none.
    void rearrange();
    int sourceRowOf(int gridRow) const;
    int gridRowOf(int sourceRow) const;

    TableModel *m_table;
    Rows *m_rows = nullptr;
    QString m_search;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
