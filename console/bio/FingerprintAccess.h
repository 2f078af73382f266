#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What the fingerprint verification needs of the online access control: the channel's
// pending access (the badge held there and the direction of its last fingerprint notice),
// the access list's row of a badge and its current row, and the history. The composition
// root hands it over.
class FingerprintAccess {
public:
    struct ListedBadge {
        QString estado;
        QString linha1;
        QString linha2;
    };

    virtual ~FingerprintAccess() = default;

    virtual QString pendingBadge(int channel) = 0;
    // The badge cut to 16 characters; empty for none.
    virtual void setPendingBadge(int channel, const QString &badge) = 0;
    virtual QString pendingDirection(int channel) = 0;
    virtual void setPendingDirection(int channel, const QString &direction) = 0;

    // The access list's row of a badge (already 16 digits); nothing when it has none.
    virtual std::optional<ListedBadge> listed(const QString &badge) = 0;
    // The badge of the access list's current row; empty when the list has no row.
    virtual QString currentBadge() = 0;

    virtual void GravaHistorico(const QString &badge, const QString &outcome, const QDateTime &at,
        int terminal, const QString &direction, const QString &terminalKind)
        = 0;
};
