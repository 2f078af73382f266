#pragma once

#include <QDateTime>
#include <QString>

// What links the messages of one access exchange at a terminal: the badge the console last
// accepted or held there, when, on which reader, and the direction of the last fingerprint
// notice. One per channel number, kept for the whole run.
struct PendingAccess {
    QString badge; // empty: none
    QDateTime requestTime; // null: none
    int readerCode = -1; // -1: none
    QString direction;

    void store(const QString &newBadge, const QDateTime &at, int reader)
    {
        badge = newBadge.left(16);
        requestTime = at;
        readerCode = reader;
    }
};
