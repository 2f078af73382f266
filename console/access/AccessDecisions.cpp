#include "access/AccessDecisions.h"

#include "Clock.h"
#include "access/AccessList.h"
#include "access/MessageFields.h"
#include "access/TerminalReplies.h"
#include "config/TerminalModel.h"
#include "Packets.h"
#include "link/TerminalLink.h"
#include "settings/Settings.h"
#include "store/Table.h"

#include <algorithm>

namespace {

QString C(const QString &text)
{
    return Centraliza(text);
}

} // namespace

// Carries one request from accessRequest to grantOrHold. It holds copies of the message fields and
// of the list row, because the kiosk path uses it after a pause, when the list may stand on
// another row.
struct AccessDecisions::Request {
    QString terminal; // T
    int channel = 0;
    int reader = -1; // R
    QString badge; // B
    QString direction; // D
    QDateTime at; // t
    QString kind;
    int terminalNumber = 0;
    // The badge's list row.
    QString linha1;
    QString linha2;
    QString exigeDigital;
    QString retem;
};

AccessDecisions::AccessDecisions(const Parts &parts, TerminalReplies &replies, QObject *parent)
    : QObject(parent), m_parts(parts), m_replies(replies)
{
    // A pending access belongs to the terminal that asked, not to the channel number: it
    // goes with a connection that moves down and is forgotten with one that leaves.
    connect(&m_parts.link, &TerminalLink::channelReset, this,
        [this](int channel) { pending(channel) = PendingAccess(); });
    connect(&m_parts.link, &TerminalLink::channelRemoved, this, [this](int channel) {
        if (channel < 0 || channel >= kChannels)
            return;
        // The leaving entry goes to the end and the higher ones move down by one: removing channel
        // 3 puts the entry of 4 in 3 and that of 5 in 4. The last slot then holds the departed
        // entry and must be cleared.
        std::rotate(m_pending.begin() + channel, m_pending.begin() + channel + 1, m_pending.end());
        m_pending.back() = PendingAccess();
    });
}

const AccessDecisions::RequestSettings &AccessDecisions::requestSettings()
{
    const Settings &s = m_parts.settings;
    RequestSettings &cached = m_requestSettings;
    if (cached.generation == s.generation())
        return cached;
    const TerminalModel model = terminalModelAt(s.index(Key::cbTipoTeminal));
    cached.terminalKind = model == TerminalModel::CatracaZPT || model == TerminalModel::CatracaZPT2
        ? QStringLiteral("Catraca")
        : QStringLiteral("Fechadura");
    cached.releaseTime
        = secondsField(s.text(Key::edTempoGiro), kReleaseFallback, SecondsReading::Rounded);
    cached.cofreBurro = s.flag(Key::ckCofreBurro);
    cached.cofreColetor = s.flag(Key::ckCofreColetor);
    cached.sensorPrincipal = s.flag(Key::ckSencPrinc);
    cached.sensorSecundario = s.flag(Key::ckSencSec);
    cached.generation = s.generation();
    return cached;
}

QString AccessDecisions::terminalKind()
{
    return requestSettings().terminalKind;
}

int AccessDecisions::releaseSeconds() const
{
    return packetSeconds(m_parts.settings.text(Key::edTempoGiro), kReleaseFallback);
}

QString AccessDecisions::relayTime() const
{
    return secondsField(m_parts.settings.text(Key::edTempoRele), kRelayFallback);
}

void AccessDecisions::accessRequest(const TerminalMessage &message, int channel)
{
    if (!m_parts.accessList.postPending(AccessList::PostFor::Terminal))
        return;
    const QStringList &f = message.fields;
    Request r;
    r.terminal = message.terminal;
    r.channel = channel;
    const auto reader = decimalField(fieldAt(f, 0));
    if (!reader) {
        m_replies.conversionError(fieldAt(f, 0));
        return;
    }
    r.reader = *reader;
    r.badge = fieldAt(f, 1);
    r.direction = fieldAt(f, 2);
    r.kind = terminalKind();
    const auto day = decimalField(fieldAt(f, 3));
    const auto month = decimalField(fieldAt(f, 4));
    const auto year = decimalField(fieldAt(f, 5));
    const auto hour = decimalField(fieldAt(f, 6));
    const auto minute = decimalField(fieldAt(f, 7));
    const auto second = decimalField(fieldAt(f, 8));
    const QDateTime now = m_parts.clock.now();
    if (day && month && year && hour && minute && second) {
        // Two-digit years fall in the century window around today.
        int fullYear = *year < 100 ? 2000 + *year : *year;
        if (fullYear > now.date().year() + 50)
            fullYear -= 100;
        const QDate date(fullYear, *month, *day);
        const QTime time(*hour, *minute, *second);
        // The terminal's clock reads local time; taking today's offset from our own clock
        // spares a look-up of the time-zone rules for every request.
        if (date.isValid() && time.isValid())
            r.at = QDateTime(date, time, Qt::OffsetFromUTC, now.offsetFromUtc());
    }
    if (!r.at.isValid())
        r.at = now;

    AccessList &list = m_parts.accessList;
    if (!list.locate(r.badge)) {
        m_replies.reply({ r.terminal, u"04", u"05", CompletaCracha(r.badge), C(QStringLiteral("Nao Cadastrado")) },
            channel);
        if (const auto number = m_replies.terminalNumber(r.terminal))
            list.GravaHistorico(r.badge, QStringLiteral("Não Cadastrado"), r.at, *number, r.direction, r.kind);
        return;
    }
    Table &lista = list.lista();
    r.linha1 = lista.value(QStringLiteral("Linha1")).toString();
    r.linha2 = lista.value(QStringLiteral("Linha2")).toString();
    r.exigeDigital = lista.value(QStringLiteral("ExigeDigital")).toString();
    r.retem = lista.value(QStringLiteral("Retem")).toString();
    if (lista.value(QStringLiteral("Estado")).toString() != QLatin1String("Liberado")) {
        m_replies.reply({ r.terminal, u"03", u"05", C(r.linha1), C(r.linha2) }, channel);
        if (const auto number = m_replies.terminalNumber(r.terminal))
            list.GravaHistorico(r.badge, QStringLiteral("Bloqueado"), r.at, *number, r.direction, r.kind);
        return;
    }

    Settings &s = m_parts.settings;
    const RequestSettings &configured = requestSettings();
    const bool retained = r.retem == QLatin1String("SIM");
    if (r.reader == 4)
        r.direction = QStringLiteral("S");
    if (configured.cofreBurro) {
        if (retained && r.reader != 1)
            r.direction = QStringLiteral("E");
    } else if (retained && r.reader != 4 && configured.cofreColetor) {
        r.direction = QStringLiteral("E");
    }

    if (r.kind == QLatin1String("Fechadura") && !configured.sensorPrincipal && !configured.sensorSecundario) {
        const auto number = m_replies.terminalNumber(r.terminal);
        if (!number)
            return;
        list.GravaHistorico(r.badge, QStringLiteral("Liberado"), r.at, *number, r.direction, r.kind);
    }

    PendingAccess &pendingAccess = pending(channel);
    const QString prefix = m_replies.prefix();
    if (retained && r.direction == QLatin1String("S")) {
        if (configured.cofreBurro) {
            pendingAccess.store(r.badge, r.at, r.reader);
            m_replies.reply(
                { r.terminal, u"03", u"03", C(QStringLiteral("COLOQUE O CRACHA")), C(QStringLiteral("NA URNA")) },
                channel);
            return;
        }
        if (r.reader == 6) {
            if (s.flag(Key::ckTotem)) {
                m_replies.reply({ prefix, u"06", relayTime() }, channel);
                // The kiosk's urn opens first; the answer follows once the relay has pulsed.
                m_parts.link.afterPause(r.channel, kTotemRelayPauseMs, this, [this, r](int now) {
                    Request moved = r;
                    moved.channel = now;
                    requireFingerprint(moved);
                });
                return;
            }
            requireFingerprint(r);
            return;
        }
        if (r.reader == 4) {
            pendingAccess.store(r.badge, r.at, r.reader);
            if (s.flag(Key::ckSensorCofre)) {
                m_replies.reply({ prefix, u"20", relayTime(), C(r.linha1), C(r.linha2) }, channel);
            } else {
                m_replies.reply({ prefix, u"06", relayTime() }, channel);
            }
            return;
        }
        m_replies.reply(
            { r.terminal, u"03", u"05", C(QStringLiteral("COLOQUE O CRACHA")), C(QStringLiteral("NA URNA")) },
            channel);
        return;
    }
    if (r.retem == QLatin1String("NAO") && r.reader == 4) {
        m_replies.reply(
            { r.terminal, u"03", u"05", C(QStringLiteral("UTILIZE LEITOR")), C(QStringLiteral("PRINCIPAL")) },
            channel);
        return;
    }
    requireFingerprint(r);
}

void AccessDecisions::requireFingerprint(const Request &r)
{
    PendingAccess &pendingAccess = pending(r.channel);
    if (r.exigeDigital.toUpper() == QLatin1String("SIM")) {
        if (r.reader != 2) {
            const bool atTerminal = m_parts.settings.index(Key::cbIdentifica) == 0;
            if (atTerminal)
                m_replies.reply({ r.terminal, u"14", QStringView(r.badge).right(8) }, r.channel);
            else
                m_replies.reply({ r.terminal, u"16" }, r.channel);
            pendingAccess.store(r.badge, r.at, r.reader);
            return;
        }
        const int previous = pendingAccess.readerCode;
        const bool cardFirst = (previous == 0 || previous == 1 || previous == 3)
            && pendingAccess.badge == r.badge;
        if (!cardFirst) {
            m_replies.reply({ r.terminal, u"03", u"05", C(QStringLiteral("UTILIZE")), C(QStringLiteral("CRACHA")) },
                r.channel);
            pendingAccess.store(r.badge, r.at, -1);
            return;
        }
    }
    grantOrHold(r);
}

void AccessDecisions::grantOrHold(const Request &r)
{
    m_replies.reply({ r.terminal, u"02", r.direction, requestSettings().releaseTime, C(r.linha1), C(r.linha2) },
        r.channel);
    pending(r.channel).store(r.badge, r.at, r.reader);
}

// Records the passage under the time of the request, not of the passage. Without a pending request
// time it goes in as "Sentido Livre" with the current time. Both fields are cleared at the end, so
// a second passage does not use the same badge again.
void AccessDecisions::passageCompleted(const TerminalMessage &message, int channel)
{
    const auto number = m_replies.terminalNumber(message.terminal);
    if (!number)
        return;
    PendingAccess &p = pending(channel);
    const QString direction = fieldAt(message.fields, 1);
    if (p.requestTime.isNull()) {
        m_parts.accessList.GravaHistorico(QStringLiteral("Sentido Livre"), QStringLiteral("Liberado"),
            m_parts.clock.now(), *number, direction, terminalKind());
    } else {
        m_parts.accessList.GravaHistorico(p.badge, QStringLiteral("Liberado"), p.requestTime, *number,
            direction, terminalKind());
    }
    p.badge.clear();
    p.requestTime = QDateTime();
}

void AccessDecisions::fingerprintFollows(const TerminalMessage &message, int channel)
{
    m_replies.reply({ message.terminal, u"15" }, channel);
    if (!m_parts.link.isEthernet()) {
        m_parts.link.expectFinger(channel, std::nullopt);
    } else {
        const std::optional<int> number = m_replies.terminalNumber(message.terminal);
        m_parts.link.expectFinger(channel, number);
        if (!number)
            return;
    }
    PendingAccess &p = pending(channel);
    p.requestTime = m_parts.clock.now();
    p.readerCode = 2;
    p.direction = fieldAt(message.fields, 0);
}

void AccessDecisions::exitRequest(const TerminalMessage &, int channel)
{
    PendingAccess &p = pending(channel);
    const QString prefix = m_replies.prefix();
    const int seconds = releaseSeconds();
    if (!p.badge.isEmpty()) {
        // Elapsed whole seconds, so release times of a minute or more work as well.
        const qint64 elapsed = p.requestTime.isNull()
            ? std::numeric_limits<qint64>::max()
            : p.requestTime.secsTo(m_parts.clock.now());
        if (elapsed > seconds) {
            p.badge.clear();
            p.requestTime = QDateTime();
        } else {
            m_replies.replyToSelected(
                { prefix, u"02", u"S", twoDigits(seconds), p.badge, C(QStringLiteral("Saida Liberada")) });
            m_replies.reply({ prefix, u"06", relayTime() }, channel);
            return;
        }
    }
    m_replies.replyToSelected(
        { prefix, u"03", twoDigits(seconds), C(QStringLiteral("Por favor")), C(QStringLiteral("Identifique-se")) });
}

void AccessDecisions::exitButton()
{
    m_replies.replyToSelected({ m_replies.prefix(), u"02", u"S", twoDigits(releaseSeconds()),
        C(QStringLiteral("SAIDA")), C(QStringLiteral("LIBERADA")) });
}

