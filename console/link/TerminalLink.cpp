/*
 * Carries packets between the console and its terminals over one of two transports, chosen by the
 * interface setting that isEthernet() reads again at each call. Incoming bytes go from a serial
 * port or the listener straight to the reassembler, whose signals are passed on. Outgoing packets
 * from EscrevePorta() reach write(), which picks the connection or the chosen serial port and logs
 * the traffic. A channel number means a connection index on TCP and a terminal, 1 or 2, on serial,
 * where 0 stands for the chosen one. After a port or connection changes, updateState() derives the
 * public state from what is actually open.
 */
#include "link/TerminalLink.h"

#include "Clock.h"
#include "Win1252.h"
#include "link/LinkReceiver.h"
#include "Packets.h"
#include "link/QtSerialPort.h"
#include "link/TcpConnection.h"
#include "link/MebibyteText.h"
#include "link/TrafficLog.h"
#include "link/UnsentBound.h"
#include "operator/Operator.h"
#include "settings/Settings.h"

#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcLink)

namespace {

const QString kAtencao = QStringLiteral("Atenção");

} // namespace

TerminalLink::TerminalLink(Settings &settings, Operator &op, TrafficLog &log,
    const Clock &clock, LinkReceiver &receiver, PortFactory makePort, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_operator(op)
    , m_log(log)
    , m_clock(clock)
    , m_reassembler(receiver, log, clock)
{
    // The header's default argument is an empty function, so a caller that passes no factory gets
    // real ports.
    if (!makePort)
        makePort = [] { return std::make_unique<QtSerialPort>(); };
    m_comPort1 = makePort();
    m_comPort2 = makePort();

    m_reassembler.setTerminatorSender([this](int channel) { EnviaTerminador(channel); });
    m_reassembler.setChannelNamer(
        [this](Reassembler::Transport transport, int channel) { return channelName(transport, channel); });
    connect(&m_reassembler, &Reassembler::indicationsChanged, this, &TerminalLink::indicationsChanged);
    connect(&m_reassembler, &Reassembler::transferDropped, this, &TerminalLink::transferDropped);
    connect(&m_reassembler, &Reassembler::transferEnded, this, &TerminalLink::transferEnded);
    connect(&m_reassembler, &Reassembler::enrolmentLapsed, this, &TerminalLink::enrolmentLapsed);
    // The two port objects live as long as the link and are only opened and closed, so the pointer
    // captured here stays valid across restarts.
    for (int terminal : { 1, 2 }) {
        SerialPort *port = &comPort(terminal);
        connect(port, &SerialPort::readyRead, this, [this, port, terminal] {
            // Bytes that arrive while the handler runs raise no second readyRead: take them too.
            for (QByteArray bytes = port->readAll(); !bytes.isEmpty(); bytes = port->readAll())
                m_reassembler.serialReceived(terminal, bytes);
        });
        // A lost line drops its half-received data and tells listeners to forget the terminal
        // before the new state is announced.
        connect(port, &SerialPort::lost, this, [this, terminal](const QString &reason) {
            m_log.appendSent(QStringLiteral("Terminal %1: porta fechada (%2)").arg(terminal).arg(reason));
            m_reassembler.forgetTerminal(Reassembler::Transport::Serial, terminal);
            emit channelReset(terminal);
            updateState();
        });
    }

    connect(&m_listener, &TcpListener::accepted, this, &TerminalLink::connectionAccepted);
    connect(&m_listener, &TcpListener::closed, this, &TerminalLink::connectionClosed);
    connect(&m_listener, &TcpListener::dataReceived, &m_reassembler, &Reassembler::tcpReceived);
    connect(&m_listener, &TcpListener::notice, this,
        [this](const QString &text) { m_log.appendSent(QStringLiteral("Info: ") + text); });
    connect(&m_listener, &TcpListener::overflowed, this,
        [this](int, const QString &address, quint16 port, qsizetype unsent) {
            m_log.appendSent(QStringLiteral("Erro: o terminal %1:%2 deixou mais de %3 sem ler "
                                            "(%4 bytes); a conexão foi fechada.")
                                 .arg(address)
                                 .arg(port)
                                 .arg(mebibyteText(kMaxUnsentBytes))
                                 .arg(unsent));
        });
}

TerminalLink::~TerminalLink()
{
    // Members are destroyed after this body, m_terminals and m_state before m_listener. A closed
    // signal raised while the listener goes down would otherwise run connectionClosed() on members
    // that no longer exist. The listener's link to m_reassembler may stay, since the reassembler
    // is declared earlier and so outlives it.
    m_listener.disconnect(this);
}

bool TerminalLink::isEthernet() const
{
    return m_settings.index(Key::cbInterface) == 1;
}

Reassembler::Transport TerminalLink::transport() const
{
    return isEthernet() ? Reassembler::Transport::Tcp : Reassembler::Transport::Serial;
}

// Only index 1 means terminal 2; another index, such as -1 for no selection, falls back to
// terminal 1.
int TerminalLink::chosenSerialTerminal() const
{
    return m_settings.index(Key::cbTerminal) == 1 ? 2 : 1;
}

// Maps a caller's channel to the one the reassembler keeps state under. With terminal 2 chosen on
// serial, 0 becomes 2 while 1 stays 1; on Ethernet 0 is the first connection and passes unchanged.
int TerminalLink::receiveChannel(int channel) const
{
    // The operator's commands use channel 0 on serial: the terminal chosen answers them.
    if (!isEthernet() && channel != 1 && channel != 2)
        return chosenSerialTerminal();
    return channel;
}

QString TerminalLink::channelName(Reassembler::Transport transport, int channel) const
{
    // Uses the name stored when the port was opened, so editing the settings meanwhile does not
    // alter what the log calls an open line. The test on 2 keeps the index within the two names.
    if (transport == Reassembler::Transport::Serial)
        return QStringLiteral("Terminal %1 (%2)").arg(channel).arg(m_serialNames[channel == 2 ? 1 : 0]);
    return QStringLiteral("canal %1 (%2)").arg(channel).arg(m_listener.peerAddress(channel));
}

void TerminalLink::terminalChoiceChanged()
{
    m_prefix = serialPrefix(m_settings.text(Key::edEquipamentoOf(chosenSerialTerminal())));
}

// Stores the formatted number back in the field, so what the operator sees is the prefix that
// packets will carry.
void TerminalLink::terminalNumberLeft()
{
    m_prefix = ethernetPrefix(m_settings.text(Key::edNumeroTerminal));
    m_settings.setText(Key::edNumeroTerminal, m_prefix);
}

bool TerminalLink::EscrevePorta(const QString &packet, int channel)
{
    return EscrevePorta(Win1252::encode(packet), channel);
}

// Wraps write() with messages for the operator. The check for no connections comes first because
// it has its own wording and leaves no log line.
bool TerminalLink::EscrevePorta(const QByteArray &packet, int channel)
{
    if (isEthernet() && m_listener.count() == 0) {
        Informa(QStringLiteral("Não Existe nenhum terminal Conectado."));
        return false;
    }
    if (write(packet, channel))
        return true;
    if (isEthernet()) {
        // The IP advice is shown only while the channel still has a connection; for a channel
        // without one, write() has already logged the reason.
        if (m_listener.connection(channel)) {
            Informa(QStringLiteral("Não foi possível comunicar com o equipamento.\n"
                                   "Verifique se o endereço IP está correto e tente novamente."));
        }
        return false;
    }
    Informa(QStringLiteral("Erro ao enviar os dados, verifique se a porta está aberta,\n"
                           "ou se já está sendo utilizada."));
    return false;
}

bool TerminalLink::write(const QByteArray &packet, int channel)
{
    if (isEthernet()) {
        const TcpConnection *connection = m_listener.connection(channel);
        if (!connection) {
            // The connection went away since the channel was chosen.
            m_log.appendSent(QStringLiteral("Erro: nenhum terminal no canal %1").arg(channel));
            return false;
        }
        // On TCP the packet is logged only once the listener has accepted it; the serial branch
        // below logs before it writes, so there a refused packet also appears in the log.
        if (!m_listener.send(channel, packet))
            return false;
        m_log.appendSent({ CaptureChannel::Link::Tcp, channel }, connection->bracketedAddress(), packet);
        return true;
    }
    // On serial every packet goes to the terminal chosen by the operator.
    const int terminal = chosenSerialTerminal();
    m_log.appendSent({ CaptureChannel::Link::Serial, terminal },
        QStringLiteral("Terminal %1: ").arg(terminal), packet);
    return comPort(terminal).write(packet);
}

// Like the other reception calls below, this adds the current transport to the mapped channel,
// because the reassembler keeps serial terminal 1 and TCP channel 1 apart.
const ReceiveState &TerminalLink::receiveState(int channel) const
{
    return m_reassembler.state(transport(), receiveChannel(channel));
}

void TerminalLink::startReception(int channel, Reception mode)
{
    // Mapped once so that the reassembler and the signal name the same channel: with terminal 2
    // chosen on serial, a call with 0 announces 2. The reassembler is told first, so listeners
    // find the reception already started.
    const int at = receiveChannel(channel);
    m_reassembler.startReception(transport(), at, mode);
    emit receptionStarted(at, mode);
}

void TerminalLink::cancelReception(int channel)
{
    const int at = receiveChannel(channel);
    // With no transfer under way nothing is cancelled and no cancellation is logged.
    if (!m_reassembler.state(transport(), at).transferring())
        return;
    m_log.appendSent(QStringLiteral("Info: transferência de %1 cancelada pelo operador")
                         .arg(channelName(transport(), at)));
    m_reassembler.cancelReception(transport(), at);
}

void TerminalLink::expectFinger(int channel, std::optional<int> announcedTerminal)
{
    m_reassembler.expectFinger(transport(), receiveChannel(channel), announcedTerminal);
}

void TerminalLink::expectEnrolment(int channel, const QString &badge)
{
    m_reassembler.expectEnrolment(transport(), receiveChannel(channel), badge);
}

void TerminalLink::awaitAcknowledgements(int channel, bool on)
{
    m_reassembler.awaitAcknowledgements(transport(), receiveChannel(channel), on);
}

Indications TerminalLink::indications(int channel) const
{
    return m_reassembler.indications(transport(), receiveChannel(channel));
}

void TerminalLink::setIndications(int channel, Indications indications)
{
    m_reassembler.setIndications(transport(), receiveChannel(channel), indications);
}

// An unknown address gives 0, which is also the first connection. A caller that must tell the two
// apart needs channelOfAddress().
int TerminalLink::GetComponentIndex(const QString &address) const
{
    return channelOfAddress(address).value_or(0);
}

// Both sides are trimmed the same way before comparing. When two connections share an address, the
// lower channel wins.
std::optional<int> TerminalLink::channelOfAddress(const QString &address) const
{
    const QString wanted = TrimAll(address);
    for (int channel = 0; channel < m_listener.count(); ++channel) {
        if (TrimAll(m_listener.peerAddress(channel)) == wanted)
            return channel;
    }
    return std::nullopt;
}

int TerminalLink::addressedChannel() const
{
    return isEthernet() ? GetComponentIndex(m_settings.text(Key::edIP)) : 0;
}

// Not a plain getter: each way of returning none on Ethernet first shows the operator a message,
// so callers should just stop. On serial it returns 0 without checking that a port is open;
// write() resolves the terminal itself.
std::optional<int> TerminalLink::operatorChannel()
{
    if (!isEthernet())
        return 0;
    if (m_listener.count() == 0) {
        Informa(QStringLiteral("Não Existe nenhum terminal Conectado."));
        return std::nullopt;
    }
    // Sending to the first terminal instead would reach one the operator did not mean.
    const QString typed = m_settings.text(Key::edIP).trimmed();
    if (typed.isEmpty()) {
        Informa(QStringLiteral("Informe o Endereço IP do Coletor na aba Comunicação."));
        return std::nullopt;
    }
    const std::optional<int> channel = channelOfAddress(typed);
    if (!channel)
        Informa(QStringLiteral("Nenhum terminal conectado com o endereço %1.").arg(typed));
    return channel;
}

bool TerminalLink::sendToAddressed(const QString &packet)
{
    const std::optional<int> channel = operatorChannel();
    if (!channel)
        return false;
    EscrevePorta(packet, *channel);
    return true;
}

QString TerminalLink::whereIs(int channel) const
{
    if (isEthernet())
        return m_listener.peerAddress(channel);
    // Reads the port name from the settings as they are now, unlike channelName(), which uses the
    // name from the last opening.
    return m_settings.serialPort(receiveChannel(channel)).port;
}

QString TerminalLink::endpoint(int channel) const
{
    if (!isEthernet())
        return whereIs(channel);
    return QStringLiteral("%1:%2").arg(m_listener.peerAddress(channel)).arg(m_listener.peerPort(channel));
}

void TerminalLink::Informa(const QString &text)
{
    // Also reached while a terminal's message is answered: a failed send must not hold up
    // that handler.
    m_operator.notify(kAtencao, text, MessageIcon::Information);
}

// The list is emptied first, so connectionClosed() finds no address to remove for the connections
// closed below and terminalsChanged is emitted once, not per terminal. Listening stops before
// closeAll() so that no new terminal can slip in between.
void TerminalLink::FechaConexoes()
{
    m_terminals.clear();
    emit terminalsChanged();
    m_listener.stopListening();
    m_log.appendSent(QStringLiteral("Fechando conexões..."));
    m_listener.closeAll();
    updateState();
}

void TerminalLink::EnviaAck(int channel)
{
    // The terminal needs a moment between its record and our acknowledgement.
    afterPause(channel, kAckPauseMs, this,
        [this](int now) { EscrevePorta(QByteArray(1, '\x06'), now); });
}

// The timer belongs to the context object: if that is destroyed during the pause, the action never
// runs. Serial channels do not move, so there the number is simply kept.
void TerminalLink::afterPause(int channel, int pauseMs, QObject *context,
    std::function<void(int)> action)
{
    if (!isEthernet()) {
        QTimer::singleShot(pauseMs, context, [action, channel] { action(channel); });
        return;
    }
    // The connection is remembered rather than its number. If the terminal on channel 2 is waiting
    // and channel 0 leaves, the action runs with 1. The pointer turns null when the connection is
    // deleted, which gives -1 and drops the action.
    const QPointer<TcpConnection> connection = m_listener.connection(channel);
    if (!connection)
        return;
    QTimer::singleShot(pauseMs, context, [action, connection] {
        const int now = connection ? connection->channel() : -1;
        if (now >= 0)
            action(now);
    });
}

// Sent as one raw byte through the QByteArray overload, so no text encoding touches it. 0xAA does
// not fit a signed char, hence the cast.
void TerminalLink::EnviaTerminador(int channel)
{
    EscrevePorta(QByteArray(1, static_cast<char>(0xAA)), channel);
}

// Rebuilds the state from the listener and the ports instead of adjusting the old one, so it can
// be called after any change, even twice. A listening socket takes precedence over open serial
// ports.
void TerminalLink::updateState()
{
    CommunicationState now;
    if (m_listener.isListening()) {
        now.mode = CommunicationState::Mode::Ethernet;
        now.port = m_listener.serverPort();
        now.connections = m_listener.count();
    } else {
        for (int terminal : { 1, 2 }) {
            if (comPort(terminal).isOpen())
                now.serialPorts.append(m_serialNames[terminal - 1]);
        }
        if (!now.serialPorts.isEmpty())
            now.mode = CommunicationState::Mode::Serial;
    }
    const bool running = now.mode != CommunicationState::Mode::Stopped;
    // These two are written even when the state is unchanged. The interface choice is locked while
    // running because isEthernet() follows it at once: changing it would steer sends and the start
    // button to the other transport.
    m_settings.setText(Key::btIniciar, running ? kRunning : kStopped);
    m_settings.setEnabled(Key::cbInterface, !running);
    if (now == m_state)
        return;
    // Stored before the signal, so a listener that reads state() gets the new value.
    m_state = now;
    emit stateChanged();
}

// Toggles: what runs is stopped and what is stopped is started. On serial each enabled port
// toggles on its own.
void TerminalLink::btIniciarClick()
{
    if (isEthernet()) {
        startStopEthernet();
        return;
    }
    if (m_settings.flag(Key::ckHabTer1))
        startStopSerial(1);
    if (m_settings.flag(Key::ckHabTer2))
        startStopSerial(2);
}

// The helpers toggle, so each is called only for something stopped; without these checks a second
// start() would close the running link.
void TerminalLink::start()
{
    if (isEthernet()) {
        if (!m_listener.isListening())
            startStopEthernet();
        return;
    }
    for (int terminal : { 1, 2 }) {
        const bool enabled = m_settings.flag(Key::ckHabTer(terminal));
        if (enabled && !comPort(terminal).isOpen())
            startStopSerial(terminal);
    }
}

// Looks at both transports rather than at the interface setting, so whatever is open gets closed.
// The connection count is tested too, since connections can outlast the listener.
void TerminalLink::stop()
{
    if (m_listener.isListening() || m_listener.count() > 0)
        FechaConexoes();
    for (int terminal : { 1, 2 })
        releaseSerialPort(terminal);
    updateState();
}

// The check matters because the helper would open a port that is closed.
void TerminalLink::releaseSerialPort(int terminal)
{
    if (comPort(terminal).isOpen())
        startStopSerial(terminal);
}

void TerminalLink::startStopEthernet()
{
    if (m_listener.isListening()) {
        FechaConexoes();
        return;
    }
    bool ok = false;
    const uint port = m_settings.text(Key::edPortaTCP).trimmed().toUInt(&ok);
    // Empty, negative or non-numeric text fails the conversion. The upper bound protects the cast
    // below, which would turn 65536 into 0. A typed 0 passes, and listeningPort() then tells which
    // port was taken.
    if (!ok || port > 65535) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("'%1' is not a valid integer value")
                .arg(m_settings.text(Key::edPortaTCP).trimmed()),
            MessageIcon::Error);
        return;
    }
    if (!m_listener.listen(static_cast<quint16>(port))) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("Erro ao abrir a porta %1: %2.").arg(port).arg(m_listener.errorString()),
            MessageIcon::Error);
        return;
    }
    updateState();
}

// Opens the port if closed and closes it if open. The reassembler forgets the terminal in both
// cases, and before the opening, so the first new bytes cannot be joined to an old partial
// message.
void TerminalLink::startStopSerial(int terminal)
{
    // Whatever the line held belongs to the session that ends or to none.
    m_reassembler.forgetTerminal(Reassembler::Transport::Serial, terminal);
    emit channelReset(terminal);
    SerialPort &port = comPort(terminal);
    if (port.isOpen()) {
        port.close();
        updateState();
        return;
    }
    // The terminals always talk at 9600 bit/s, whatever speed the settings keep.
    m_serialNames[terminal - 1] = m_settings.serialPort(terminal).port;
    port.setPortName(m_serialNames[terminal - 1]);
    port.setBaudRate(kSerialBaudRate);
    if (!port.open()) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("Não foi possível abrir a porta serial %1 do Terminal %2.\n%3")
                .arg(m_serialNames[terminal - 1]) // as configured: Qt's name drops "/dev/"
                .arg(terminal)
                .arg(port.errorString()),
            MessageIcon::Error);
        return;
    }
    updateState();
    const QString equipment = m_settings.text(Key::edEquipamentoOf(terminal));
    bool ok = false;
    // Equipment text that is not an integer is sent as number 0.
    const int number = equipment.trimmed().toInt(&ok);
    EscrevePorta(dateTimePacket(twoDigits(ok ? number : 0)), 0);
}

// Puts the terminal number and the 01 field before the clock's date and time: terminal "02" gives
// "02;01;" followed by those fields, which CompletaPacote then finishes.
QString TerminalLink::dateTimePacket(const QString &terminal) const
{
    return CompletaPacote(terminal + QStringLiteral(";01;") + dateTimeFields(m_clock.now()));
}

// The channel number may have belonged to an earlier terminal, so its reception state and what
// listeners know of it are cleared before anything is sent to the new one.
void TerminalLink::connectionAccepted(int channel, const QString &address)
{
    m_reassembler.forgetTerminal(Reassembler::Transport::Tcp, channel);
    emit channelReset(channel);
    m_log.appendSent(QStringLiteral("Terminal ZPT Conectado! Endereço IP:") + address);
    m_terminals.append(address);
    emit terminalsChanged();
    updateState();
    EscrevePorta(QByteArray("$"), channel);
    // The terminal needs a second after the wake-up before it takes the clock.
    afterPause(channel, kDateTimePauseMs, this,
        [this](int now) { EscrevePorta(dateTimePacket(m_prefix), now); });
}

// The reassembler moves its channels before listeners hear of the removal, so both use the new
// numbering afterwards. Only one entry is removed, which leaves a second connection from the same
// address listed.
void TerminalLink::connectionClosed(int channel, const QString &address)
{
    m_reassembler.channelRemoved(channel);
    emit channelRemoved(channel);
    if (m_terminals.removeOne(address))
        emit terminalsChanged();
    updateState();
}

void TerminalLink::restaurarComunicacao()
{
    if (isEthernet()) {
        sendToAddressed(QStringLiteral("$"));
        return;
    }
    // Written to the ports directly because write() reaches only the chosen terminal, while here
    // both open lines are to be woken.
    for (SerialPort *port : { m_comPort1.get(), m_comPort2.get() }) {
        if (port->isOpen())
            port->write(QByteArray("$"));
    }
}

void TerminalLink::testarComunicacao()
{
    // Set before the send, so the label also reads OFF-LINE when no terminal can be addressed and
    // nothing leaves.
    m_settings.setText(Key::lbOnline, QStringLiteral("OFF-LINE"));
    sendToAddressed(CompletaPacote(m_prefix + QStringLiteral(";19;")));
}

void TerminalLink::chooseListedTerminal(int row)
{
    // A row outside the list, such as -1 for no row, leaves the address as it was.
    if (row >= 0 && row < m_terminals.size())
        m_settings.setText(Key::edIP, m_terminals.at(row));
}
