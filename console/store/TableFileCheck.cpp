/*
 * Compares field names and a row count to decide whether a loaded file fits its table. Both sides
 * become case-folded sets, so neither the order of the fields nor their case counts. The tests run
 * from the most telling reason to the least, and the first that applies is returned as text for
 * the operator.
 */
#include "store/TableFileCheck.h"

#include "store/Table.h"

#include <QSet>

namespace
{

// Field names as the files may spell them: without regard to case.
QSet<QString> nameSet(const QStringList &names)
{
    QSet<QString> set;
    for (const QString &name : names)
        set.insert(name.toCaseFolded());
    return set;
}

// The fields a table's file holds: every one but the calculated.
QStringList storedFields(const Table &table)
{
    QStringList names;
    for (const FieldDef &field : table.fields()) {
        if (!field.calculated)
            names.append(field.name);
    }
    return names;
}

} // namespace

namespace TableFileCheck
{

std::optional<QString> foreignReason(const Table &table, const QStringList &packetFields,
    const QList<const Table *> &others, int maxRows)
{
    const QSet<QString> packet = nameSet(packetFields);
    const QSet<QString> own = nameSet(storedFields(table));
    const QString listed = packetFields.join(QStringLiteral(", "));
    // Two tables may store the same set of fields. A packet that equals this table's own set is
    // therefore not refused here, even when another table matches it too.
    for (const Table *other : others) {
        if (other == &table)
            continue;
        const QSet<QString> theirs = nameSet(storedFields(*other));
        if (packet == theirs && packet != own)
            return QStringLiteral(
                "os campos do arquivo (%1) são os de %2: é o arquivo de outra tabela")
                .arg(listed, other->fileName());
    }
    if (!packet.intersects(own))
        return QStringLiteral("nenhum campo do arquivo (%1) é desta tabela, que tem %2")
            .arg(listed.isEmpty() ? QStringLiteral("nenhum") : listed,
                storedFields(table).join(QStringLiteral(", ")));
    // Holding exactly maxRows rows is still accepted: with maxRows 100, 100 rows pass and 101 are
    // refused.
    if (maxRows > 0 && table.storedRowCount() > maxRows)
        return QStringLiteral("o arquivo tem %1 registros, e a tabela guarda no máximo %2")
            .arg(table.storedRowCount())
            .arg(maxRows);
    return std::nullopt;
}

} // namespace TableFileCheck
