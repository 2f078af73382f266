#include "ConfigurationSender.h"

#include "Discovery.h"
#include "FinderOperator.h"
#include "FinderTexts.h"
#include "Win1252.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcSender, "quorvel.settings.send", QtWarningMsg)

ConfigurationSender::ConfigurationSender(FinderOperator &op, TrafficLogs &logs, QObject *parent)
    : QObject(parent)
    , m_operator(op)
    , m_logs(logs)
{
    connect(
        &m_exchange, &UdpExchange::received, this, [this](const QList<ReceivedDatagram> &batch) {
            for (const ReceivedDatagram &datagram : batch) {
                const QString text = Win1252::decode(datagram.data);
                TrafficLogs::add(m_logs.tibbo, datagram.sender + u' ' + text);
                if (!m_replies.empty())
                    m_replies.back().push_back({ datagram.sender, text });
            }
            m_exchange.startWait(m_waitMs);
        });
    connect(&m_exchange, &UdpExchange::waitExpired, this, &ConfigurationSender::sendNext);
    connect(&m_exchange, &UdpExchange::failed, this, [this](const QString &reason) {
        fail(m_sent.empty() ? QString() : m_sent.back().to, reason);
    });
}

bool ConfigurationSender::start(std::vector<OutgoingDatagram> plan, quint16 port, int waitMs)
{
    if (m_running)
        return false;
    m_running = true;
    m_plan = std::move(plan);
    m_sent.clear();
    m_replies.clear();
    m_failure.reset();
    m_next = 0;
    m_port = port;
    m_waitMs = waitMs;
    if (!m_exchange.open()) {
        // Reported from the event loop, like every other end of the sequence.
        const QString reason = m_exchange.errorString();
        QTimer::singleShot(0, this, [this, reason] { fail(QString(), reason); });
        return true;
    }
    sendNext();
    return true;
}

void ConfigurationSender::sendNext()
{
    if (m_next >= m_plan.size()) {
        end(true);
        return;
    }
    const OutgoingDatagram &datagram = m_plan[m_next++];
    const QHostAddress to(datagram.to);
    if (to.isNull() || !m_exchange.send(datagram.content, to, m_port)) {
        fail(datagram.to,
            to.isNull() ? QStringLiteral("not an address: ") + datagram.to
                        : m_exchange.errorString());
        return;
    }
    m_sent.push_back(datagram);
    m_replies.emplace_back();
    emit datagramSent(datagram);
    m_exchange.startWait(m_waitMs);
}

void ConfigurationSender::fail(const QString &to, const QString &reason)
{
    if (!m_running)
        return;
    qCWarning(lcSender) << "settings change stopped:" << reason;
    m_failure = Failure { to, m_port, reason };
    m_exchange.close();
    m_operator.inform(QString::fromUtf16(FinderTexts::kAtencao),
        QString::fromUtf16(FinderTexts::kErroAtualizacao));
    end(false);
}

void ConfigurationSender::end(bool ok)
{
    m_exchange.close();
    // Cleared before the signal, so that a slot of finished() can call start() again at once.
    m_running = false;
    emit finished(ok);
}
