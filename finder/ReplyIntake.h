#pragma once

#include "ModuleTables.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// What the replies to one discovery broadcast become: a row for each module heard for the first
// time, and a count of everything else. Pure text in, rows out, so it is tested without sockets.
//
// A module is its sender and its hardware address (AddressChecks::hardwareIdentity): the same
// module answering again, as a module that keeps talking does, counts once; two modules at one
// address with different hardware addresses are two rows, so the address conflict still shows.
// A reply that names no module (the decoder gives nothing, or a SafeSoft reply with neither a
// name nor a hardware address) is malformed. Beyond the limits (rows per sender, rows in all)
// nothing more is listed, whatever a peer forges: no real network comes near them.
//
// One intake per broadcast: the Tibbo echo and the SafeSoft announce are counted apart.
class ReplyIntake
{
public:
    struct Limits {
        // Modules copied from one set-up share an address until someone changes it; more than
        // this many at one address is a peer inventing hardware addresses.
        int perSender = 16;
        // Above the 10,000 modules the finder is measured with, far below what would slow the
        // address checks or the queries beyond use.
        int modules = 20000;
    };

    struct Counts {
        int repeated = 0; // a module already listed in this discovery
        int malformed = 0;
        int overLimit = 0;

        friend bool operator==(const Counts &, const Counts &) = default;
    };

    ReplyIntake() = default;
    explicit ReplyIntake(Limits limits)
        : m_limits(limits)
    {
    }

    // A Tibbo echo reply: its row when it names a module not listed yet.
    std::optional<Coletor> echoReply(const QString &sender, const QString &text);
    // A SafeSoft announce reply, likewise.
    std::optional<Modulo> announceReply(const QString &sender, const QString &text);

    // Modules listed since the last clear.
    int listed() const { return static_cast<int>(m_seen.size()); }
    const Counts &counts() const { return m_counts; }
    void clear();

private:
    bool admit(const QString &sender, const QString &mac);

    Limits m_limits;
    QSet<QString> m_seen; // sender, "/", hardware identity
    QHash<QString, int> m_perSender;
    Counts m_counts;
};
