#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QTimer>

#include <vector>

class Clock;
class TerminalLink;

// Every terminal connected, one row each: its number, where it is, since when, its last
// message and the transfer it is in ("Coleta: 120 registros"). The console's receiver tells it
// of each message and unit a channel brings, before the one that handles it.
//
// A message only marks its row; the rows marked, and those in a transfer, are shown again
// twice a second, so 256 terminals under load cost one small update per row and half second
// rather than one per message.
class ConnectedTerminals final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Number, Endpoint, Since, LastMessage, Transfer, ColumnCount };
    static constexpr int kRefreshMs = 500;
    // Terminal numbers have two digits; three leave room and nothing longer is taken.
    static constexpr int kNumberDigits = 3;

    ConnectedTerminals(TerminalLink &link, const Clock &clock, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows whose terminal is sending a transfer, first to last.
    QList<int> transferringRows() const;
    // "01 (192.168.0.21:50123): Coleta: 120 registros".
    QString transferLine(int row) const;
    // The operator gives up the transfer of the terminal at this row.
    void cancelTransfer(int row);

    // A complete message came from the terminal on this channel.
    void messageHeard(const QString &message, int channel);
    // A record of the transfer running on this channel.
    void unitHeard(int channel);
    // Anything else the terminal sent: fingerprint data, the end of a collection.
    void heard(int channel);

signals:
    // The rows were brought up to date (twice a second while any terminal is connected).
    void refreshed();

private:
    struct Row {
        int channel = 0;
        QString number;
        QDateTime since;
        // Milliseconds since 1970 of the last message or unit; 0 before the first. Kept as a
        // number: every message sets it, and a date is built only when the row is shown.
        qint64 lastMessageMs = 0;
        // Records of the transfer running, counted from the message that started it.
        int units = 0;
        bool changed = false;
        bool shownInTransfer = false;
    };

    Row freshRow(int channel) const;
    // The transfer the row's terminal is in, in the operator's words; empty when it only
    // sends messages.
    QString transferText(const Row &row) const;
    Row *rowOf(int channel);
    void followState();
    void channelReset(int channel);
    void channelRemoved(int channel);
    void refresh();

    TerminalLink &m_link;
    const Clock &m_clock;
    std::vector<Row> m_rows;
    QTimer m_refresh;
};
