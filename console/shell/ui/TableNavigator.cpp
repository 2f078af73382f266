#include "shell/ui/TableNavigator.h"

#include "operator/Operator.h"
#include "store/Table.h"
#include "store/TableModel.h"
#include "store/TableSortFilter.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QItemSelectionModel>
#include <QToolButton>

TableNavigator::TableNavigator(Table &table, QAbstractItemView &grid, Operator &op,
    Buttons buttons, QWidget *parent)
    : QWidget(parent), m_table(table), m_grid(grid), m_operator(op)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    add(First, QStringLiteral("|◀"), QStringLiteral("Primeiro"), buttons);
    add(Prior, QStringLiteral("◀"), QStringLiteral("Anterior"), buttons);
    add(Next, QStringLiteral("▶"), QStringLiteral("Próximo"), buttons);
    add(Last, QStringLiteral("▶|"), QStringLiteral("Último"), buttons);
    add(Insert, QStringLiteral("+"), QStringLiteral("Inserir"), buttons);
    add(Delete, QStringLiteral("−"), QStringLiteral("Excluir"), buttons);
    add(Edit, QStringLiteral("▲"), QStringLiteral("Editar"), buttons);
    add(Post, QStringLiteral("✓"), QStringLiteral("Gravar"), buttons);
    add(Cancel, QStringLiteral("✗"), QStringLiteral("Cancelar"), buttons);
    layout->addStretch();

    connect(&m_table, &Table::stateChanged, this, &TableNavigator::refresh);
    connect(&m_table, &Table::closeCellEditors, this, &TableNavigator::closeGridEditor);
    if (buttons.testFlag(Insert))
        m_grid.installEventFilter(this);
    connect(&m_table, &Table::currentChanged, this, [this] {
        refresh();
        selectCurrent();
    });
    // Rows added or removed elsewhere (a history row) move the current record's row number.
    connect(&m_table, &Table::rowInserted, this, &TableNavigator::refresh);
    connect(&m_table, &Table::rowRemoved, this, &TableNavigator::refresh);
    connect(&m_table, &Table::rowsRemoved, this, &TableNavigator::refresh);
    connect(&m_table, &Table::rowsReset, this, [this] {
        refresh();
        selectCurrent();
    });
    connect(m_grid.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex &current) {
            // Rows appear and go while a record is inserted or edited (a history row being
            // written, say); the grid's selection following them must not end that edit, nor
            // move the table while it is changing itself.
            if (m_table.state() != Table::State::Browse || m_table.isChanging())
                return;
            if (!current.isValid())
                return;
            const int row = tableRow(current.row());
            if (row >= 0 && row != m_table.currentRow())
                m_table.moveTo(row);
        });
    refresh();
}

void TableNavigator::closeGridEditor(bool commit)
{
    // The grid opens its editors on the current cell, one at a time.
    const QModelIndex index = m_grid.currentIndex();
    QWidget *editor = index.isValid() ? m_grid.indexWidget(index) : nullptr;
    QAbstractItemDelegate *delegate = editor ? m_grid.itemDelegateForIndex(index) : nullptr;
    if (!delegate)
        return;
    // What the delegate itself says on Enter or Escape; the grid writes and closes the editor.
    if (commit)
        emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TableNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && onLastRow()) {
            stepPastTheEnd();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TableNavigator::onLastRow() const
{
    const int rows = m_grid.model() ? m_grid.model()->rowCount() : 0;
    return rows == 0 || m_grid.currentIndex().row() == rows - 1;
}

void TableNavigator::stepPastTheEnd()
{
    // A new row nothing was typed into yet stays where it is; anything else is posted first
    // (with its rules), and only a table that then stands on its last row grows a new one.
    if (m_table.state() == Table::State::Insert && !m_table.isModified())
        return;
    if (rearranged()) {
        // The grid's last row is not the table's: the pending record is ended where it is.
        if (m_table.endEdit())
            m_table.append();
        refresh();
        selectCurrent();
        return;
    }
    m_table.next();
    if (m_table.state() == Table::State::Browse && m_table.eof())
        m_table.append();
    refresh();
    selectCurrent();
}

QToolButton *TableNavigator::button(Button which) const
{
    for (const auto &[kind, b] : m_buttons) {
        if (kind == which)
            return b;
    }
    return nullptr;
}

void TableNavigator::add(Button which, const QString &symbol, const QString &hint, Buttons shown)
{
    if (!shown.testFlag(which))
        return;
    auto *b = new QToolButton;
    b->setText(symbol);
    b->setToolTip(hint);
    b->setObjectName(QStringLiteral("nav") + hint);
    layout()->addWidget(b);
    connect(b, &QToolButton::clicked, this, [this, which] { act(which); });
    m_buttons.append({ which, b });
}

void TableNavigator::act(Button which)
{
    if (rearranged() && (which == First || which == Prior || which == Next || which == Last)) {
        stepInGrid(which);
        refresh();
        selectCurrent();
        return;
    }
    switch (which) {
    case First:
        m_table.first();
        break;
    case Prior:
        m_table.prior();
        break;
    case Next:
        m_table.next();
        break;
    case Last:
        m_table.last();
        break;
    case Insert:
        m_table.insert();
        break;
    case Delete:
        if (m_table.visibleRowCount() > 0
            && m_operator.ask(QStringLiteral("Atenção"), QStringLiteral("Deseja realmente excluir o registro?"),
                MessageIcon::Question, DefaultAnswer::No))
            m_table.deleteRecord();
        break;
    case Edit:
        m_table.edit();
        break;
    case Post:
        m_table.post();
        break;
    case Cancel:
        m_table.cancel();
        break;
    }
    refresh();
    selectCurrent();
}

bool TableNavigator::rearranged() const
{
    const auto *rows = qobject_cast<const TableSortFilter *>(m_grid.model());
    return rows && rows->rearranged();
}

int TableNavigator::gridRowOfCurrent() const
{
    return TableSortFilter::gridRow(m_grid.model(), m_table.currentRow());
}

void TableNavigator::stepInGrid(Button which)
{
    // A sorted or filtered grid is stepped through as it is shown, not in the table's order.
    const int rows = m_grid.model()->rowCount();
    if (rows == 0)
        return;
    const int at = gridRowOfCurrent();
    int target = 0;
    switch (which) {
    case Prior:
        target = at < 0 ? 0 : qMax(0, at - 1);
        break;
    case Next:
        target = at < 0 ? 0 : qMin(rows - 1, at + 1);
        break;
    case Last:
        target = rows - 1;
        break;
    default:
        break;
    }
    m_table.moveTo(tableRow(target));
}

void TableNavigator::refresh()
{
    const bool editing = m_table.state() == Table::State::Insert || m_table.state() == Table::State::Edit;
    const bool rows = m_table.visibleRowCount() > 0;
    // Where the current record stands among the rows the grid shows, and how many it shows.
    const bool inGrid = rearranged();
    const int position = inGrid ? gridRowOfCurrent() : m_table.currentRow();
    const int count = inGrid ? m_grid.model()->rowCount() : m_table.visibleRowCount();
    for (const auto &[kind, b] : m_buttons) {
        switch (kind) {
        case First:
        case Prior:
            // A current record the grid hides (-1) can step onto the grid's rows either way.
            b->setEnabled(rows && (inGrid ? position != 0 && count > 0 : position > 0));
            break;
        case Next:
        case Last:
            b->setEnabled(rows && position < count - 1);
            break;
        case Insert:
            b->setEnabled(m_table.isOpen());
            break;
        case Delete:
        case Edit:
            b->setEnabled(rows && !editing);
            break;
        case Post:
        case Cancel:
            b->setEnabled(editing);
            break;
        }
    }
}

int TableNavigator::tableRow(int gridRow) const
{
    return TableSortFilter::tableRow(m_grid.model(), gridRow);
}

void TableNavigator::selectCurrent()
{
    // The grid shows the current record's row: the table has just moved there.
    if (TableModel *model = TableSortFilter::tableModelOf(m_grid.model()))
        model->showWaitingRows();
    QAbstractItemModel *model = m_grid.model();
    const int row = model ? gridRowOfCurrent() : -1;
    if (row < 0 || row >= model->rowCount())
        return;
    const QModelIndex index = model->index(row, qMax(0, m_grid.currentIndex().column()));
    if (m_grid.currentIndex().row() == row)
        return;
    // The grid's own change notice comes back to us and finds the table already there.
    m_grid.selectionModel()->setCurrentIndex(index,
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
