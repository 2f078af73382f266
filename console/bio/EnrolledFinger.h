#pragma once

#include <QByteArray>
#include <QString>

// One finger kept by a terminal's fingerprint module: the module's ID for it, the badge it
// belongs to (16 digits, left-filled with "0") and its template.
struct EnrolledFinger {
    static constexpr int kTemplateSize = 384;
    static constexpr int kBadgeSize = 16;

    quint32 id = 0;
    QString badge;
    QByteArray templateBytes;

    friend bool operator==(const EnrolledFinger &, const EnrolledFinger &) = default;
};
