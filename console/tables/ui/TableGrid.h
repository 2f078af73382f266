#pragma once

#include "store/TableCsv.h"

#include <QList>
#include <QString>

class QLineEdit;
class QTableView;
class QWidget;
class Table;

namespace TableGrid {

// A grid of the table's rows: the (field, title) columns in order, whole-row selection,
// read-only unless editable. The row the operator picks is the table's current record, so
// "Excluir" and the page's inputs act on the row that is shown selected.
QTableView *make(Table &table, const QList<TableCsv::Column> &columns, const QString &name,
    bool editable = false);

// Keeps an input to the digits 0 to 9: every other key is dropped.
void digitsOnly(QLineEdit &input);

} // namespace TableGrid
