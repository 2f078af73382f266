#pragma once

#include <QWidget>

class Operator;
class QAbstractItemView;
class QToolButton;
class Table;

// The row of buttons under a grid that moves through a table and edits it, like the data
// navigator operators know: first, prior, next, last, insert, delete, edit, post, cancel.
// It also keeps the grid's selected row and the table's current record together, closes the
// grid's open cell editor when the table asks (writing it into the record first unless the
// edit is being dropped), and, with an insert button, lets the operator step down from the
// last row into a new one, as data grids do.
class TableNavigator : public QWidget {
    Q_OBJECT

public:
    enum Button {
        First = 0x001,
        Prior = 0x002,
        Next = 0x004,
        Last = 0x008,
        Insert = 0x010,
        Delete = 0x020,
        Edit = 0x040,
        Post = 0x080,
        Cancel = 0x100,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    TableNavigator(Table &table, QAbstractItemView &grid, Operator &op, Buttons buttons,
        QWidget *parent = nullptr);

    QToolButton *button(Button which) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeGridEditor(bool commit);
    bool onLastRow() const;
    void stepPastTheEnd();
    void add(Button which, const QString &symbol, const QString &hint, Buttons shown);
    void act(Button which);
    void refresh();
    // The grid shows the table sorted or filtered (see TableSortFilter).
    bool rearranged() const;
    int gridRowOfCurrent() const;
    void stepInGrid(Button which);
    void selectCurrent();
    // The table's row for a row of the grid: a grid can show rows just added a moment later.
    int tableRow(int gridRow) const;

    Table &m_table;
    QAbstractItemView &m_grid;
    Operator &m_operator;
    QList<QPair<Button, QToolButton *>> m_buttons;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TableNavigator::Buttons)
