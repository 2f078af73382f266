#pragma once

#include "link/SerialPort.h"

#include <QSerialPort>

// A real serial port (or a pseudo-terminal opened by its path).
class QtSerialPort final : public SerialPort {
    Q_OBJECT

public:
    explicit QtSerialPort(QObject *parent = nullptr);

    QString portName() const override { return m_port.portName(); }
    void setPortName(const QString &name) override { m_port.setPortName(name); }
    qint32 baudRate() const override { return m_baudRate; }
    void setBaudRate(qint32 rate) override;

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_port.isOpen(); }
    bool write(const QByteArray &bytes) override;
    QByteArray readAll() override { return m_port.readAll(); }
    QString errorString() const override { return m_error; }

private:
    void handleError(QSerialPort::SerialPortError error);
    // Closes the port from the event loop, never from inside a call that is using it, and says
    // why (m_error) through lost().
    void loseQueued();

    QSerialPort m_port;
    // Kept outside m_port so that a rate set while the port is closed is there for open() to
    // apply.
    qint32 m_baudRate = 9600;
    QString m_error;
};
