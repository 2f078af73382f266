#pragma once

class QAbstractItemView;
class QHeaderView;
class QLineEdit;
class TableModel;
class TableSortFilter;

// Sorting by a click on a column title and a text box that keeps the rows holding what is
// typed, for every grid of a table. The grid shows the table through a TableSortFilter; the
// table's order and rows stay as they are (see there why).
namespace GridSearch {

// Shows the model in the grid through a TableSortFilter. A click on a title sorts by that
// column ascending, a second click descending, a third gives back the table's own order; the
// title shows the order with its arrow.
TableSortFilter *install(QAbstractItemView &grid, QHeaderView &header, TableModel *model);

// A text box for the grid's filter, named after the grid (DBGrid1 gives DBGrid1Filtro). What is
// typed applies after a short pause, so a grid of many rows is not searched at every key.
// When the record shown current disappears from the grid, the first row shown becomes current.
QLineEdit *box(QAbstractItemView &grid);

} // namespace GridSearch
