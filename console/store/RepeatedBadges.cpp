/*
 * Finds the texts that occur in more than one visible row of a table's column and words them as a
 * Portuguese message. repeatedBadges groups the rows in one pass, and describeRepeatedBadges turns
 * its result into text.
 */
#include "store/RepeatedBadges.h"

#include "store/Table.h"

#include <QHash>
#include <QStringList>

namespace {

// Enough to find them in the grid; a list with hundreds of them says how many more.
constexpr int kShown = 5;

// Needs at least two rows, as repeatedBadges gives: 3, 7, 12 becomes "3, 7 e 12".
QString rowList(const QList<int> &rows)
{
    QStringList numbers;
    for (int row : rows)
        numbers.append(QString::number(row));
    const QString last = numbers.takeLast();
    return numbers.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last;
}

} // namespace

QList<RepeatedBadge> repeatedBadges(const Table &table, const QString &field)
{
    const int column = table.fieldIndex(field);
    // Holds an index, not a pointer, since `seen` may reallocate as it grows.
    QHash<QString, int> firstOf; // badge -> its place in `seen`
    QList<RepeatedBadge> seen;
    const int rows = table.visibleRowCount();
    for (int row = 0; row < rows; ++row) {
        const QString badge = table.textAt(row, column);
        const auto at = firstOf.constFind(badge);
        if (at != firstOf.cend()) {
            // Rows count from 1 here, from 0 in the table.
            seen[*at].rows.append(row + 1);
            continue;
        }
        firstOf.insert(badge, int(seen.size()));
        seen.append({ badge, { row + 1 } });
    }
    QList<RepeatedBadge> repeated;
    // Walking `seen` rather than the hash keeps the order of first appearance.
    for (RepeatedBadge &entry : seen) {
        if (entry.rows.size() > 1)
            repeated.append(std::move(entry));
    }
    return repeated;
}

QString describeRepeatedBadges(const QList<RepeatedBadge> &repeated)
{
    QStringList parts;
    for (qsizetype i = 0; i < repeated.size() && i < kShown; ++i)
        parts.append(QStringLiteral("%1 nas linhas %2").arg(repeated[i].badge, rowList(repeated[i].rows)));
    QString text = parts.join(QStringLiteral("; "));
    // With 7 repeated, five are listed and "2" fills the rest.
    if (repeated.size() > kShown)
        text += QStringLiteral(" e mais %1 crachás repetidos").arg(repeated.size() - kShown);
    return text;
}
