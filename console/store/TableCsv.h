#pragma once

#include "store/TableCsvExport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Table;

// A list's rows coming in from a CSV file of our dialect (CsvText), under the list grid's
// titles; TableCsvExport writes them out. The lists' own rules (what a badge or a choice may be,
// how many rows a list holds) come from their owners as a check per row.
namespace TableCsv {

using Column = TableCsvExport::Column;

// A list's rule for one row of a file, values in the columns' order: it may turn them into
// their stored form (a badge filled to 16 digits); it gives the reason when it refuses the row.
using RowCheck = std::function<std::optional<QString>(QStringList &values)>;

struct Rules {
    QList<Column> columns;
    RowCheck check;
    // The column no two rows may share, with the file's other rows or with the list's rows.
    int keyColumn = 0;
    // Rows the list may hold in all; 0 for no limit.
    int maxRows = 0;
};

struct Refusal {
    int line = 0;
    QString reason;
};

// What a file brings for a list: the rows to add, in the file's order, and the rows refused.
// Rows whose every field is empty (a spreadsheet's trailing lines) are neither.
struct Import {
    QList<QStringList> rows;
    QList<Refusal> refused;
};

// Reads the file and judges each row against the rules and the table's rows. The columns of
// the file are found by their titles (in any order, without regard to case or accents); a
// file that cannot be read, is not our CSV or lacks a column gives nothing, and *error says
// why, naming the line.
std::optional<Import> read(const QString &path, const Table &table, const Rules &rules,
    QString *error);

// Adds the rows without the insert-and-post cycle (they were judged already): an ordered
// table puts them in its order, one kept as stored after its other rows, in the file's order.
void add(Table &table, const QList<Column> &columns, const QList<QStringList> &rows);

// The checks the lists share. Each gives the reason, naming the column by its title.
// A badge: up to 16 digits, not only zeros; it becomes its stored form, filled to 16 digits.
std::optional<QString> badgeProblem(const QString &title, QString &badge);
// A text the field can hold as it is: at most `width` characters, all of them Windows-1252.
std::optional<QString> textProblem(const QString &title, const QString &text, int width);
// One of the choices, in any letter case; it becomes the choice as written there.
std::optional<QString> choiceProblem(const QString &title, QString &value, const QStringList &choices);

} // namespace TableCsv
