#pragma once

#include "SimulatedModuleConfig.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QUdpSocket;

// Any number of Tibbo and SafeSoft Ethernet modules on this computer's loopback network, for
// the finder's tests, benchmark and demonstrations. Each module listens on its own address
// (127.0.0.10, 127.0.0.11, ...: Linux answers for the whole of 127.0.0.0/8), so the finder sees
// one sender per module, exactly as on a real network; one more socket per port, bound to
// every address, hears the broadcasts (127.255.255.255 on loopback).
//
// A Tibbo module answers on the Tibbo port:
//   "X" (echo)                 "A<mac>/<port>/000<I|M|->/0/<owner>/<device>"
//   "L<password>"              "A" and the sender is logged in, or "D"
//   "GNM", "GGI", "GDI"        "A<mask>", "A<gateway>", "A<destination>"; "D" when not logged
//                              in or the value is unknown
//   "SNM", "SGI", "SDI" + address, "SDH1"/"SDH0"
//                              "A" and the setting changes at once, or "D" (not logged in, or
//                              not an address)
//   "E"                        "A"; the sender is logged out
//   "A<mac>/<password>/<ip>"   for the module with that mac: "A" from the new address, once it
//                              listens there; "D" for a wrong password or an address this
//                              computer cannot take
// Logins are kept per sender address and port. Setting DHCP on changes no address: there is no
// DHCP server here.
//
// A SafeSoft module answers "Discovery: Who is out there?" on the SafeSoft port with its name
// and hardware address in its configured form.
//
// Everything else is ignored. The failure mode of each module can be changed while it runs.
class ModuleSimulator : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kTibboPort = 65535;
    static constexpr quint16 kSafeSoftPort = 30303;
    static constexpr quint32 kDefaultSeed = 20241214;
    static constexpr int kGarbageMin = 3;
    static constexpr int kGarbageMax = 12;

    // A datagram that reached the simulator, in arrival order.
    struct Received {
        int module = -1; // -1: heard by the broadcast socket, given to every module of its kind
        QString from; // "address:port"
        QString to; // the destination address the datagram carried
        QByteArray data;
    };

    ModuleSimulator(quint16 tibboPort = kTibboPort, quint16 safeSoftPort = kSafeSoftPort,
        QObject *parent = nullptr);
    ~ModuleSimulator() override;

    // Binds every socket; false (nothing listening) with errorString() when one cannot be.
    bool start(const QList<SimulatedModuleConfig> &modules);
    void stop();
    QString errorString() const { return m_errorString; }

    void setSeed(quint32 seed) { m_random.seed(seed); }

    int moduleCount() const { return static_cast<int>(m_modules.size()); }
    // The module as it is now, with every change the finder made.
    const SimulatedModuleConfig &module(int index) const;
    void setFailure(int index, ModuleFailure failure);

    const QList<Received> &received() const { return m_received; }
    // Received datagrams as "<to> <text>" lines, for comparing whole exchanges.
    QStringList receivedLines() const;
    void clearReceived() { m_received.clear(); }
    int sentCount() const { return m_sentCount; }

    // The echo and announce replies of a module, as it would send them now.
    static QByteArray echoReply(const SimulatedModuleConfig &module);
    static QByteArray announceReply(const SimulatedModuleConfig &module);

signals:
    void datagramReceived(
        int module, const QString &from, const QString &to, const QByteArray &data);
    void datagramSent(int module, const QString &to, const QByteArray &data);
    void settingChanged(int module, const QString &what);

private:
    struct Module {
        SimulatedModuleConfig config;
        std::unique_ptr<QUdpSocket> socket;
        QSet<QString> loggedIn; // "address:port"
    };

    std::unique_ptr<QUdpSocket> bindSocket(const QHostAddress &address, quint16 port);
    void readSocket(QUdpSocket *socket, int module);
    void handle(int module, const QHostAddress &from, quint16 fromPort, const QByteArray &data);
    std::optional<QByteArray> tibboReply(int module, const QString &sender, const QByteArray &data);
    bool moveTo(int module, const QString &ip);
    void send(int module, const QByteArray &data, const QHostAddress &to, quint16 port);
    QByteArray garbage();

    quint16 m_tibboPort;
    quint16 m_safeSoftPort;
    std::vector<Module> m_modules;
    std::unique_ptr<QUdpSocket> m_tibboBroadcast;
    std::unique_ptr<QUdpSocket> m_safeSoftBroadcast;
    QSet<quint32> m_broadcasts;
    QList<Received> m_received;
    int m_sentCount = 0;
    quint64 m_generation = 0; // counts stop(), so a read in progress can tell
    QRandomGenerator m_random { kDefaultSeed };
    QString m_errorString;
};
