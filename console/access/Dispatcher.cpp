#include "access/Dispatcher.h"

#include "Clock.h"
#include "access/AccessList.h"
#include "access/DispatchRoutes.h"
#include "config/DirectCommands.h"
#include "config/TicketNumber.h"
#include "config/TicketText.h"
#include "config/TerminalModel.h"
#include "link/Packets.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "shell/Operator.h"
#include "shell/Settings.h"
#include "shell/Table.h"

#include <algorithm>

namespace {

QString C(const QString &text)
{
    return Centraliza(text);
}

std::optional<int> decimal(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString field(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

} // namespace

struct Dispatcher::Request {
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

Dispatcher::Dispatcher(const Parts &parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    // A pending access belongs to the terminal that asked, not to the channel number: it
    // goes with a connection that moves down and is forgotten with one that leaves.
    connect(&m_parts.link, &TerminalLink::channelReset, this,
        [this](int channel) { pending(channel) = PendingAccess(); });
    connect(&m_parts.link, &TerminalLink::channelRemoved, this, [this](int channel) {
        if (channel < 0 || channel >= kChannels)
            return;
        std::rotate(m_pending.begin() + channel, m_pending.begin() + channel + 1, m_pending.end());
        m_pending.back() = PendingAccess();
    });
}

QString Dispatcher::terminalKind() const
{
    const TerminalModel model = terminalModelAt(m_parts.settings.index(QStringLiteral("cbTipoTeminal")));
    return model == TerminalModel::CatracaZPT || model == TerminalModel::CatracaZPT2
        ? QStringLiteral("Catraca")
        : QStringLiteral("Fechadura");
}

void Dispatcher::reply(const QString &packet, int channel)
{
    m_parts.link.EscrevePorta(CompletaPacote(packet), channel);
}

void Dispatcher::replyToSelected(const QString &packet)
{
    m_parts.link.EscrevePorta(CompletaPacote(packet), m_parts.link.addressedChannel());
}

void Dispatcher::conversionError(const QString &text)
{
    // A terminal that sends nonsense must not bury the operator under message boxes: the
    // error goes to the traffic log, next to the message that caused it.
    m_parts.log.appendSent(QStringLiteral("Erro: '%1' is not a valid integer value").arg(text));
}

std::optional<int> Dispatcher::terminalNumber(const QString &text)
{
    const auto number = decimal(text);
    if (!number)
        conversionError(text);
    return number;
}

QString Dispatcher::releaseTimeForAccess() const
{
    return secondsField(m_parts.settings.text(QStringLiteral("edTempoGiro")), kReleaseFallback,
        SecondsReading::Rounded);
}

int Dispatcher::releaseSeconds() const
{
    return packetSeconds(m_parts.settings.text(QStringLiteral("edTempoGiro")), kReleaseFallback);
}

QString Dispatcher::relayTime() const
{
    return secondsField(m_parts.settings.text(QStringLiteral("edTempoRele")), kRelayFallback);
}

ReceiveState &Dispatcher::receiveState(int channel)
{
    Reassembler &reassembly = m_parts.link.reassembly();
    return m_parts.link.isEthernet() ? reassembly.tcpState(channel % Reassembler::kTcpChannels)
                                     : reassembly.serialState(channel);
}

void Dispatcher::ProcessaMensagem(const QString &text, int channel)
{
    const TerminalMessage message = readMessage(text);
    Settings &settings = m_parts.settings;
    switch (message.code) {
    case 9:
        accessRequest(message, channel);
        break;
    case 10:
        passageCompleted(message, channel);
        break;
    case 15:
        fingerprintFollows(message, channel);
        break;
    case 18:
        exitRequest(message, channel);
        break;
    case 21:
        exitButton();
        break;
    case 11:
        m_moduleStepDone = true;
        emit moduleStepReported();
        break;
    case 12:
        doorStatus(message);
        break;
    case 13:
        m_parts.routes.collectRecords(message.terminal, message.fields, channel);
        break;
    case 19:
        settings.setText(QStringLiteral("lbOnline"), QStringLiteral("ON-LINE"));
        break;
    case 24:
        settings.setText(QStringLiteral("lbLCD"),
            QStringLiteral("<-") + field(message.fields, 0) + QStringLiteral("  ")
                + field(message.fields, 1) + QStringLiteral("->"));
        break;
    case 26:
        ticketRequest();
        break;
    case 27:
        printerStatus(message);
        break;
    case 28:
        m_parts.routes.RecebeParametros(message.fields);
        break;
    case 29:
        settings.setText(QStringLiteral("lblVerFirmware"), field(message.fields, 0));
        break;
    case 40:
    case 42:
    case 48:
    case 60:
        m_parts.routes.readyForRows(message.code, channel);
        break;
    case 41: {
        ReceiveState &state = receiveState(channel);
        state.listReception = true;
        break;
    }
    case 43: {
        Table &horarios = m_parts.horarios;
        horarios.emptyTable();
        horarios.setFiltered(false);
        horarios.setFilterText(QString());
        ReceiveState &state = receiveState(channel);
        state.timeTableReception = true;
        break;
    }
    case 44:
        m_parts.op.notify(QStringLiteral("Ação Concluída"), QStringLiteral("Memória Formatada!"));
        break;
    case 45:
    case 46: {
        ReceiveState &state = receiveState(channel);
        state.collectionReception = true;
        m_parts.routes.collectionStarted(message.code == 45 ? QStringLiteral("ColetaTotalZPT2.txt")
                                                           : QStringLiteral("ColetaParcialZPT2.txt"));
        break;
    }
    case 49: {
        ReceiveState &state = receiveState(channel);
        state.bellReception = true;
        break;
    }
    case 61: {
        ReceiveState &state = receiveState(channel);
        state.satReception = true;
        break;
    }
    default:
        break;
    }
}

void Dispatcher::accessRequest(const TerminalMessage &message, int channel)
{
    if (!m_parts.accessList.postPending())
        return;
    const QStringList &f = message.fields;
    Request r;
    r.terminal = message.terminal;
    r.channel = channel;
    const auto reader = decimal(field(f, 0));
    if (!reader) {
        conversionError(field(f, 0));
        return;
    }
    r.reader = *reader;
    r.badge = field(f, 1);
    r.direction = field(f, 2);
    r.kind = terminalKind();
    const auto day = decimal(field(f, 3));
    const auto month = decimal(field(f, 4));
    const auto year = decimal(field(f, 5));
    const auto hour = decimal(field(f, 6));
    const auto minute = decimal(field(f, 7));
    const auto second = decimal(field(f, 8));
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
        reply(r.terminal + QStringLiteral(";04;05;") + CompletaCracha(r.badge) + QLatin1Char(';')
                + C(QStringLiteral("Nao Cadastrado")) + QLatin1Char(';'),
            channel);
        if (const auto number = terminalNumber(r.terminal))
            list.GravaHistorico(r.badge, QStringLiteral("Não Cadastrado"), r.at, *number, r.direction, r.kind);
        return;
    }
    Table &lista = list.lista();
    r.linha1 = lista.value(QStringLiteral("Linha1")).toString();
    r.linha2 = lista.value(QStringLiteral("Linha2")).toString();
    r.exigeDigital = lista.value(QStringLiteral("ExigeDigital")).toString();
    r.retem = lista.value(QStringLiteral("Retem")).toString();
    if (lista.value(QStringLiteral("Estado")).toString() != QLatin1String("Liberado")) {
        reply(r.terminal + QStringLiteral(";03;05;") + C(r.linha1) + QLatin1Char(';') + C(r.linha2)
                + QLatin1Char(';'),
            channel);
        if (const auto number = terminalNumber(r.terminal))
            list.GravaHistorico(r.badge, QStringLiteral("Bloqueado"), r.at, *number, r.direction, r.kind);
        return;
    }

    Settings &s = m_parts.settings;
    const bool retained = r.retem == QLatin1String("SIM");
    if (r.reader == 4)
        r.direction = QStringLiteral("S");
    if (s.flag(QStringLiteral("ckCofreBurro"))) {
        if (retained && r.reader != 1)
            r.direction = QStringLiteral("E");
    } else if (retained && r.reader != 4 && s.flag(QStringLiteral("ckCofreColetor"))) {
        r.direction = QStringLiteral("E");
    }

    if (r.kind == QLatin1String("Fechadura") && !s.flag(QStringLiteral("ckSencPrinc"))
        && !s.flag(QStringLiteral("ckSencSec"))) {
        const auto number = terminalNumber(r.terminal);
        if (!number)
            return;
        list.GravaHistorico(r.badge, QStringLiteral("Liberado"), r.at, *number, r.direction, r.kind);
    }

    PendingAccess &pendingAccess = pending(channel);
    const QString prefix = m_parts.link.terminalPrefix();
    if (retained && r.direction == QLatin1String("S")) {
        if (s.flag(QStringLiteral("ckCofreBurro"))) {
            pendingAccess.store(r.badge, r.at, r.reader);
            reply(r.terminal + QStringLiteral(";03;03;") + C(QStringLiteral("COLOQUE O CRACHA"))
                    + QLatin1Char(';') + C(QStringLiteral("NA URNA")) + QLatin1Char(';'),
                channel);
            return;
        }
        if (r.reader == 6) {
            if (s.flag(QStringLiteral("ckTotem"))) {
                reply(prefix + QStringLiteral(";06;") + relayTime() + QLatin1Char(';'), channel);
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
            if (s.flag(QStringLiteral("ckSensorCofre"))) {
                reply(prefix + QStringLiteral(";20;") + relayTime() + QLatin1Char(';') + C(r.linha1)
                        + QLatin1Char(';') + C(r.linha2) + QLatin1Char(';'),
                    channel);
            } else {
                reply(prefix + QStringLiteral(";06;") + relayTime() + QLatin1Char(';'), channel);
            }
            return;
        }
        reply(r.terminal + QStringLiteral(";03;05;") + C(QStringLiteral("COLOQUE O CRACHA"))
                + QLatin1Char(';') + C(QStringLiteral("NA URNA")) + QLatin1Char(';'),
            channel);
        return;
    }
    if (r.retem == QLatin1String("NAO") && r.reader == 4) {
        reply(r.terminal + QStringLiteral(";03;05;") + C(QStringLiteral("UTILIZE LEITOR"))
                + QLatin1Char(';') + C(QStringLiteral("PRINCIPAL")) + QLatin1Char(';'),
            channel);
        return;
    }
    requireFingerprint(r);
}

void Dispatcher::requireFingerprint(const Request &r)
{
    PendingAccess &pendingAccess = pending(r.channel);
    if (r.exigeDigital.toUpper() == QLatin1String("SIM")) {
        if (r.reader != 2) {
            const bool atTerminal = m_parts.settings.index(QStringLiteral("cbIdentifica")) == 0;
            reply(atTerminal ? r.terminal + QStringLiteral(";14;") + r.badge.right(8) + QLatin1Char(';')
                             : r.terminal + QStringLiteral(";16;"),
                r.channel);
            pendingAccess.store(r.badge, r.at, r.reader);
            return;
        }
        const int previous = pendingAccess.readerCode;
        const bool cardFirst = (previous == 0 || previous == 1 || previous == 3)
            && pendingAccess.badge == r.badge;
        if (!cardFirst) {
            reply(r.terminal + QStringLiteral(";03;05;") + C(QStringLiteral("UTILIZE")) + QLatin1Char(';')
                    + C(QStringLiteral("CRACHA")) + QLatin1Char(';'),
                r.channel);
            pendingAccess.store(r.badge, r.at, -1);
            return;
        }
    }
    grantOrHold(r);
}

void Dispatcher::grantOrHold(const Request &r)
{
    reply(r.terminal + QStringLiteral(";02;") + r.direction + QLatin1Char(';') + releaseTimeForAccess()
            + QLatin1Char(';') + C(r.linha1) + QLatin1Char(';') + C(r.linha2) + QLatin1Char(';'),
        r.channel);
    pending(r.channel).store(r.badge, r.at, r.reader);
}

void Dispatcher::passageCompleted(const TerminalMessage &message, int channel)
{
    const auto number = terminalNumber(message.terminal);
    if (!number)
        return;
    PendingAccess &p = pending(channel);
    const QString direction = field(message.fields, 1);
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

void Dispatcher::fingerprintFollows(const TerminalMessage &message, int channel)
{
    reply(message.terminal + QStringLiteral(";15;"), channel);
    ReceiveState &state = receiveState(channel);
    state.rawCollection = true;
    if (m_parts.link.isEthernet()) {
        const auto number = terminalNumber(message.terminal);
        if (!number)
            return;
        state.announcedTerminal = *number;
    }
    PendingAccess &p = pending(channel);
    p.requestTime = m_parts.clock.now();
    p.readerCode = 2;
    p.direction = field(message.fields, 0);
}

void Dispatcher::exitRequest(const TerminalMessage &, int channel)
{
    PendingAccess &p = pending(channel);
    const QString prefix = m_parts.link.terminalPrefix();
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
            replyToSelected(prefix + QStringLiteral(";02;S;") + twoDigits(seconds) + QLatin1Char(';')
                + p.badge + QLatin1Char(';') + C(QStringLiteral("Saida Liberada")) + QLatin1Char(';'));
            reply(prefix + QStringLiteral(";06;") + relayTime() + QLatin1Char(';'), channel);
            return;
        }
    }
    replyToSelected(prefix + QStringLiteral(";03;") + twoDigits(seconds) + QLatin1Char(';')
        + C(QStringLiteral("Por favor")) + QLatin1Char(';') + C(QStringLiteral("Identifique-se"))
        + QLatin1Char(';'));
}

void Dispatcher::exitButton()
{
    replyToSelected(m_parts.link.terminalPrefix() + QStringLiteral(";02;S;") + twoDigits(releaseSeconds())
        + QLatin1Char(';') + C(QStringLiteral("SAIDA")) + QLatin1Char(';') + C(QStringLiteral("LIBERADA"))
        + QLatin1Char(';'));
}

void Dispatcher::doorStatus(const TerminalMessage &message)
{
    Settings &s = m_parts.settings;
    if (!s.isVisible(QStringLiteral("gbStatusPorta")))
        return;
    s.setText(QStringLiteral("lbNumTerminal"), message.terminal);
    const QString door = field(message.fields, 0).left(1);
    if (door == QLatin1String("D"))
        s.setText(QStringLiteral("lbPorta"), QStringLiteral("Duas"));
    else if (door == QLatin1String("P"))
        s.setText(QStringLiteral("lbPorta"), QStringLiteral("Principal"));
    else if (door == QLatin1String("S"))
        s.setText(QStringLiteral("lbPorta"), QStringLiteral("Secundária"));
    const QString state = field(message.fields, 1).left(1);
    if (state == QLatin1String("A"))
        s.setText(QStringLiteral("lbStatusPorta"), QStringLiteral("Porta Aberta"));
    else if (state == QLatin1String("F"))
        s.setText(QStringLiteral("lbStatusPorta"), QStringLiteral("Porta Fechada"));
}

void Dispatcher::ticketRequest()
{
    Settings &s = m_parts.settings;
    const QString number = s.text(TicketNumber::kField);
    replyToSelected(m_parts.link.terminalPrefix() + QStringLiteral(";26;") + C(s.text(QStringLiteral("edMsg1")))
        + QLatin1Char(';') + C(s.text(QStringLiteral("edMsg2"))) + QLatin1Char(';') + number
        + QLatin1Char(';') + dateTimeFields(m_parts.clock.now()) + m_parts.ticket.body() + QLatin1Char(';'));
    const auto value = TicketNumber::read(number);
    if (!value || *value == std::numeric_limits<int>::max()) {
        conversionError(number);
        return;
    }
    s.setText(TicketNumber::kField, TicketNumber::sixteenDigits(*value + 1));
}

void Dispatcher::printerStatus(const TerminalMessage &message)
{
    QString rest;
    for (const QString &f : message.fields)
        rest += f + QLatin1Char(';');
    const QString title = QStringLiteral("ZPT2 Configuração");
    if (rest == QLatin1String("00;"))
        m_parts.commands.liberarTerminal();
    else if (rest == QLatin1String("01;"))
        m_parts.op.notify(title, QStringLiteral("Impressora Não Responde!"));
    else if (rest == QLatin1String("02;"))
        m_parts.op.notify(title, QStringLiteral("Impressora Destravada!"));
    else if (rest == QLatin1String("03;"))
        m_parts.op.notify(title, QStringLiteral("Impressora Sem Papel!"));
    else if (rest == QLatin1String("04;"))
        m_parts.op.notify(title, QStringLiteral("Impressora OK!"));
}

void Dispatcher::RecebeColeta(int channel, const QByteArray &unit)
{
    m_parts.units.RecebeColeta(channel, unit);
}

void Dispatcher::RecebeLista(int channel, const QByteArray &unit)
{
    m_parts.units.RecebeLista(channel, unit);
}

void Dispatcher::RecebeSinaleiros(int channel, const QByteArray &unit)
{
    m_parts.units.RecebeSinaleiros(channel, unit);
}

void Dispatcher::RecebeHorarios(int channel, const QByteArray &unit)
{
    m_parts.units.RecebeHorarios(channel, unit);
}

void Dispatcher::RecebeListaSAT(int channel, const QByteArray &unit)
{
    m_parts.units.RecebeListaSAT(channel, unit);
}

void Dispatcher::VerificaDigital(int terminal, int channel, const QByteArray &image, quint16 byteCount)
{
    m_parts.units.VerificaDigital(terminal, channel, image, byteCount);
}

void Dispatcher::GravaDigitalTerminal(const QString &hex)
{
    m_parts.units.GravaDigitalTerminal(hex);
}

void Dispatcher::collectionEnded()
{
    m_parts.units.collectionEnded();
}
