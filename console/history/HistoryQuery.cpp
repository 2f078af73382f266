/*
 * Turns the filled-in criteria into one WHERE clause joined by AND, with the values kept apart for
 * binding. Placeholders are positional, so each condition and its values must be added together
 * and in the same order.
 */
#include "history/HistoryQuery.h"

#include "Packets.h"
#include "history/JournalSchema.h"

#include <QStringList>

namespace {

// LIKE's own characters in a typed name stand for themselves.
QString likePrefix(const QString &typed)
{
    // For example, 50%_a becomes 50\%\_a%, where only the last % is a wildcard.
    QString escaped;
    escaped.reserve(typed.size() + 1);
    for (const QChar c : typed) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped + u'%';
}

} // namespace

HistoryQuery::Sql HistoryQuery::sql() const
{
    QStringList conditions;
    QVariantList values;
    if (from.isValid()) {
        conditions << QStringLiteral("datahora >= ?");
        values << JournalSchema::timeText(from);
    }
    if (to.isValid()) {
        // Both ends of the period are inclusive.
        conditions << QStringLiteral("datahora <= ?");
        values << JournalSchema::timeText(to);
    }
    const QString typedBadge = badge.trimmed();
    if (!typedBadge.isEmpty()) {
        // Terminals send badges padded to 16 digits; a typed one may be short.
        const QString padded = CompletaCracha(typedBadge);
        // Equal when padding adds nothing. Otherwise both forms are sought: 1234 also finds
        // 0000000000001234.
        if (padded == typedBadge) {
            conditions << QStringLiteral("cracha = ?");
            values << typedBadge;
        } else {
            conditions << QStringLiteral("cracha IN (?, ?)");
            values << typedBadge << padded;
        }
    }
    const QString typedName = name.trimmed();
    if (!typedName.isEmpty()) {
        conditions << QStringLiteral("funcionario LIKE ? ESCAPE '\\'");
        values << likePrefix(typedName);
    }
    // Tests whether a terminal was given, not its value, so terminal 0 can be searched for.
    if (terminal) {
        conditions << QStringLiteral("terminal = ?");
        values << *terminal;
    }
    if (!outcome.isEmpty()) {
        conditions << QStringLiteral("estado = ?");
        values << outcome;
    }
    if (conditions.isEmpty())
        return {};
    return { QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND ")), values };
}

bool HistoryQuery::isEmpty() const
{
    // Asks sql() itself, so a badge or name of blanks alone counts as empty.
    return sql().where.isEmpty();
}
