#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One serial line to a terminal, as the link needs it: always 8 data bits, no parity, one
// stop bit, no flow control, DTR and RTS held off. Real ports and pseudo-terminals are one
// implementation; tests use an in-memory port.
class SerialPort : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString portName() const = 0;
    virtual void setPortName(const QString &name) = 0;
    virtual qint32 baudRate() const = 0;
    virtual void setBaudRate(qint32 rate) = 0;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // False when the port is not open or the bytes could not be handed to it.
    virtual bool write(const QByteArray &bytes) = 0;
    virtual QByteArray readAll() = 0;
    virtual QString errorString() const = 0;

signals:
    void readyRead();
    // The port went away under us (cable pulled, peer closed); it is closed now.
    void lost(const QString &reason);
};
