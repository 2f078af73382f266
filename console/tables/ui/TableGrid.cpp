#include "tables/ui/TableGrid.h"

#include "store/Table.h"
#include "store/TableModel.h"
#include "store/TableSortFilter.h"
#include "tables/ui/GridSearch.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>

namespace TableGrid {

QTableView *make(Table &table, const QList<TableCsv::Column> &columns, const QString &name,
    bool editable)
{
    auto *grid = new QTableView;
    grid->setObjectName(name);
    QList<TableModel::Column> modelColumns;
    for (const auto &[field, title] : columns)
        modelColumns.append({ field, title });
    auto *model = new TableModel(&table, modelColumns, grid);
    model->setEditable(editable);
    TableSortFilter *rows = GridSearch::install(*grid, *grid->horizontalHeader(), model);
    grid->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
        [&table, rows](const QModelIndex &current) {
            // A record being entered or edited keeps its place until it is posted or cancelled.
            if (!current.isValid() || table.state() != Table::State::Browse || table.isChanging())
                return;
            const int row = TableSortFilter::tableRow(rows, current.row());
            if (row >= 0 && row != table.currentRow())
                table.moveTo(row);
        });
    QObject::connect(&table, &Table::currentChanged, grid, [&table, grid, model, rows] {
        model->showWaitingRows();
        const int row = TableSortFilter::gridRow(rows, table.currentRow());
        if (row < 0 || grid->currentIndex().row() == row)
            return;
        grid->selectionModel()->setCurrentIndex(rows->index(row, qMax(0, grid->currentIndex().column())),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    // Columns as wide as what their fields hold (a badge whole), never measured from the rows,
    // which may be thousands.
    constexpr int kWidestText = 16;
    constexpr int kPadding = 12;
    const QFontMetrics metrics = grid->fontMetrics();
    for (int c = 0; c < columns.size(); ++c) {
        const int index = table.fieldIndex(columns.at(c).field);
        const FieldDef field = index >= 0 ? table.fields().at(index) : FieldDef {};
        QString widest = QStringLiteral("000000");
        if (field.kind == FieldKind::Text)
            widest = QString(qBound(2, field.width, kWidestText), QLatin1Char('0'));
        else if (field.kind == FieldKind::Time)
            widest = QStringLiteral("00:00");
        grid->setColumnWidth(c, qMax(metrics.horizontalAdvance(widest),
                                    metrics.horizontalAdvance(columns.at(c).title))
                + kPadding);
    }
    return grid;
}

void digitsOnly(QLineEdit &input)
{
    // The star lets the input be empty. The expression is built once and shared, while each input
    // owns its validator.
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    input.setValidator(new QRegularExpressionValidator(digits, &input));
}

} // namespace TableGrid
