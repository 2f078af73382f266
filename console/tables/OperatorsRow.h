#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class Operator;
class Table;

// A row the operator is entering or editing in a table whose rows a terminal is about to send.
// The received rows must neither drop nor overwrite it: a complete row is posted, as moving
// to another row would; one its rules refuse is dropped and what was typed is given back in a
// message, so nothing typed disappears unseen.
namespace OperatorsRow {

// Caption and typed text of each field, in the order the page shows them.
using Typed = QList<std::pair<QString, QString>>;

// For a table edited in its grid. `refusal` tells why the pending row cannot be stored, if it
// cannot; the table's own rules apply to the post as well.
void settle(Table &table, Operator &op, const QString &tableName,
    const std::function<std::optional<QString>()> &refusal = {});

// The message for a row of `tableName` (1-based `row`) that was not stored, and why. It is
// shown without waiting: the terminal's records keep being stored and acknowledged.
void giveBack(Operator &op, const QString &tableName, int row, const QString &why,
    const Typed &typed);

} // namespace OperatorsRow
