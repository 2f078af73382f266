#include "Discovery.h"

#include "FinderOperator.h"
#include "FinderSettings.h"
#include "FinderTexts.h"
#include "ModuleTables.h"
#include "Win1252.h"

#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <vector>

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
    connect(&m_tibbo, &UdpExchange::received, this, &Discovery::onEchoReplies);
    connect(&m_tibbo, &UdpExchange::waitExpired, this, [this] {
        ++m_figures.expiredWaits;
        endEcho();
    });
    connect(&m_tibbo, &UdpExchange::failed, this, &Discovery::tibboFailed);

    connect(&m_queries, &UdpExchange::received, this, &Discovery::onQueryAnswers);
    connect(&m_queries, &UdpExchange::waitExpired, this, [this] {
        ++m_figures.expiredWaits;
        nextQuery();
    });
    connect(&m_queries, &UdpExchange::failed, this, &Discovery::tibboFailed);

    connect(&m_safeSoft, &UdpExchange::received, this, &Discovery::onSafeSoftReplies);
    connect(&m_safeSoft, &UdpExchange::waitExpired, this, [this] {
        ++m_figures.expiredWaits;
        finish();
    });
    connect(&m_safeSoft, &UdpExchange::failed, this, [this](const QString &reason) {
        qCWarning(lcDiscovery) << "SafeSoft phase ended by a socket error:" << reason;
        finish();
    });

    for (UdpExchange *exchange : { &m_tibbo, &m_queries, &m_safeSoft })
        connect(exchange, &UdpExchange::oversizedDropped, this,
            [this](int count) { m_figures.oversized += count; });

    m_phaseLimit.setSingleShot(true);
    connect(&m_phaseLimit, &QTimer::timeout, this, &Discovery::onPhaseLimit);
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

    // Before the tables: emptying them shows the count of modules, which starts again at 0.
    m_echoReplies.clear();
    m_announceReplies.clear();
    m_coletores.clear();
    m_modulos.clear();
    m_logs.tibbo.clear();
    m_logs.safeSoft.clear();
    emit started();
    beginEcho();
    return true;
}

Discovery::Figures Discovery::figures() const
{
    Figures figures = m_figures;
    for (const ReplyIntake *intake : { &m_echoReplies, &m_announceReplies }) {
        figures.repeated += intake->counts().repeated;
        figures.malformed += intake->counts().malformed;
        figures.overLimit += intake->counts().overLimit;
    }
    return figures;
}

bool Discovery::openForReplies(UdpExchange &exchange, const char *name)
{
    if (!exchange.open(kFloodReceiveBufferBytes))
        return false;
    qCInfo(lcDiscovery) << name << "socket: receive buffer asked" << kFloodReceiveBufferBytes
                        << "bytes, granted" << exchange.receiveBufferBytes();
    return true;
}

void Discovery::listen(UdpExchange &exchange)
{
    exchange.startWait(m_waitMs);
    // A wait of 0 still leaves the phase a moment.
    const qint64 limitMs = qint64(kPhaseLimitWaits) * std::max(m_waitMs, 1);
    m_phaseLimit.start(int(std::min<qint64>(limitMs, INT_MAX)));
}

void Discovery::beginEcho()
{
    if (!openForReplies(m_tibbo, "echo")) {
        tibboFailed(m_tibbo.errorString());
        return;
    }
    m_figures.receiveBufferBytes = m_tibbo.receiveBufferBytes();
    if (!m_tibbo.send(FinderTexts::kEco, m_settings.broadcastAddress(), m_settings.tibboPort())) {
        tibboFailed(m_tibbo.errorString());
        return;
    }
    ++m_figures.sent;
    listen(m_tibbo);
}

void Discovery::onEchoReplies(const QList<ReceivedDatagram> &batch)
{
    std::vector<Coletor> rows;
    for (const ReceivedDatagram &datagram : batch) {
        ++m_figures.received;
        const QString text = Win1252::decode(datagram.data);
        TrafficLogs::add(m_logs.tibbo, datagram.sender + u' ' + text);
        if (std::optional<Coletor> row = m_echoReplies.echoReply(datagram.sender, text)) {
            rows.push_back(std::move(*row));
            // The progress line counts every module as it is read; the grid gets the batch.
            emit progressed();
        }
    }
    if (rows.empty())
        return;
    m_coletores.append(std::move(rows));
    m_tibbo.startWait(m_waitMs);
}

void Discovery::endEcho()
{
    m_phaseLimit.stop();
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
        // The password follows the login text directly, in the same encoding the replies are
        // decoded with.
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

void Discovery::onQueryAnswers(const QList<ReceivedDatagram> &batch)
{
    for (const ReceivedDatagram &datagram : batch) {
        // The last answer ends the queries; what came after it is left unread, with the socket.
        if (m_phase != Phase::Queries)
            return;
        onQueryAnswer(datagram.data);
    }
}

void Discovery::onQueryAnswer(const QByteArray &data)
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
    // Anything else is skipped; the wait under way goes on, so chatter cannot stretch it.
    ++m_figures.malformed;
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
    m_phaseLimit.stop();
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
    if (!openForReplies(m_safeSoft, "SafeSoft")) {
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
    listen(m_safeSoft);
}

void Discovery::onSafeSoftReplies(const QList<ReceivedDatagram> &batch)
{
    std::vector<Modulo> rows;
    for (const ReceivedDatagram &datagram : batch) {
        ++m_figures.received;
        const QString text = Win1252::decode(datagram.data);
        TrafficLogs::add(m_logs.safeSoft, datagram.sender + u' ' + text);
        if (std::optional<Modulo> row = m_announceReplies.announceReply(datagram.sender, text)) {
            rows.push_back(std::move(*row));
            emit progressed();
        }
    }
    if (rows.empty())
        return;
    m_modulos.append(std::move(rows));
    m_safeSoft.startWait(m_waitMs);
}

void Discovery::onPhaseLimit()
{
    ++m_figures.cutShort;
    qCInfo(lcDiscovery) << (m_phase == Phase::Echo ? "echo" : "SafeSoft")
                        << "phase ended at its limit of" << m_phaseLimit.interval()
                        << "ms with replies still arriving";
    if (m_phase == Phase::Echo)
        endEcho();
    else
        finish();
}

void Discovery::finish()
{
    if (m_phase != Phase::SafeSoft)
        return;
    m_phaseLimit.stop();
    m_safeSoft.close();
    m_phase = Phase::Idle;
    m_figures.elapsedMs = m_clock.elapsed();
    const Figures dropped = figures();
    qCDebug(lcDiscovery) << "discovery dropped:" << dropped.repeated << "repeated,"
                         << dropped.malformed << "malformed," << dropped.oversized << "oversized,"
                         << dropped.overLimit << "over the limits," << dropped.cutShort
                         << "phases cut short";
    qCDebug(lcDiscovery) << "discovery done:" << m_coletores.size() << "Tibbo," << m_modulos.size()
                         << "SafeSoft," << m_figures.expiredWaits << "waits," << m_figures.elapsedMs
                         << "ms";
    emit finished();
}
