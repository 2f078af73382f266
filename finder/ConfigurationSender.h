#pragma once

#include "SettingsChange.h"
#include "UdpExchange.h"

#include <QObject>

#include <optional>
#include <vector>

class FinderOperator;
struct TrafficLogs;

// Sends a planned settings change, one datagram after the other. After each one it receives
// until a wait brings nothing; what comes back goes to the Tibbo traffic log and is kept with
// the datagram it followed, never acted on (the module's firmware decides what it answers, and
// the next discovery shows what it did). A socket failure stops the sequence with "Erro
// durante a atualização...".
class ConfigurationSender : public QObject
{
    Q_OBJECT
public:
    struct Reply {
        QString from;
        QString text;
    };
    // Why the sequence stopped: where it was sending (empty when no socket could be opened),
    // and the socket's own words.
    struct Failure {
        QString to;
        quint16 port = 0;
        QString reason;
    };

    ConfigurationSender(FinderOperator &op, TrafficLogs &logs, QObject *parent = nullptr);

    // False (nothing sent) while a sequence is running.
    bool start(std::vector<OutgoingDatagram> plan, quint16 port, int waitMs);
    bool isRunning() const { return m_running; }
    int plannedCount() const { return static_cast<int>(m_plan.size()); }

    // Every datagram that went out, in order, since the last start.
    const std::vector<OutgoingDatagram> &sent() const { return m_sent; }
    // What came back after each of them, in the same order.
    const std::vector<std::vector<Reply>> &replies() const { return m_replies; }
    const std::optional<Failure> &failure() const { return m_failure; }
    quint16 port() const { return m_port; }

signals:
    void datagramSent(const OutgoingDatagram &datagram);
    void finished(bool ok);

private:
    void sendNext();
    void fail(const QString &to, const QString &reason);
    void end(bool ok);

    FinderOperator &m_operator;
    TrafficLogs &m_logs;
    UdpExchange m_exchange;
    std::vector<OutgoingDatagram> m_plan;
    std::vector<OutgoingDatagram> m_sent;
    std::vector<std::vector<Reply>> m_replies;
    std::optional<Failure> m_failure;
    size_t m_next = 0;
    quint16 m_port = 0;
    int m_waitMs = 0;
    bool m_running = false;
};
