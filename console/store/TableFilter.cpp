#include "store/TableFilter.h"

#include <QRegularExpression>

namespace
{

int indexOfField(const QList<FieldDef> &fields, QStringView name)
{
    for (int i = 0; i < fields.size(); ++i) {
        if (name.compare(fields.at(i).name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

TableFilter TableFilter::parse(const QString &text, const QList<FieldDef> &fields)
{
    // <name> (like|=) '<quoted text, '' for an apostrophe>'
    static const QRegularExpression expression(
        QStringLiteral(R"(^\s*([^\s=']+)\s*(?:(like)\s+|(=)\s*)'((?:[^']|'')*)'\s*$)"),
        QRegularExpression::CaseInsensitiveOption);

    TableFilter filter;
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) {
        filter.m_error = QStringLiteral("unsupported filter expression");
        return filter;
    }
    filter.m_field = indexOfField(fields, match.capturedView(1));
    if (filter.m_field < 0) {
        filter.m_error = QStringLiteral("unknown field \"%1\"").arg(match.captured(1));
        return filter;
    }
    QString value = match.captured(4);
    value.replace(QStringLiteral("''"), QStringLiteral("'"));
    if (match.capturedLength(2) > 0) {
        // The only wildcard we support is one "%" at the end; "_" or an inner "%" would need a
        // real pattern matcher that no caller of ours asks for.
        if (value.endsWith(QLatin1Char('%'))) {
            value.chop(1);
            filter.m_prefix = true;
        }
        if (value.contains(QLatin1Char('%')) || value.contains(QLatin1Char('_'))) {
            filter.m_error = QStringLiteral("unsupported like pattern");
            return filter;
        }
    }
    filter.m_value = value;
    filter.m_valid = true;
    return filter;
}

bool TableFilter::matches(const QVariant &value) const
{
    if (!m_valid)
        return false;
    // Text fields hold a QString already; an empty field reads as "". Other kinds are compared
    // through QVariant's own text, which no filter of ours relies on.
    const QString text = value.toString();
    return m_prefix ? text.startsWith(m_value) : text == m_value;
}
