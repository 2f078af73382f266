// The bytes terminals send, cut by the real reassembly and handled by the real dispatcher of a
// whole console: messages that open transfers, fingerprint data, acknowledgements, end marks,
// terminals that leave, channels reset and silent channels, in any order and on several channels.
//
// Input: the first byte chooses the transport (bit 0: TCP, else serial); then steps of one
// operation byte and, for a chunk, a length byte and that many bytes. Operation: bit 7 set,
// the TCP connection at the channel leaves (the channels after it move down); bit 6 set, the
// channel (op & 3) is reset, or with bit 5 also set, every channel stays silent past the bound;
// otherwise a chunk arrives on channel (op & 3) (serial channels are 1 and 2).
//
// Properties: no sanitizer finding; every record handed on has the length its transfer
// takes; fingerprint data is never more than the byte image holds.

#include "Clock.h"
#include "FuzzSupport.h"
#include "link/LinkReceiver.h"
#include "Packets.h"
#include "access/UnhandledTraffic.h"
#include "shell/Console.h"
#include "QuietOperator.h"

#include <QCoreApplication>

#include <cstdint>
#include <memory>

namespace
{

// The link's receiver: messages go to the dispatcher; where the tables' receivers would take
// the records, checks what arrives.
class CheckedUnits final : public LinkReceiver
{
public:
    bool tcp = true;
    Dispatcher *dispatcher = nullptr;

    void ProcessaMensagem(const QString &message, int channel) override
    {
        dispatcher->ProcessaMensagem(message, channel);
    }
    void RecebeColeta(int, const QByteArray &unit) override { check("collection", unit, 32, false); }
    void RecebeLista(int, const QByteArray &unit) override { check("list", unit, 38, true); }
    void RecebeSinaleiros(int, const QByteArray &unit) override { check("bells", unit, 8, false); }
    void RecebeHorarios(int, const QByteArray &unit) override { check("time tables", unit, 336, true); }
    void RecebeListaSAT(int, const QByteArray &unit) override { check("SAT", unit, 16, true); }
    void VerificaDigital(int, int, const QByteArray &image, quint16 byteCount) override
    {
        if (byteCount > image.size() || image.size() != kFingerprintImageSize)
            fuzzFail(QStringLiteral("fingerprint data of %1 bytes in an image of %2").arg(byteCount).arg(image.size()));
    }
    void GravaDigitalTerminal(int, const QString &, const QString &) override {}
    void collectionEnded(int) override {}

private:
    void check(const char *kind, const QByteArray &unit, int length, bool serialAtLeast) const
    {
        const bool fits = tcp || !serialAtLeast ? unit.size() == length : unit.size() >= length;
        if (!fits)
            fuzzFail(QStringLiteral("%1 record of %2 bytes on %3").arg(QLatin1String(kind)).arg(unit.size()).arg(tcp ? "TCP" : "serial"));
    }
};

struct World
{
    QTemporaryDir folder;
    QuietOperator op;
    ManualClock clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    Console console { folder.path(), op, clock };
    CheckedUnits units;
    UnhandledTraffic routes;
    std::unique_ptr<Dispatcher> dispatcher;

    World()
    {
        if (!console.start())
            fuzzFail(QStringLiteral("the console did not start"));
        Table &list = console.tables().lista();
        for (const char *badge : { "0000000000012345", "0000000000054321" }) {
            list.insert();
            list.setValue(QStringLiteral("Cracha"), QLatin1String(badge));
            list.setValue(QStringLiteral("Nome"), QStringLiteral("FULANO"));
            if (badge[15] == '1')
                list.setValue(QStringLiteral("ExigeDigital"), QStringLiteral("SIM"));
            list.post();
        }
        dispatcher = std::make_unique<Dispatcher>(Dispatcher::Parts { console.settings(), console.link(),
            console.accessList(), console.tables().horarios(), console.ticketText(), console.directCommands(),
            op, console.trafficLog(), clock, routes });
        units.dispatcher = dispatcher.get();
        console.link().setReceiver(units);
    }
};

World &world()
{
    static int argc = 1;
    static char name[] = "fuzz_reassembly";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static World w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quietQtMessages();
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    World &w = world();
    const bool tcp = data[0] & 1;
    w.units.tcp = tcp;
    w.console.settings().setIndex(Key::cbInterface, tcp ? 1 : 0);
    Reassembler &reassembly = w.console.link().reassembly();
    const auto transport = tcp ? Reassembler::Transport::Tcp : Reassembler::Transport::Serial;
    // Every input starts from a console that has heard nothing yet.
    for (int channel = 0; channel < 4; ++channel)
        reassembly.forgetTerminal(transport, channel);
    for (int channel = 0; channel < 4; ++channel)
        w.dispatcher->access().pending(channel) = PendingAccess();
    w.console.tables().historico().emptyTable();

    std::size_t at = 1;
    while (at < size) {
        const std::uint8_t op = data[at++];
        const int channel = op & 3;
        if (op & 0x80) {
            if (tcp)
                reassembly.channelRemoved(channel);
            continue;
        }
        if (op & 0x40) {
            if (op & 0x20)
                w.clock.advanceMs(Reassembler::kWatchdogMs);
            else
                reassembly.LimpaRecord(transport, channel);
            continue;
        }
        if (at >= size)
            break;
        const std::size_t announced = data[at++];
        const std::size_t length = std::min(announced, size - at);
        const QByteArray chunk(reinterpret_cast<const char *>(data + at), static_cast<qsizetype>(length));
        at += length;
        if (tcp)
            reassembly.tcpReceived(channel, chunk);
        else
            reassembly.serialReceived(channel == 2 ? 2 : 1, chunk);
    }
    return 0;
}
