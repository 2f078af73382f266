/*
 * Moves log lines from a pending ring to the shown ring and serves the shown one to views as list
 * rows. Only publish() and clear() change the rows, each inside the model's begin and end calls.
 */
#include "link/LogPaneModel.h"

#include <algorithm>

namespace
{

// A row is one line on screen: the line breaks and other control characters inside a
// message show as their symbols (U+2400 to U+241F) instead of breaking it.
QString displayed(const QString &line)
{
    constexpr char16_t kControlPictures = 0x2400;
    const auto isControl = [](QChar c) { return c.unicode() < 0x20; };
    if (std::none_of(line.cbegin(), line.cend(), isControl))
        return line;
    QString shown = line;
    for (QChar &c : shown) {
        // Carriage return, 0x0D, becomes U+240D; one character replaces one, so the line's length
        // is unchanged.
        if (isControl(c))
            c = QChar(char16_t(kControlPictures + c.unicode()));
    }
    return shown;
}

} // namespace

void LogPaneModel::publish()
{
    if (m_pending.isEmpty())
        return;
    // Room is made first, under its own removal notice; otherwise takeAll() would drop old lines
    // inside the insertion and the view's row count would be wrong.
    const qsizetype excess = m_shown.excessFor(m_pending.size(), m_pending.bytes());
    if (excess > 0) {
        beginRemoveRows({}, 0, int(excess - 1));
        m_shown.dropOldest(excess);
        endRemoveRows();
    }
    // Measured before takeAll() empties the pending ring.
    for (qsizetype i = 0; i < m_pending.size(); ++i)
        m_longestLine = qMax(m_longestLine, m_pending.lineLengthAt(i));
    const int first = int(m_shown.size());
    beginInsertRows({}, first, int(first + m_pending.size() - 1));
    m_shown.takeAll(m_pending);
    endInsertRows();
}

QList<TrafficEntry> LogPaneModel::entries() const
{
    QList<TrafficEntry> all;
    all.reserve(m_shown.size() + m_pending.size());
    for (const LogRing *ring : { &m_shown, &m_pending }) {
        for (qsizetype i = 0; i < ring->size(); ++i)
            all.append(ring->entryAt(i));
    }
    return all;
}

// m_appended is left alone, so firstSequence() goes on counting across a clear.
void LogPaneModel::clear()
{
    beginResetModel();
    m_shown.clear();
    m_pending.clear();
    m_longestLine = 0;
    endResetModel();
}

int LogPaneModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant LogPaneModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return displayed(m_shown.at(index.row()));
}
