#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Table;

// Whether a table file that reads is the table's own. The reader takes the fields a packet
// shares with the table and leaves the rest, so another table's file put in this one's place
// would load, cut down to the fields the two share, and be written over at the end: its rows
// would be lost. Such a file is refused like a damaged one.
namespace TableFileCheck
{

// Why the file, whose own field list is `packetFields`, is not `table`'s, in the operator's
// words; none when it is. A file is another table's when its fields are exactly those of one
// of `others`, or when it has none of the table's fields; and it holds more than the table may
// when the table keeps at most `maxRows` rows (0: any number) and the file has more.
std::optional<QString> foreignReason(const Table &table, const QStringList &packetFields,
    const QList<const Table *> &others, int maxRows = 0);

} // namespace TableFileCheck
