#include "tables/ui/TableGrid.h"

#include "store/Table.h"
#include "store/TableModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableView>

namespace TableGrid {

QTableView *make(Table &table, const QList<QPair<QString, QString>> &columns, const QString &name,
    bool editable)
{
    auto *grid = new QTableView;
    grid->setObjectName(name);
    QList<TableModel::Column> modelColumns;
    for (const auto &[field, title] : columns)
        modelColumns.append({ field, title });
    auto *model = new TableModel(&table, modelColumns, grid);
    model->setEditable(editable);
    grid->setModel(model);
    grid->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void digitsOnly(QLineEdit &input)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    input.setValidator(new QRegularExpressionValidator(digits, &input));
}

} // namespace TableGrid
