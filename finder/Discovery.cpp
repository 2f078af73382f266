#include "Discovery.h"

#include "FinderOperator.h"
#include "FinderSettings.h"
#include "FinderTexts.h"
#include "ModuleReplies.h"
#include "ModuleTables.h"
#include "Win1252.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcDiscovery, "quorvel.discovery", QtWarningMsg)

Discovery::Discovery(FinderSettings &settings, FinderOperator &op, ColetoresTable &coletores,
    ModulosTable &modulos, TrafficLogs &logs, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_operator(op)
    , m_coletores(coletores)
    , m_modulos(modulos)
    , m_logs(logs)
{
    connect(&m_tibbo, &UdpExchange::datagram, this, &Discovery::onEchoDatagram);
    connect(&m_tibbo, &UdpExchange::waitExpired, this, &Discovery::onEchoExpired);
    connect(&m_tibbo, &UdpExchange::failed, this, &Discovery::tibboFailed);

    connect(&m_queries, &UdpExchange::datagram, this, &Discovery::onQueryDatagram);
    connect(&m_queries, &UdpExchange::waitExpired, this, [this] {
        ++m_figures.expiredWaits;
        nextQuery();
    });
    connect(&m_queries, &UdpExchange::failed, this, &Discovery::tibboFailed);

    connect(&m_safeSoft, &UdpExchange::datagram, this, &Discovery::onSafeSoftDatagram);
    connect(&m_safeSoft, &UdpExchange::waitExpired, this, [this] {
        ++m_figures.expiredWaits;
        finish();
    });
    connect(&m_safeSoft, &UdpExchange::failed, this, [this](const QString &reason) {
        qCWarning(lcDiscovery) << "SafeSoft phase ended by a socket error:" << reason;
        finish();
    });
}

bool Discovery::AtualizaModulos(bool showBusy)
{
    if (m_phase != Phase::Idle)
        return false;
    m_phase = Phase::Echo;
    m_showBusy = showBusy;
    m_figures = {};
    m_clock.start();
    if (showBusy)
        m_operator.setBusy(true);

    // The wait may have been changed in the wait-time window since the last discovery.
    m_settings.reload();
    m_waitMs = m_settings.TempoAguardo();

    m_coletores.clear();
    m_modulos.clear();
    m_logs.tibbo.clear();
    m_logs.safeSoft.clear();
    emit started();
    beginEcho();
    return true;
}

void Discovery::beginEcho()
{
    if (!m_tibbo.open()) {
        tibboFailed(m_tibbo.errorString());
        return;
    }
    if (!m_tibbo.send(FinderTexts::kEco, m_settings.broadcastAddress(), m_settings.tibboPort())) {
        tibboFailed(m_tibbo.errorString());
        return;
    }
    ++m_figures.sent;
    m_tibbo.startWait(m_waitMs);
}

void Discovery::onEchoDatagram(const QString &sender, const QByteArray &data)
{
    ++m_figures.received;
    const QString text = Win1252::decode(data);
    m_logs.tibbo.append(sender + u' ' + text);
    IncluiColetor(m_coletores, sender, text);
    m_tibbo.startWait(m_waitMs);
}

void Discovery::onEchoExpired()
{
    ++m_figures.expiredWaits;
    m_tibbo.close();
    if (m_coletores.size() == 0) {
        endTibbo();
        return;
    }
    beginQueries();
}

void Discovery::beginQueries()
{
    m_phase = Phase::Queries;
    if (!m_queries.open()) {
        tibboFailed(m_queries.errorString());
        return;
    }
    m_row = 0;
    m_query = Query::Login;
    emit progressed();
    sendQuery();
}

void Discovery::sendQuery()
{
    QByteArray datagram;
    switch (m_query) {
    case Query::Login:
        datagram = FinderTexts::kLogin + Win1252::encode(m_settings.SenhaModulo());
        break;
    case Query::Mask:
        datagram = FinderTexts::kGetMask;
        break;
    case Query::Gateway:
        datagram = FinderTexts::kGetGateway;
        break;
    case Query::Destination:
        datagram = FinderTexts::kGetDestination;
        break;
    }
    // The row's address is the sender of its echo reply, so always an IPv4 address.
    const QHostAddress to(m_coletores.at(m_row).ip);
    if (!m_queries.send(datagram, to, m_settings.tibboPort())) {
        tibboFailed(m_queries.errorString());
        return;
    }
    ++m_figures.sent;
    m_queries.startWait(m_waitMs);
}

void Discovery::onQueryDatagram(const QString &, const QByteArray &data)
{
    // Taken from whoever sent it: the protocol gives no way to tell a late answer of another
    // module from this one's.
    ++m_figures.received;
    const QString text = Win1252::decode(data);
    if (m_query == Query::Login) {
        if (text == u"A" || text == u"D") {
            nextQuery();
            return;
        }
    } else if (text == u"D") {
        nextQuery();
        return;
    } else if (text.startsWith(u'A')) {
        const ColetoresTable::Query field = m_query == Query::Mask ? ColetoresTable::Query::Netmask
            : m_query == Query::Gateway                            ? ColetoresTable::Query::Gateway
                                        : ColetoresTable::Query::IpDestino;
        m_coletores.setQueryValue(m_row, field, text.mid(1));
        nextQuery();
        return;
    }
    // Anything else is skipped, and the receive starts over.
    m_queries.startWait(m_waitMs);
}

void Discovery::nextQuery()
{
    if (m_query != Query::Destination) {
        m_query = static_cast<Query>(static_cast<int>(m_query) + 1);
    } else {
        m_query = Query::Login;
        ++m_row;
        if (m_row >= m_coletores.size()) {
            m_queries.close();
            endTibbo();
            return;
        }
        emit progressed();
    }
    sendQuery();
}

void Discovery::tibboFailed(const QString &reason)
{
    if (m_phase != Phase::Echo && m_phase != Phase::Queries)
        return;
    qCWarning(lcDiscovery) << "Tibbo phase ended by a socket error:" << reason;
    // Closed before the message: nothing of this phase may arrive while it is on the screen.
    m_tibbo.close();
    m_queries.close();
    m_phase = Phase::SafeSoft;
    m_operator.inform(QString::fromUtf16(FinderTexts::kAtencao),
        QString::fromUtf16(FinderTexts::kErroAtualizacao));
    endTibbo();
}

void Discovery::endTibbo()
{
    m_phase = Phase::SafeSoft;
    emit progressed();
    if (m_showBusy)
        m_operator.setBusy(false);
    // The window gets its turn before the SafeSoft phase begins.
    QTimer::singleShot(0, this, &Discovery::btnUDPSafeClick);
}

void Discovery::btnUDPSafeClick()
{
    if (!m_safeSoft.open()) {
        qCWarning(lcDiscovery) << "SafeSoft phase skipped:" << m_safeSoft.errorString();
        finish();
        return;
    }
    if (!m_safeSoft.send(FinderTexts::kSafeSoftDiscovery, m_settings.broadcastAddress(),
            m_settings.safeSoftPort())) {
        qCWarning(lcDiscovery) << "SafeSoft phase skipped:" << m_safeSoft.errorString();
        finish();
        return;
    }
    ++m_figures.sent;
    m_safeSoft.startWait(m_waitMs);
}

void Discovery::onSafeSoftDatagram(const QString &sender, const QByteArray &data)
{
    ++m_figures.received;
    const QString text = Win1252::decode(data);
    m_logs.safeSoft.append(sender + u' ' + text);
    m_modulos.append(leRespostaSafeSoft(sender, text));
    m_safeSoft.startWait(m_waitMs);
}

void Discovery::finish()
{
    if (m_phase != Phase::SafeSoft)
        return;
    m_safeSoft.close();
    m_phase = Phase::Idle;
    m_figures.elapsedMs = m_clock.elapsed();
    qCDebug(lcDiscovery) << "discovery done:" << m_coletores.size() << "Tibbo," << m_modulos.size()
                         << "SafeSoft," << m_figures.expiredWaits << "waits," << m_figures.elapsedMs
                         << "ms";
    emit finished();
}
