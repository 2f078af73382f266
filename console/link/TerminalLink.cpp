/*
 * Connects the operator's controls to the terminals over TCP or serial lines, whichever the
 * settings select at the moment of each call. Outgoing packets pass through EscrevePorta(), which
 * picks the link, sends and logs; incoming bytes go to the reassembler, which keeps a receive
 * state per channel. A TCP channel is a position in the listener's list and can shift when a
 * connection ends, so delayed sends go through afterPause(), which looks the channel up again. The
 * third serial port serves the firmware loader, and a separate client socket makes outgoing
 * connections to a terminal.
 */
#include "link/TerminalLink.h"

#include "Clock.h"
#include "Win1252.h"
#include "link/LinkReceiver.h"
#include "Packets.h"
#include "link/QtSerialPort.h"
#include "link/TcpConnection.h"
#include "link/TrafficLog.h"
#include "operator/Operator.h"
#include "settings/Settings.h"

#include <QHostAddress>
#include <QLoggingCategory>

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
    // Without a factory the ports are real ones; a caller that passes its own decides what all
    // three ports are.
    if (!makePort)
        makePort = [] { return std::make_unique<QtSerialPort>(); };
    m_comPort1 = makePort();
    m_comPort2 = makePort();
    m_comPort3 = makePort();

    // The reassembler has no way to write by itself: it calls back here when a terminator is due
    // on a channel.
    m_reassembler.setTerminatorSender([this](int channel) { EnviaTerminador(channel); });
    // Terminals 1 and 2 feed the reassembler under their own number, the same number that later
    // indexes serialState(). The third port is left out because its bytes answer the loader.
    for (int terminal : { 1, 2 }) {
        SerialPort *port = &comPort(terminal);
        connect(port, &SerialPort::readyRead, this, [this, port, terminal] {
            // Bytes that arrive while the handler runs raise no second readyRead: take them too.
            for (QByteArray bytes = port->readAll(); !bytes.isEmpty(); bytes = port->readAll())
                m_reassembler.serialReceived(terminal, bytes);
        });
        connect(port, &SerialPort::lost, this, [this, terminal](const QString &reason) {
            m_log.appendSent(QStringLiteral("Terminal %1: porta fechada (%2)").arg(terminal).arg(reason));
        });
    }
    connect(m_comPort3.get(), &SerialPort::readyRead, this, &TerminalLink::firmwarePortReadyRead);

    connect(&m_listener, &TcpListener::accepted, this, &TerminalLink::connectionAccepted);
    connect(&m_listener, &TcpListener::closed, this, &TerminalLink::connectionClosed);
    // Received bytes bypass this class; the listener's channel number is passed on unchanged.
    connect(&m_listener, &TcpListener::dataReceived, &m_reassembler, &Reassembler::tcpReceived);
    connect(&m_listener, &TcpListener::notice, this,
        [this](const QString &text) { m_log.appendSent(QStringLiteral("Info: ") + text); });

    m_timerAtualizacao.setSingleShot(true);
    m_timerAtualizacao.setInterval(kLoaderWaitMs);
    connect(&m_timerAtualizacao, &QTimer::timeout, this, &TerminalLink::loaderTimerFired);
}

TerminalLink::~TerminalLink()
{
    // Members are destroyed before the QObject base drops its connections, so a signal from the
    // listener during teardown would otherwise run a handler on members already gone.
    m_listener.disconnect(this);
}

bool TerminalLink::isEthernet() const
{
    return m_settings.index(QStringLiteral("cbInterface")) == 1;
}

// The button's text is itself the running state; no separate flag exists, so whatever writes
// btIniciar changes this answer.
bool TerminalLink::isRunning() const
{
    return m_settings.text(QStringLiteral("btIniciar")) == kRunning;
}

void TerminalLink::terminalChoiceChanged()
{
    const bool second = m_settings.index(QStringLiteral("cbTerminal")) == 1;
    m_prefix = serialPrefix(
        m_settings.text(second ? QStringLiteral("edEquipamento2") : QStringLiteral("edEquipamento")));
}

// The prefix is written back to the field, so the operator sees the number in the form the packets
// carry.
void TerminalLink::terminalNumberLeft()
{
    m_prefix = ethernetPrefix(m_settings.text(QStringLiteral("edNumeroTerminal")));
    m_settings.setText(QStringLiteral("edNumeroTerminal"), m_prefix);
}

void TerminalLink::EscrevePorta(const QString &packet, int channel)
{
    EscrevePorta(Win1252::encode(packet), channel);
}

// On TCP a packet is logged after the connection has accepted it; on serial it is logged before
// the write, so a failed write leaves its line too. The channel matters on TCP alone.
void TerminalLink::EscrevePorta(const QByteArray &packet, int channel)
{
    if (isEthernet()) {
        if (m_listener.count() == 0) {
            Informa(QStringLiteral("Não Existe nenhum terminal Conectado."));
            return;
        }
        const TcpConnection *connection = m_listener.connection(channel);
        if (!connection) {
            // The connection went away since the channel was chosen.
            m_log.appendSent(QStringLiteral("Erro: nenhum terminal no canal %1").arg(channel));
            return;
        }
        if (!m_listener.send(channel, packet)) {
            Informa(QStringLiteral("Não foi possível comunicar com o equipamento.\n"
                                   "Verifique se o endereço IP está correto e tente novamente."));
            return;
        }
        // The connection pointer still holds after send(): a write that fails merely posts the
        // end, and the object is deleted later from the event loop.
        m_log.appendSent({ CaptureChannel::Link::Tcp, channel }, connection->bracketedAddress(), packet);
        return;
    }
    // On serial every packet goes to the terminal chosen by the operator.
    const int terminal = m_settings.index(QStringLiteral("cbTerminal")) == 1 ? 2 : 1;
    m_log.appendSent({ CaptureChannel::Link::Serial, terminal },
        QStringLiteral("Terminal %1: ").arg(terminal), packet);
    if (!comPort(terminal).write(packet)) {
        Informa(QStringLiteral("Erro ao enviar os dados, verifique se a porta está aberta,\n"
                               "ou se já está sendo utilizada."));
    }
}

// On TCP the channel is wrapped to the number of states the reassembler keeps; on serial it must
// be the terminal number, 1 or 2.
ReceiveState &TerminalLink::receiveState(int channel)
{
    return isEthernet() ? m_reassembler.tcpState(channel % Reassembler::kTcpChannels)
                        : m_reassembler.serialState(channel);
}

void TerminalLink::startReception(int channel, Reception mode)
{
    receiveState(channel).receptionFlag(mode) = true;
}

// The first match wins and no match gives 0. With peers A, B, A on channels 0 to 2, looking for A
// gives 0, for B gives 1, and for an unconnected C also gives 0.
int TerminalLink::GetComponentIndex(const QString &address) const
{
    const QString wanted = TrimAll(address);
    for (int channel = 0; channel < m_listener.count(); ++channel) {
        if (TrimAll(m_listener.peerAddress(channel)) == wanted)
            return channel;
    }
    return 0;
}

// The 0 on serial is a filler, since EscrevePorta() ignores the channel there.
int TerminalLink::addressedChannel() const
{
    return isEthernet() ? GetComponentIndex(m_settings.text(QStringLiteral("edIP"))) : 0;
}

void TerminalLink::Informa(const QString &text)
{
    // Also reached while a terminal's message is answered: a failed send must not hold up
    // that handler.
    m_operator.notify(kAtencao, text, MessageIcon::Information);
}

// The list is emptied before the connections close. Their ends are heard later, one by one, in
// connectionClosed(), which then finds no address to remove and does not announce the list again.
// Listening stops first, so no new terminal is accepted while the others are leaving.
void TerminalLink::FechaConexoes()
{
    m_terminals.clear();
    emit terminalsChanged();
    m_listener.stopListening();
    m_log.appendSent(QStringLiteral("Fechando conexões..."));
    m_listener.closeAll();
    m_settings.setText(QStringLiteral("btIniciar"), kStopped);
}

void TerminalLink::EnviaAck(int channel)
{
    // The terminal needs a moment between its record and our acknowledgement.
    afterPause(channel, kAckPauseMs, this,
        [this](int now) { EscrevePorta(QByteArray(1, '\x06'), now); });
}

// Runs the action after the pause with the channel's number at that time. If channel 3 waits and
// channel 1 closes meanwhile, the action gets 2; if channel 3 itself closes, nothing runs. Serial
// numbers are fixed and passed through as they are. Destroying the context cancels the action.
void TerminalLink::afterPause(int channel, int pauseMs, QObject *context,
    std::function<void(int)> action)
{
    if (!isEthernet()) {
        QTimer::singleShot(pauseMs, context, [action, channel] { action(channel); });
        return;
    }
    const QPointer<TcpConnection> connection = m_listener.connection(channel);
    if (!connection)
        return;
    // Two checks cover a lost connection: the pointer turns null once the object is deleted, and
    // before that channel() is already -1 from the moment the listener let it go.
    QTimer::singleShot(pauseMs, context, [action, connection] {
        const int now = connection ? connection->channel() : -1;
        if (now >= 0)
            action(now);
    });
}

void TerminalLink::EnviaTerminador(int channel)
{
    EscrevePorta(QByteArray(1, static_cast<char>(0xAA)), channel);
}

void TerminalLink::setRunning(bool running)
{
    m_settings.setText(QStringLiteral("btIniciar"), running ? kRunning : kStopped);
    // Locked while running because isEthernet() reads this setting at every call: a change in
    // mid-session would send packets to the other link.
    m_settings.setEnabled(QStringLiteral("cbInterface"), !running);
}

void TerminalLink::btIniciarClick()
{
    if (isEthernet()) {
        startStopEthernet();
        return;
    }
    if (m_settings.flag(QStringLiteral("ckHabTer1")))
        startStopSerial(1);
    if (m_settings.flag(QStringLiteral("ckHabTer2")))
        startStopSerial(2);
}

// Unlike btIniciarClick(), which toggles, this leaves alone what is already running or open, so
// calling it twice closes nothing.
void TerminalLink::startCommunication()
{
    if (isEthernet()) {
        if (!isRunning())
            startStopEthernet();
        return;
    }
    for (int terminal : { 1, 2 }) {
        const bool enabled = m_settings.flag(
            terminal == 1 ? QStringLiteral("ckHabTer1") : QStringLiteral("ckHabTer2"));
        if (enabled && !comPort(terminal).isOpen())
            startStopSerial(terminal);
    }
}

// startStopSerial() toggles, so the check on the open port makes this a pure close.
void TerminalLink::releaseSerialPort(int terminal)
{
    if (comPort(terminal).isOpen())
        startStopSerial(terminal);
}

void TerminalLink::startStopEthernet()
{
    if (isRunning()) {
        FechaConexoes();
        // FechaConexoes() has already set the stopped text; this call also unlocks the interface
        // choice.
        setRunning(false);
        return;
    }
    bool ok = false;
    const uint port = m_settings.text(QStringLiteral("edPortaTCP")).trimmed().toUInt(&ok);
    // Empty, negative or non-numeric text fails the conversion. The upper limit is checked apart
    // because the cast below would wrap: 70000 would listen on 4464. Port 0 passes and lets the
    // system choose one.
    if (!ok || port > 65535) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("'%1' is not a valid integer value")
                .arg(m_settings.text(QStringLiteral("edPortaTCP")).trimmed()),
            MessageIcon::Error);
        return;
    }
    if (!m_listener.listen(static_cast<quint16>(port))) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("Não foi possível aguardar conexões na porta TCP %1.\n%2")
                .arg(port)
                .arg(m_listener.errorString()),
            MessageIcon::Error);
        return;
    }
    setRunning(true);
}

// Closes the line if it is open, otherwise opens it and sends the date and time. A port that fails
// to open leaves the running state as it was.
void TerminalLink::startStopSerial(int terminal)
{
    // Whatever the line held belongs to the session that ends or to none.
    m_reassembler.serialState(terminal).reset();
    emit channelReset(terminal);
    SerialPort &port = comPort(terminal);
    if (port.isOpen()) {
        port.close();
        setRunning(false);
        return;
    }
    // The terminals always talk at 9600 bit/s, whatever speed the settings keep.
    port.setPortName(m_settings.serialPort(terminal).port);
    port.setBaudRate(kSerialBaudRate);
    if (!port.open()) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("Não foi possível abrir a porta serial %1 do Terminal %2.\n%3")
                .arg(port.portName())
                .arg(terminal)
                .arg(port.errorString()),
            MessageIcon::Error);
        return;
    }
    setRunning(true);
    const QString equipment = m_settings.text(
        terminal == 2 ? QStringLiteral("edEquipamento2") : QStringLiteral("edEquipamento"));
    bool ok = false;
    // Text that is not a number counts as terminal 0.
    const int number = equipment.trimmed().toInt(&ok);
    EscrevePorta(dateTimePacket(twoDigits(ok ? number : 0)), 0);
}

// For terminal "05" the text starts "05;01;", followed by the clock's fields, before
// CompletaPacote() finishes it.
QString TerminalLink::dateTimePacket(const QString &terminal) const
{
    return CompletaPacote(terminal + QStringLiteral(";01;") + dateTimeFields(m_clock.now()));
}

void TerminalLink::connectionAccepted(int channel, const QString &address)
{
    // The number may have belonged to an earlier connection, so its leftovers are cleared before
    // the new terminal's first bytes are read.
    m_reassembler.tcpState(channel).reset();
    emit channelReset(channel);
    m_log.appendSent(QStringLiteral("Terminal ZPT Conectado! Endereço IP:") + address);
    m_terminals.append(address);
    emit terminalsChanged();
    EscrevePorta(QByteArray("$"), channel);
    // The terminal needs a second after the wake-up before it takes the clock.
    afterPause(channel, kDateTimePauseMs, this,
        [this](int now) { EscrevePorta(dateTimePacket(m_prefix), now); });
}

// The listener has already renumbered: the channel given is the old place, and a terminal that was
// on 2 is now on 1 if 1 closed. State kept by channel has to follow before more data arrives. One
// list entry is removed per connection, so a second connection from the same address keeps its
// own.
void TerminalLink::connectionClosed(int channel, const QString &address)
{
    m_reassembler.channelRemoved(channel);
    emit channelRemoved(channel);
    if (m_terminals.removeOne(address))
        emit terminalsChanged();
}

void TerminalLink::restaurarComunicacao()
{
    if (isEthernet()) {
        EscrevePorta(QByteArray("$"), addressedChannel());
        return;
    }
    // Written straight to the ports, so the wake-up reaches each open one, the loader's included,
    // rather than just the chosen terminal. It is not logged.
    for (SerialPort *port : { m_comPort1.get(), m_comPort2.get(), m_comPort3.get() }) {
        if (port->isOpen())
            port->write(QByteArray("$"));
    }
}

void TerminalLink::testarComunicacao()
{
    // Each test starts from OFF-LINE, so an earlier result does not linger when the send fails or
    // no answer comes.
    m_settings.setText(QStringLiteral("lbOnline"), QStringLiteral("OFF-LINE"));
    EscrevePorta(CompletaPacote(m_prefix + QStringLiteral(";19;")), addressedChannel());
}

void TerminalLink::chooseListedTerminal(int row)
{
    // A row of -1, as for no selection, leaves the address as it was.
    if (row >= 0 && row < m_terminals.size())
        m_settings.setText(QStringLiteral("edIP"), m_terminals.at(row));
}

// Reports once through done: true on connection, false after an error, a timeout or unusable
// settings. In the last case done runs before this method returns.
void TerminalLink::ConectaTerminal(std::function<void(bool)> done)
{
    m_clientSocket.abort();
    const QString address = m_settings.text(QStringLiteral("edIP")).trimmed();
    const quint16 port = m_settings.text(QStringLiteral("edPortaTeminal")).trimmed().toUShort();
    auto fail = [this, done] {
        m_operator.inform(kAtencao, QStringLiteral("Não foi possível conectar com o Terminal."),
            MessageIcon::Error);
        done(false);
    };
    // The address must be a literal IP, as host names are not resolved. The port reads as 0 when
    // it is empty, not a number or above 65535.
    if (QHostAddress(address).isNull() || port == 0) {
        fail();
        return;
    }
    // The timer is also the context of the socket's two connections, so disconnecting it removes
    // exactly those of this attempt.
    auto *timeout = new QTimer(this);
    timeout->setSingleShot(true);
    // Shared by three handlers, of which the first to fire wins: it empties the function, and the
    // others then find nothing to call.
    auto finish = std::make_shared<std::function<void(bool)>>();
    *finish = [this, timeout, fail, done, finish](bool connected) {
        timeout->deleteLater();
        m_clientSocket.disconnect(timeout);
        // Clearing *finish destroys this lambda and its captures: keep what runs after it.
        const auto doneNow = done;
        const auto failNow = fail;
        *finish = nullptr; // breaks the cycle
        if (connected)
            doneNow(true);
        else
            failNow();
    };
    connect(&m_clientSocket, &QTcpSocket::connected, timeout, [finish] {
        if (*finish)
            (*finish)(true);
    });
    connect(&m_clientSocket, &QTcpSocket::errorOccurred, timeout, [finish] {
        if (*finish)
            (*finish)(false);
    });
    connect(timeout, &QTimer::timeout, this, [finish] {
        if (*finish)
            (*finish)(false);
    });
    // Started with the handlers already in place, so an early error or connection is not missed.
    timeout->start(kConnectTimeoutMs);
    m_clientSocket.connectToHost(QHostAddress(address), port);
}

void TerminalLink::DesconectaTerminal()
{
    m_clientSocket.disconnectFromHost();
    // A graceful disconnect can stay pending while data is unsent; aborting drops that data, so
    // the socket is unconnected on return.
    if (m_clientSocket.state() != QAbstractSocket::UnconnectedState)
        m_clientSocket.abort();
}

// Opens the wait for the loader. It ends with one loaderWaitEnded(): true from
// firmwarePortReadyRead(), false from loaderTimerFired(). The acknowledged indication is carried
// over, and the other is cleared until a timeout raises it.
void TerminalLink::IniciaTimerComunicacao(int intervalMs)
{
    m_timerAtualizacao.stop();
    m_loaderWait = true;
    m_reassembler.setIndications(m_reassembler.acknowledged(), false);
    m_timerAtualizacao.setInterval(intervalMs);
    m_timerAtualizacao.start();
}

void TerminalLink::loaderTimerFired()
{
    m_loaderWait = false;
    m_reassembler.setIndications(m_reassembler.acknowledged(), true);
    emit loaderWaitEnded(false);
}

void TerminalLink::firmwarePortReadyRead()
{
    // Outside the wait the upload reads the port itself.
    if (!m_loaderWait)
        return;
    const QByteArray bytes = m_comPort3->readAll();
    // Either character anywhere in the chunk ends the wait, and the rest of the chunk is discarded
    // with it. A chunk with neither is dropped and the timer keeps running.
    if (bytes.contains('8') || bytes.contains('$')) {
        m_loaderWait = false;
        // Stopped before the signal, so that the same wait cannot also report a timeout.
        m_timerAtualizacao.stop();
        emit loaderWaitEnded(true);
    }
}
