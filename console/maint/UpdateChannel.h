#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The line a firmware update talks over: the auxiliary serial port or the outgoing TCP
// connection to the terminal. While the update runs it alone reads what the terminal sends.
class UpdateChannel : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // False when the bytes could not be handed to the line.
    virtual bool write(const QByteArray &bytes) = 0;
    virtual QString errorString() const = 0;

signals:
    void received(const QByteArray &bytes);
    // The line went away under the update.
    void lost(const QString &reason);
};
