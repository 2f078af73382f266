#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>

class Table;

// A grid's view of a Table: one row per visible record in the table's order, one column per
// chosen field. Texts come from Table::textAt, so the table's get-text hooks (and calculated
// fields) show as they do everywhere else.
//
// Editing writes into the table's edit buffer through Table::setText (so set-text hooks
// apply) and leaves the record in edit state; the table posts it when the current record
// moves on, or when someone posts it explicitly, as a data-aware grid does. Editing a row
// other than the current one first moves there (which posts a pending change).
//
// The model keeps its own row count and follows the table's about-to / done signal pairs, so
// that a view never sees a count that disagrees with the signals it has received, even while
// the table's controls are disabled.
//
// Rows added before the first or after the last one the views know (history rows written at a
// busy site, one per access) reach the views together once per turn of the event loop: one
// insertion for many rows spares every view and the persistent indexes their work for each.
// Anything else the table does shows those rows first, so the views always see the table's
// order. Until then a view's row is tableRow() in the table.
class TableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column {
        QString field;
        QString title;
    };
    // The value of a cell as the table holds it (QString, int, QTime, QDateTime, QByteArray).
    static constexpr int ValueRole = Qt::UserRole;

    TableModel(Table *table, QList<Column> columns, QObject *parent = nullptr);

    Table *table() const { return m_table; }
    // The table's row for a row of the views.
    int tableRow(int viewRow) const { return viewRow + m_hiddenBefore; }
    // Shows the views at once the rows that were to reach them on the next turn.
    void showWaitingRows();
    const QList<Column> &columns() const { return m_columns; }
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    bool validIndex(const QModelIndex &index) const;
    void tableChanged(int row);
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);

    QPointer<Table> m_table;
    QList<Column> m_columns;
    QList<int> m_fields;
    // The rows the views know of; in the table m_hiddenBefore more come before them and
    // m_appended more after them.
    int m_rows = 0;
    int m_hiddenBefore = 0;
    int m_appended = 0;
    // Where the row the table is inserting goes for now.
    enum class Waiting { No, Before, After } m_waiting = Waiting::No;
    bool m_showPosted = false;
    bool m_editable = false;
};
