/*
 * Keeps one table row per open channel of the link and shows it through Qt's model interface. The
 * link's signals add, reset and remove rows, while messageHeard(), unitHeard() and heard() only
 * update a row's fields and mark it changed. A timer then runs refresh(), which announces the
 * marked rows to the views and clears the marks. Endpoint and transfer state are not stored: they
 * are asked of the link by channel whenever a row is shown, so each row's channel must stay in
 * step with the link's numbering.
 */
#include "link/ConnectedTerminals.h"

#include "Clock.h"
#include "RecordsText.h"
#include "link/TerminalLink.h"

#include <algorithm>

ConnectedTerminals::ConnectedTerminals(TerminalLink &link, const Clock &clock, QObject *parent)
    : QAbstractTableModel(parent)
    , m_link(link)
    , m_clock(clock)
{
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &ConnectedTerminals::refresh);
    connect(&link, &TerminalLink::stateChanged, this, &ConnectedTerminals::followState);
    connect(&link, &TerminalLink::channelReset, this, &ConnectedTerminals::channelReset);
    connect(&link, &TerminalLink::channelRemoved, this, &ConnectedTerminals::channelRemoved);
    // The signals tell only of later changes, so channels already open get their rows here.
    followState();
}

int ConnectedTerminals::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ConnectedTerminals::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConnectedTerminals::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Number:
        return QStringLiteral("Terminal");
    case Endpoint:
        return QStringLiteral("Endereço");
    case Since:
        return QStringLiteral("Conectado desde");
    case LastMessage:
        return QStringLiteral("Última mensagem");
    case Transfer:
        return QStringLiteral("Transferência");
    }
    return {};
}

QVariant ConnectedTerminals::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = m_rows[static_cast<size_t>(index.row())];
    switch (index.column()) {
    case Number:
        return row.number;
    case Endpoint:
        return m_link.endpoint(row.channel);
    case Since:
        return row.since.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case LastMessage:
        return row.lastMessageMs != 0
            ? QDateTime::fromMSecsSinceEpoch(row.lastMessageMs).toString(QStringLiteral("HH:mm:ss"))
            : QString();
    case Transfer:
        return transferText(row);
    }
    return {};
}

QString ConnectedTerminals::transferText(const Row &row) const
{
    // An empty name means no transfer is running, and the cell stays blank.
    const QString name = receptionName(m_link.receiveState(row.channel).reception);
    if (name.isEmpty())
        return {};
    if (row.units == 0)
        return name + QStringLiteral(": recebendo");
    return QStringLiteral("%1: %2").arg(name, recordsText(row.units));
}

// Asks the link directly instead of using shownInTransfer, which is only as recent as the last
// refresh.
QList<int> ConnectedTerminals::transferringRows() const
{
    QList<int> rows;
    for (int r = 0; r < rowCount(); ++r) {
        if (m_link.receiveState(m_rows[static_cast<size_t>(r)].channel).transferring())
            rows.append(r);
    }
    return rows;
}

QString ConnectedTerminals::transferLine(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const Row &r = m_rows[static_cast<size_t>(row)];
    const QString where = m_link.endpoint(r.channel);
    const QString who = r.number.isEmpty() ? where : QStringLiteral("%1 (%2)").arg(r.number, where);
    return QStringLiteral("%1: %2").arg(who, transferText(r));
}

// The row is turned into its channel at the moment of the call; a row that has gone meanwhile is
// ignored.
void ConnectedTerminals::cancelTransfer(int row)
{
    if (row >= 0 && row < rowCount())
        m_link.cancelReception(m_rows[static_cast<size_t>(row)].channel);
}

// Number, units and last message keep Row's defaults, so the number stays blank until a message
// brings one.
ConnectedTerminals::Row ConnectedTerminals::freshRow(int channel) const
{
    Row row;
    row.channel = channel;
    row.since = m_clock.now();
    return row;
}

// Null for a channel without a row, which callers take as nothing to do. The pointer goes into
// m_rows, so it must not be kept across an insertion or removal.
ConnectedTerminals::Row *ConnectedTerminals::rowOf(int channel)
{
    if (m_link.state().mode == CommunicationState::Mode::Ethernet) {
        // A TCP channel is its connection's place in the list.
        return channel >= 0 && channel < rowCount() ? &m_rows[static_cast<size_t>(channel)]
                                                    : nullptr;
    }
    // Serial channels are the terminal numbers 1 and 2, not positions: with only port 2 open,
    // channel 2 is in row 0.
    for (Row &row : m_rows) {
        if (row.channel == channel)
            return &row;
    }
    return nullptr;
}

void ConnectedTerminals::heard(int channel)
{
    if (Row *row = rowOf(channel)) {
        row->lastMessageMs = m_clock.nowMSecsSinceEpoch();
        row->changed = true;
    }
}

void ConnectedTerminals::unitHeard(int channel)
{
    if (Row *row = rowOf(channel)) {
        ++row->units;
        row->lastMessageMs = m_clock.nowMSecsSinceEpoch();
        row->changed = true;
    }
}

void ConnectedTerminals::messageHeard(const QString &message, int channel)
{
    if (Row *row = rowOf(channel)) {
        // A message ends a transfer or starts the next one: its records count from zero.
        row->units = 0;
        // The terminal's number leads its messages ("01;45;"); anything else there is no number.
        const qsizetype end = message.indexOf(QLatin1Char(';'));
        // For "01;45;" the semicolon is at 2 and the number is "01". Without a semicolon the view
        // is empty, and the number known so far stays.
        const QStringView number = QStringView(message).left(end < 0 ? 0 : end).trimmed();
        const bool digits = !number.isEmpty() && number.size() <= kNumberDigits
            && std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
        if (digits && number != row->number)
            row->number = number.toString();
        row->lastMessageMs = m_clock.nowMSecsSinceEpoch();
        row->changed = true;
    }
}

// Brings the rows in line with the link's present channels: keeps the leading rows that match,
// removes the rest and appends what is new. With rows 0 to 2 and four connections, three are kept
// and channel 3 is added; when stopped, every row goes.
void ConnectedTerminals::followState()
{
    const CommunicationState &state = m_link.state();
    std::vector<int> channels;
    if (state.mode == CommunicationState::Mode::Ethernet) {
        for (int channel = 0; channel < state.connections; ++channel)
            channels.push_back(channel);
    } else if (state.mode == CommunicationState::Mode::Serial) {
        for (int terminal : { 1, 2 }) {
            if (m_link.serialPortOpen(terminal))
                channels.push_back(terminal);
        }
    }
    // Connections only come at the end and leave through channelRemoved, so the rows kept
    // are the first ones; anything else starts over.
    size_t kept = 0;
    while (kept < m_rows.size() && kept < channels.size() && m_rows[kept].channel == channels[kept])
        ++kept;
    if (kept < m_rows.size()) {
        beginRemoveRows({}, static_cast<int>(kept), rowCount() - 1);
        m_rows.resize(kept);
        endRemoveRows();
    }
    if (kept < channels.size()) {
        beginInsertRows({}, static_cast<int>(kept), static_cast<int>(channels.size()) - 1);
        for (size_t i = kept; i < channels.size(); ++i)
            m_rows.push_back(freshRow(channels[i]));
        endInsertRows();
    }
    if (m_rows.empty())
        m_refresh.stop();
    else if (!m_refresh.isActive())
        m_refresh.start();
}

void ConnectedTerminals::channelReset(int channel)
{
    // Another terminal on the line, or the same one connecting again: it starts afresh.
    if (Row *row = rowOf(channel)) {
        *row = freshRow(row->channel);
        // freshRow() leaves the mark off; without it the views would not be told of the reset.
        row->changed = true;
    }
}

// Must run before followState() sees the lower connection count: that one trims from the end and
// would drop the last row instead of the one that left.
void ConnectedTerminals::channelRemoved(int channel)
{
    if (channel < 0 || channel >= rowCount())
        return;
    beginRemoveRows({}, channel, channel);
    m_rows.erase(m_rows.begin() + channel);
    // Closes the gap so that channel and position agree again, as rowOf() relies on: after channel
    // 1 of 0 to 3 goes, the old 2 and 3 become 1 and 2.
    for (size_t later = static_cast<size_t>(channel); later < m_rows.size(); ++later)
        m_rows[later].channel = static_cast<int>(later);
    endRemoveRows();
}

void ConnectedTerminals::refresh()
{
    // One update per run of consecutive rows that changed or are in a transfer.
    int first = -1;
    // Goes one step past the last row, where show stays false, so a run reaching the end is
    // announced too: with four rows and 2 and 3 marked, the update for 2 to 3 is sent at r = 4.
    for (int r = 0; r <= rowCount(); ++r) {
        bool show = false;
        if (r < rowCount()) {
            Row &row = m_rows[static_cast<size_t>(r)];
            const bool transferring = m_link.receiveState(row.channel).transferring();
            // A transfer that just ended is shown once more, without it.
            show = row.changed || transferring || row.shownInTransfer;
            row.changed = false;
            row.shownInTransfer = transferring;
        }
        if (show && first < 0)
            first = r;
        if (!show && first >= 0) {
            emit dataChanged(index(first, 0), index(r - 1, ColumnCount - 1));
            first = -1;
        }
    }
    emit refreshed();
}
