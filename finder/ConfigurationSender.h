#pragma once

#include "SettingsChange.h"
#include "UdpExchange.h"

#include <QObject>

#include <vector>

class FinderOperator;
struct TrafficLogs;

// Sends a planned settings change, one datagram after the other. After each one it receives
// until a wait brings nothing; what comes back only goes to the Tibbo traffic log (the module's
// firmware decides what it answers, and the next discovery shows what it did). A socket
// failure stops the sequence with "Erro durante a atualização...".
class ConfigurationSender : public QObject
{
    Q_OBJECT
public:
    ConfigurationSender(FinderOperator &op, TrafficLogs &logs, QObject *parent = nullptr);

    // False (nothing sent) while a sequence is running.
    bool start(std::vector<OutgoingDatagram> plan, quint16 port, int waitMs);
    bool isRunning() const { return m_running; }

    // Every datagram that went out, in order, since the last start.
    const std::vector<OutgoingDatagram> &sent() const { return m_sent; }

signals:
    void datagramSent(const OutgoingDatagram &datagram);
    void finished(bool ok);

private:
    void sendNext();
    void fail(const QString &reason);
    void end(bool ok);

    FinderOperator &m_operator;
    TrafficLogs &m_logs;
    UdpExchange m_exchange;
    std::vector<OutgoingDatagram> m_plan;
    std::vector<OutgoingDatagram> m_sent;
    size_t m_next = 0;
    quint16 m_port = 0;
    int m_waitMs = 0;
    bool m_running = false;
};
