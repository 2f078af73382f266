#pragma once

#include "store/TableCsv.h"

#include <QString>

class Operator;
class Table;

// What the operator is asked and told when a list goes out to a CSV file or comes in from
// one; the file work is TableCsv's, the rows' rules are the list's own.
namespace ListCsv {

// "Exportar CSV": the operator picks where (proposedFile to start with); every row of the
// list is written (TableCsvExport, a chunk per turn of the event loop) and one message says how
// many went where, or why none did.
void exportList(Operator &op, Table &table, const QList<TableCsv::Column> &columns,
    const QString &listName, const QString &proposedFile);

// "Importar CSV": the operator picks a file; its rows are judged, and one question names how
// many will be added and lists the refused lines (the first ones, when there are many). Rows
// are only ever added to the list, never put in place of its rows. On "Não", or when the file
// cannot be read, nothing changes. Returns how many rows were added.
int importList(Operator &op, Table &table, const TableCsv::Rules &rules, const QString &listName);

// The refused lines as the question lists them: "linha 4: Crachá vazio.", at most kShownRefusals
// of them and then how many more.
inline constexpr int kShownRefusals = 10;
QString refusalLines(const QList<TableCsv::Refusal> &refused);

} // namespace ListCsv
