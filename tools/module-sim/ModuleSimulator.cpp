/*
 * Plays a set of networked device modules over UDP, each answering from its own local address, so
 * that discovery and configuration clients can be tried without hardware. start() binds one socket
 * per module and one shared socket for each kind in use, which hears the broadcasts. readSocket()
 * records a datagram and passes it to one module or, for a broadcast, to those of the matching
 * kind; handle() then works out the reply, applies the module's failure mode and answers through
 * send(). Signals are emitted along the way and a slot may stop or restart the simulator, so
 * m_generation and the indexes are checked again after them.
 */
#include "ModuleSimulator.h"

#include "DottedIPv4.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

Q_LOGGING_CATEGORY(lcModuleSim, "zpt.modulesim", QtWarningMsg)

namespace
{

constexpr QByteArrayView kAnnounceRequest("Discovery: Who is out there?");

// Writes an IPv4 address that arrives mapped into IPv6 in plain dotted form. Logins are stored
// under this text plus the port, so one sender must not appear in two spellings.
QString dotted(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

// The broadcast addresses of this computer's networks, loopback included (127.255.255.255),
// worked out from each address and its mask: the loopback interface reports no broadcast
// address of its own.
QSet<quint32> localBroadcasts()
{
    // Starts with the limited broadcast address, which belongs to no single interface.
    QSet<quint32> broadcasts { 0xFFFFFFFFu };
    for (const QNetworkInterface &nic : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // Setting the host bits gives the broadcast address: for loopback, 0x7F000001 with
            // mask 0xFF000000 gives 0x7F000001 | 0x00FFFFFF = 0x7FFFFFFF.
            broadcasts.insert(entry.ip().toIPv4Address() | ~entry.netmask().toIPv4Address());
        }
    }
    return broadcasts;
}

} // namespace

ModuleSimulator::ModuleSimulator(quint16 tibboPort, quint16 safeSoftPort, QObject *parent)
    : QObject(parent)
    , m_tibboPort(tibboPort)
    , m_safeSoftPort(safeSoftPort)
{
}

// Deletes the sockets at once, without the deleteLater() of stop(), which needs a running event
// loop. The simulator must therefore not be destroyed from a slot of its own signals, while a
// socket may still be being read.
ModuleSimulator::~ModuleSimulator()
{
    m_modules.clear();
    m_tibboBroadcast.reset();
    m_safeSoftBroadcast.reset();
}

// Ends the previous run and begins a new one, all or nothing: if one address cannot be bound, the
// sockets opened so far are dropped, false is returned and m_errorString holds the reason. The
// received datagrams and the sent count carry over from earlier runs.
bool ModuleSimulator::start(const QList<SimulatedModuleConfig> &modules)
{
    stop();
    m_errorString.clear();
    // Worked out once per run, so a network that comes up later is not recognised until the next
    // start().
    m_broadcasts = localBroadcasts();
    bool anyTibbo = false;
    bool anySafeSoft = false;
    for (const SimulatedModuleConfig &config : modules) {
        const bool tibbo = config.kind == SimulatedModuleConfig::Kind::Tibbo;
        anyTibbo = anyTibbo || tibbo;
        anySafeSoft = anySafeSoft || !tibbo;
        Module module;
        module.config = config;
        module.socket = bindSocket(QHostAddress(config.ip), tibbo ? m_tibboPort : m_safeSoftPort);
        if (!module.socket) {
            stop();
            return false;
        }
        m_modules.push_back(std::move(module));
    }
    // Connected once the list is complete. The captured index stays right until stop(), and the
    // socket pointer survives Module objects being moved, because the socket itself stays where it
    // is.
    for (int i = 0; i < moduleCount(); ++i) {
        QUdpSocket *socket = m_modules[size_t(i)].socket.get();
        connect(socket, &QUdpSocket::readyRead, this, [this, socket, i] { readSocket(socket, i); });
    }
    // Negative numbers tell readSocket() that the socket belongs to no module: -1 is the shared
    // socket of Kind::Tibbo and -2 that of Kind::SafeSoft.
    if (anyTibbo) {
        m_tibboBroadcast = bindSocket(QHostAddress::AnyIPv4, m_tibboPort);
        if (!m_tibboBroadcast) {
            stop();
            return false;
        }
        QUdpSocket *socket = m_tibboBroadcast.get();
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readSocket(socket, -1); });
    }
    if (anySafeSoft) {
        m_safeSoftBroadcast = bindSocket(QHostAddress::AnyIPv4, m_safeSoftPort);
        if (!m_safeSoftBroadcast) {
            stop();
            return false;
        }
        QUdpSocket *socket = m_safeSoftBroadcast.get();
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readSocket(socket, -2); });
    }
    return true;
}

void ModuleSimulator::stop()
{
    // Possibly called from a slot while one of these sockets is being read.
    ++m_generation;
    // Closing at once frees the port for a start() that follows immediately. The object itself is
    // deleted later, since its readyRead handler may still be on the call stack.
    const auto dispose = [](std::unique_ptr<QUdpSocket> &socket) {
        if (socket) {
            socket->close();
            socket.release()->deleteLater();
        }
    };
    for (Module &module : m_modules)
        dispose(module.socket);
    m_modules.clear();
    dispose(m_tibboBroadcast);
    dispose(m_safeSoftBroadcast);
}

const SimulatedModuleConfig &ModuleSimulator::module(int index) const
{
    return m_modules.at(size_t(index)).config;
}

// Applies from the next datagram the module handles. Existing logins are kept, so RefuseLogin
// turns away new logins and address assignments, while a sender already logged in can still read
// and change settings.
void ModuleSimulator::setFailure(int index, ModuleFailure failure)
{
    m_modules.at(size_t(index)).config.failure = failure;
}

// Latin-1 maps each byte to one character, so binary data can be compared exactly too.
QStringList ModuleSimulator::receivedLines() const
{
    QStringList lines;
    for (const Received &r : m_received)
        lines.append(r.to + u' ' + QString::fromLatin1(r.data));
    return lines;
}

QByteArray ModuleSimulator::echoReply(const SimulatedModuleConfig &module)
{
    char mode = '-';
    if (module.dhcp == SimulatedModuleConfig::Dhcp::On)
        mode = 'I';
    else if (module.dhcp == SimulatedModuleConfig::Dhcp::Off)
        mode = 'M';
    return "A" + module.mac.toLatin1() + '/' + module.port.toLatin1() + "/000" + mode + "/0/"
        + module.owner.toLatin1() + '/' + module.device.toLatin1();
}

// With form 2 and separator ';' the reply is "Found:;name;mac;", where the separator also follows
// the last field. Any other form gives the name and the address on two lines.
QByteArray ModuleSimulator::announceReply(const SimulatedModuleConfig &module)
{
    const QByteArray name = module.name.toLatin1();
    const QByteArray mac = module.mac.toLatin1();
    if (module.form == 2) {
        const char separator = char(module.separator.toLatin1());
        return "Found:" + QByteArray(1, separator) + name + separator + mac + separator;
    }
    // The announce service's own trailing line end, which a finder does not read.
    return name + "\r\n" + mac + "\r\n";
}

// Returns null on failure and leaves the text in m_errorString. moveTo() binds through here as
// well, so a failed address change also sets that text.
std::unique_ptr<QUdpSocket> ModuleSimulator::bindSocket(const QHostAddress &address, quint16 port)
{
    auto socket = std::make_unique<QUdpSocket>();
    // Shared, so one socket per port can hear the broadcasts while each module holds its own
    // address on the same port.
    if (!socket->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        m_errorString = QStringLiteral("cannot listen on %1:%2: %3")
                            .arg(address.toString())
                            .arg(port)
                            .arg(socket->errorString());
        qCWarning(lcModuleSim) << m_errorString;
        return nullptr;
    }
    return socket;
}

// The module argument is an index for a module's own socket, or -1 or -2 for a shared one. The
// loop drains the pending datagrams, but each one can lead to slots that stop the simulator or
// move the module, so current() guards each further step.
void ModuleSimulator::readSocket(QUdpSocket *socket, int module)
{
    const quint64 generation = m_generation;
    // Still this run's, and for a module still the socket of its address.
    const auto current = [&] {
        return generation == m_generation
            && (module < 0 || m_modules[size_t(module)].socket.get() == socket);
    };
    while (current() && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            return;
        const QHostAddress from = datagram.senderAddress();
        const quint16 fromPort = quint16(datagram.senderPort());
        Received received;
        // Listeners see -1 for both shared sockets; the port kind is not passed on.
        received.module = module < 0 ? -1 : module;
        received.from = dotted(from) + u':' + QString::number(fromPort);
        received.to = dotted(datagram.destinationAddress());
        received.data = datagram.data();
        // Recorded before any filtering, so the list also holds datagrams that no module answers.
        m_received.append(received);
        emit datagramReceived(received.module, received.from, received.to, received.data);
        if (!current())
            return;

        // The shared socket also hears datagrams sent to an address that no module holds (any
        // more); a module answers only what was broadcast.
        bool isV4 = false;
        // A destination that is not known as IPv4 leaves isV4 false, passes the filter and is
        // treated as a broadcast.
        const quint32 to = datagram.destinationAddress().toIPv4Address(&isV4);
        if (module < 0 && isV4 && !m_broadcasts.contains(to))
            continue;

        if (module >= 0) {
            // After an address change, what the old socket still holds is for nobody.
            handle(module, from, fromPort, datagram.data());
            continue;
        }
        const auto kind = module == -1 ? SimulatedModuleConfig::Kind::Tibbo
                                       : SimulatedModuleConfig::Kind::SafeSoft;
        for (int i = 0; i < moduleCount() && current(); ++i) {
            if (m_modules[size_t(i)].config.kind == kind)
                handle(i, from, fromPort, datagram.data());
        }
    }
}

void ModuleSimulator::handle(
    int index, const QHostAddress &from, quint16 fromPort, const QByteArray &data)
{
    Module &module = m_modules[size_t(index)];
    // Copied now, because tibboReply() can emit settingChanged and a slot may stop the simulator,
    // after which the module reference is no longer valid.
    const ModuleFailure failure = module.config.failure;
    if (failure == ModuleFailure::Silent)
        return;
    std::optional<QByteArray> reply;
    bool discovery = false;
    if (module.config.kind == SimulatedModuleConfig::Kind::SafeSoft) {
        discovery = data == kAnnounceRequest;
        if (discovery)
            reply = announceReply(module.config);
    } else {
        discovery = data == "X";
        reply = tibboReply(index, dotted(from) + u':' + QString::number(fromPort), data);
    }
    // EchoOnly withholds the answer after the command has been carried out, so a setting changed
    // by a logged-in sender stays changed although nothing comes back.
    if (!reply || (failure == ModuleFailure::EchoOnly && !discovery))
        return;
    if (failure == ModuleFailure::Garbage)
        reply = garbage();
    // Noisy sends random bytes ahead of the real reply, whereas Garbage sends them in its place.
    if (failure == ModuleFailure::Noisy)
        send(index, garbage(), from, fromPort);
    send(index, *reply, from, fromPort);
}

// Carries out one text command and returns its answer: "A" with any value when accepted, "D" when
// refused, nullopt when the module must stay silent. A login belongs to the sender's address and
// port together, so the same computer on another port has to log in again.
std::optional<QByteArray> ModuleSimulator::tibboReply(
    int index, const QString &sender, const QByteArray &data)
{
    SimulatedModuleConfig &config = m_modules[size_t(index)].config;
    QSet<QString> &loggedIn = m_modules[size_t(index)].loggedIn;
    const bool refuses = config.failure == ModuleFailure::RefuseLogin;
    const bool logged = loggedIn.contains(sender);
    const QString text = QString::fromLatin1(data);
    const auto answer = [](bool ok) { return QByteArray(ok ? "A" : "D"); };

    if (text == u"X")
        return echoReply(config);
    if (text.startsWith(u'L')) {
        // The whole rest of the text is the password, so a bare "L" matches an empty one. A wrong
        // password also ends a login the sender already had.
        const bool ok = !refuses && text.mid(1) == config.password;
        if (ok)
            loggedIn.insert(sender);
        else
            loggedIn.remove(sender);
        return answer(ok);
    }
    if (text == u"E") {
        loggedIn.remove(sender);
        return answer(true);
    }
    const auto get = [&](const QString &value) -> QByteArray {
        if (!logged || value.isEmpty())
            return "D";
        return "A" + value.toLatin1();
    };
    if (text == u"GNM")
        return get(config.mask);
    if (text == u"GGI")
        return get(config.gateway);
    if (text == u"GDI")
        return get(config.destination);

    const auto set = [&](QString &field, const char *what) {
        const QString value = text.mid(3);
        if (!logged || !isDottedIPv4(value))
            return answer(false);
        field = value;
        emit settingChanged(index, QString::fromLatin1(what) + u'=' + value);
        return answer(true);
    };
    if (text.startsWith(u"SNM"))
        return set(config.mask, "mask");
    if (text.startsWith(u"SGI"))
        return set(config.gateway, "gateway");
    if (text.startsWith(u"SDI"))
        return set(config.destination, "destination");
    if (text.startsWith(u"SDH")) {
        const QString value = text.mid(3);
        if (!logged || (value != u"1" && value != u"0"))
            return answer(false);
        config.dhcp
            = value == u"1" ? SimulatedModuleConfig::Dhcp::On : SimulatedModuleConfig::Dhcp::Off;
        emit settingChanged(
            index, value == u"1" ? QStringLiteral("dhcp=on") : QStringLiteral("dhcp=off"));
        return answer(true);
    }
    if (text.startsWith(u'A')) {
        // The address assignment: "A<mac>/<password>/<new address>", to every module at once.
        const QStringList fields = text.mid(1).split(u'/');
        // The message reaches the other modules too, so one with a different hardware address
        // keeps quiet; a "D" from each of them would drown the real answer. No login is needed, as
        // the message carries the password itself.
        if (fields.size() != 3 || fields[0] != config.mac)
            return std::nullopt;
        if (refuses || fields[1] != config.password || !isDottedIPv4(fields[2]))
            return answer(false);
        return answer(moveTo(index, QHostAddress(fields[2]).toString()));
    }
    return std::nullopt;
}

// Binds the new address before giving up the old one, so on failure the module goes on answering
// where it was. Moving to the present address succeeds without a signal and keeps the logins; a
// real move clears them.
bool ModuleSimulator::moveTo(int index, const QString &ip)
{
    Module &module = m_modules[size_t(index)];
    if (ip == module.config.ip)
        return true;
    std::unique_ptr<QUdpSocket> socket = bindSocket(QHostAddress(ip), m_tibboPort);
    if (!socket)
        return false;
    QUdpSocket *raw = socket.get();
    connect(raw, &QUdpSocket::readyRead, this, [this, raw, index] { readSocket(raw, index); });
    // The old socket may be the one being read right now.
    module.socket.release()->deleteLater();
    // From here send() uses the new socket, so the "A" for the assignment already comes from the
    // new address.
    module.socket = std::move(socket);
    module.config.ip = ip;
    module.loggedIn.clear();
    emit settingChanged(index, QStringLiteral("ip=") + ip);
    return true;
}

void ModuleSimulator::send(int index, const QByteArray &data, const QHostAddress &to, quint16 port)
{
    if (index >= moduleCount()) // stopped by a slot meanwhile
        return;
    QUdpSocket *socket = m_modules[size_t(index)].socket.get();
    // A failed or short write is logged and neither counted nor signalled, so m_sentCount covers
    // just the datagrams handed over whole.
    if (socket->writeDatagram(data, to, port) != data.size()) {
        qCWarning(lcModuleSim) << "module" << index << "cannot answer" << dotted(to) << port << ":"
                               << socket->errorString();
        return;
    }
    ++m_sentCount;
    emit datagramSent(index, dotted(to) + u':' + QString::number(port), data);
}

QByteArray ModuleSimulator::garbage()
{
    // bounded() excludes its upper limit, hence the + 1 that makes kGarbageMax a possible length.
    const int length = m_random.bounded(kGarbageMin, kGarbageMax + 1);
    QByteArray bytes(length, '\0');
    for (char &byte : bytes)
        byte = char(m_random.bounded(256));
    // The first byte is drawn again while it could pass for the start of an "A" or "D" answer, so
    // a client cannot take the noise for a valid reply.
    while (bytes[0] == 'A' || bytes[0] == 'a' || bytes[0] == 'D')
        bytes[0] = char(m_random.bounded(256));
    return bytes;
}
