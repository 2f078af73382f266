#pragma once

#include "link/LinkReceiver.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QTimer>

#include <vector>

class Clock;
class TerminalLink;

// Every terminal connected, one row each: its number, where it is, since when, its last
// message and the transfer it is in ("Coleta: 120 registros"). It sits between the link and
// the receiver of the link's units, noting each one on its way through.
//
// A message only marks its row; the rows marked, and those in a transfer, are shown again
// twice a second, so 256 terminals under load cost one small update per row and half second
// rather than one per message.
class ConnectedTerminals final : public QAbstractTableModel, public LinkReceiver {
    Q_OBJECT

public:
    enum Column { Number, Endpoint, Since, LastMessage, Transfer, ColumnCount };
    static constexpr int kRefreshMs = 500;
    // Terminal numbers have two digits; three leave room and nothing longer is taken.
    static constexpr int kNumberDigits = 3;

    ConnectedTerminals(TerminalLink &link, LinkReceiver &next, const Clock &clock,
        QObject *parent = nullptr);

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

    void ProcessaMensagem(const QString &message, int channel) override;
    void RecebeColeta(int channel, const QByteArray &unit) override;
    void RecebeLista(int channel, const QByteArray &unit) override;
    void RecebeSinaleiros(int channel, const QByteArray &unit) override;
    void RecebeHorarios(int channel, const QByteArray &unit) override;
    void RecebeListaSAT(int channel, const QByteArray &unit) override;
    void VerificaDigital(int terminal, int channel, const QByteArray &image,
        quint16 byteCount) override;
    void GravaDigitalTerminal(int channel, const QString &badge, const QString &hex) override;
    void collectionEnded(int channel) override;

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
    void heard(int channel);
    void unitHeard(int channel);
    void followState();
    void channelReset(int channel);
    void channelRemoved(int channel);
    void refresh();

    TerminalLink &m_link;
    LinkReceiver &m_next;
    const Clock &m_clock;
    std::vector<Row> m_rows;
    QTimer m_refresh;
};
