#include "tables/ui/GridSearch.h"

#include "store/Table.h"
#include "store/TableModel.h"
#include "store/TableSortFilter.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTimer>

namespace GridSearch {

namespace {

// Long enough to take in a word typed at speed, short enough to feel immediate.
constexpr int kTypingPauseMs = 250;

// The grid's selection on the table's current record, or, when the grid no longer shows that
// record and the operator is not in the middle of one, on the first row it shows.
void followCurrent(QAbstractItemView &grid, TableSortFilter &rows)
{
    Table *table = rows.tableModel()->table();
    if (!table || table->isChanging())
        return;
    rows.tableModel()->showWaitingRows();
    int row = TableSortFilter::gridRow(&rows, table->currentRow());
    if (row < 0) {
        if (table->state() != Table::State::Browse || rows.rowCount() == 0)
            return;
        table->moveTo(TableSortFilter::tableRow(&rows, 0));
        row = TableSortFilter::gridRow(&rows, table->currentRow());
        if (row < 0)
            return;
    }
    const QModelIndex index = rows.index(row, qMax(0, grid.currentIndex().column()));
    if (grid.currentIndex() != index) {
        grid.selectionModel()->setCurrentIndex(index,
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    grid.scrollTo(index);
}

} // namespace

TableSortFilter *install(QAbstractItemView &grid, QHeaderView &header, TableModel *model)
{
    auto *rows = new TableSortFilter(model, &grid);
    grid.setModel(rows);
    header.setSectionsClickable(true);
    header.setSortIndicatorShown(true);
    header.setSortIndicatorClearable(true);
    header.setSortIndicator(-1, Qt::AscendingOrder);
    QObject::connect(&header, &QHeaderView::sortIndicatorChanged, rows,
        [&grid, rows](int column, Qt::SortOrder order) {
            rows->sort(column, order);
            followCurrent(grid, *rows);
        });
    return rows;
}

QLineEdit *box(QAbstractItemView &grid)
{
    auto *rows = qobject_cast<TableSortFilter *>(grid.model());
    auto *edit = new QLineEdit;
    edit->setObjectName(grid.objectName() + QStringLiteral("Filtro"));
    edit->setPlaceholderText(QStringLiteral("Filtrar: texto em qualquer coluna"));
    edit->setClearButtonEnabled(true);
    edit->setToolTip(QStringLiteral("Mostra só as linhas que contêm o texto digitado, sem diferença entre maiúsculas e minúsculas."));
    if (!rows)
        return edit;
    // A page that puts another grid in this one's place (the history's search results) hides
    // the grid: its box goes with it.
    struct FollowGrid : QObject {
        QLineEdit *edit;
        FollowGrid(QObject *grid, QLineEdit *box) : QObject(box), edit(box) { grid->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
                edit->setVisible(event->type() == QEvent::ShowToParent);
            return false;
        }
    };
    new FollowGrid(&grid, edit);
    auto *pause = new QTimer(edit);
    pause->setSingleShot(true);
    pause->setInterval(kTypingPauseMs);
    QObject::connect(edit, &QLineEdit::textChanged, pause, qOverload<>(&QTimer::start));
    QObject::connect(pause, &QTimer::timeout, rows, [&grid, rows, edit] {
        rows->setSearchText(edit->text());
        followCurrent(grid, *rows);
    });
    return edit;
}

} // namespace GridSearch
