#pragma once

#include "link/LogRing.h"

#include <QAbstractListModel>

// One pane of the traffic log as a list of lines for a view. Appending only stores the line;
// the view hears of new lines when publish() hands over everything appended since, in one
// removal at the top and one insertion at the end, so a flood costs the view a few updates
// a second however many lines arrive.
class LogPaneModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void append(TrafficEntry entry)
    {
        if (!entry.isTraffic)
            entry.text = LogRing::fitted(entry.text);
        m_pending.push(std::move(entry));
        ++m_appended;
    }
    bool hasPending() const { return !m_pending.isEmpty(); }
    void publish();
    void clear();

    // The line in a row as kept, for copying; the display shows control characters as symbols.
    QString line(int row) const { return m_shown.at(row); }
    // Every entry the pane holds, published or not, oldest first: what "Salvar..." writes.
    QList<TrafficEntry> entries() const;
    // The number of the line in row 0, counting every line ever appended: lets a view keep
    // the same lines in sight while older ones give way.
    qint64 firstSequence() const { return m_appended - m_pending.size() - m_shown.size(); }
    // The length of the longest line published since the pane was last cleared.
    qsizetype longestLine() const { return m_longestLine; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    LogRing m_shown;
    // Appended and not published yet; bounded like the pane, so nothing waits without end.
    LogRing m_pending;
    qsizetype m_longestLine = 0;
    qint64 m_appended = 0;
};
