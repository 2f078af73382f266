// The finder's path for what the modules send: echo and announce replies from a few senders
// become rows through the discovery's ReplyIntake, and the address checks flag them. Whatever
// the replies hold, every reply is either listed or counted once (repeated, malformed, over the
// limits), a table never holds one module twice, no sender lists more than its limit, the checks
// give one result per row, a flag always comes with its reason, two rows are flagged for one
// address only when they carry different hardware addresses, and nobody is outside the network
// unless the sender lies outside it. The hardware address reads the same when read again.
//
// Input: the network's prefix length (first byte, modulo 33; its top two bits give the limit
// of modules per sender, 1 to 4), then records of a selector byte (bit 0: SafeSoft rather than
// Tibbo; bits 1-2: which sender), a length byte and that many bytes of reply.

#include "AddressChecks.h"
#include "FuzzSupport.h"
#include "ModuleReplies.h"
#include "ModuleTables.h"
#include "ReplyIntake.h"
#include "Win1252.h"

#include <QHash>
#include <QSet>

#include <tuple>

namespace
{

// Two in the network, one outside it, and one sender that is no address at all.
const char *const kSenders[] = { "10.0.0.1", "10.0.0.2", "10.0.1.1", "" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (quietQtMessages(), true);
    (void)quiet;
    if (size == 0)
        return 0;
    const int prefix = data[0] % 33;
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    const LocalInterface network { QStringLiteral("eth0"), QStringLiteral("eth0"),
        QHostAddress(QStringLiteral("10.0.0.5")), QHostAddress(mask) };

    ReplyIntake::Limits limits;
    limits.perSender = 1 + (data[0] >> 6);
    ReplyIntake echo(limits);
    ReplyIntake announce(limits);
    ColetoresTable coletores;
    ModulosTable modulos;
    int echoReplies = 0;
    int announceReplies = 0;
    for (size_t at = 1; at + 2 <= size;) {
        const uint8_t selector = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const QByteArray reply(reinterpret_cast<const char *>(data + at + 2), qsizetype(length));
        at += 2 + length;
        const QString sender = QString::fromLatin1(kSenders[(selector >> 1) & 3]);
        const QString text = Win1252::decode(reply);
        if (selector & 1) {
            ++announceReplies;
            if (std::optional<Modulo> row = announce.announceReply(sender, text))
                modulos.append(std::vector { *row });
        } else {
            ++echoReplies;
            if (std::optional<Coletor> row = echo.echoReply(sender, text)) {
                if (!leRespostaEco(sender, text))
                    fuzzFail(QStringLiteral("a row from a reply that is none: %1").arg(text));
                coletores.append(std::vector { *row });
            }
        }
    }

    for (const auto &[intake, replies, rows] :
        { std::tuple { &echo, echoReplies, coletores.size() },
            std::tuple { &announce, announceReplies, modulos.size() } }) {
        const ReplyIntake::Counts &counts = intake->counts();
        if (intake->listed() != rows
            || rows + counts.repeated + counts.malformed + counts.overLimit != replies)
            fuzzFail(QStringLiteral("%1 replies: %2 rows, %3 repeated, %4 malformed, %5 over")
                         .arg(replies)
                         .arg(rows)
                         .arg(counts.repeated)
                         .arg(counts.malformed)
                         .arg(counts.overLimit));
    }
    const auto onceEach = [&](const auto &rows, auto macOf) {
        QSet<QString> modules;
        QHash<QString, int> perSender;
        for (const auto &row : rows) {
            const QString module = row.ip + u'/' + AddressChecks::hardwareIdentity(macOf(row));
            if (modules.contains(module))
                fuzzFail(QStringLiteral("%1 listed twice").arg(module));
            modules.insert(module);
            if (++perSender[row.ip] > limits.perSender)
                fuzzFail(QStringLiteral("%1 lists more than %2").arg(row.ip).arg(limits.perSender));
        }
    };
    onceEach(coletores.rows(), [](const Coletor &row) { return row.MACaddress; });
    onceEach(modulos.rows(), [](const Modulo &row) { return row.mac; });

    std::vector<ReportedAddress> reported;
    for (const Coletor &row : coletores.rows())
        reported.push_back({ row.ip, row.MACaddress });
    for (const Modulo &row : modulos.rows())
        reported.push_back({ row.ip, row.mac });
    const std::vector<AddressCheck> checks = AddressChecks::check(reported, network);
    if (checks.size() != reported.size())
        fuzzFail(QStringLiteral("%1 results for %2 rows").arg(checks.size()).arg(reported.size()));

    QHash<QString, QSet<QString>> identities; // per address, the hardware addresses known there
    for (const ReportedAddress &row : reported) {
        const QString identity = AddressChecks::hardwareIdentity(row.mac);
        if (AddressChecks::hardwareIdentity(identity) != identity)
            fuzzFail(QStringLiteral("%1 reads as %2, then as %3")
                         .arg(row.mac, identity, AddressChecks::hardwareIdentity(identity)));
        if (!identity.isEmpty())
            identities[row.ip].insert(identity);
    }
    for (size_t i = 0; i < checks.size(); ++i) {
        const AddressCheck &check = checks[i];
        const ReportedAddress &row = reported[i];
        if (check.toolTip.isEmpty() != (!check.duplicate && !check.outside))
            fuzzFail(
                QStringLiteral("row %1: flags and reason disagree: %2").arg(i).arg(check.toolTip));
        if (check.duplicate != (identities.value(row.ip).size() >= 2))
            fuzzFail(QStringLiteral("row %1 at %2 (%3): duplicate %4")
                         .arg(i)
                         .arg(row.ip, row.mac)
                         .arg(check.duplicate));
        if (check.outside != (!row.ip.isEmpty() && !network.contains(row.ip)))
            fuzzFail(
                QStringLiteral("row %1 at %2: outside %3").arg(i).arg(row.ip).arg(check.outside));
    }

    // The grids read every role of every cell.
    const auto split = checks.begin() + coletores.size();
    modulos.setChecks({ split, checks.end() });
    coletores.setChecks({ checks.begin(), split });
    for (const QAbstractTableModel *table : { static_cast<QAbstractTableModel *>(&coletores),
             static_cast<QAbstractTableModel *>(&modulos) }) {
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c = 0; c < table->columnCount(); ++c) {
                for (const int role :
                    { int(Qt::DisplayRole), int(Qt::ToolTipRole), AddressChecks::kRole })
                    (void)table->index(r, c).data(role);
            }
        }
    }
    return 0;
}
