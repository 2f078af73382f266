#include "maint/SerialUpdateChannel.h"

#include "link/SerialPort.h"

SerialUpdateChannel::SerialUpdateChannel(SerialPort &port, QObject *parent)
    : UpdateChannel(parent)
    , m_port(port)
{
    connect(&m_port, &SerialPort::readyRead, this, [this] {
        // Bytes that arrive while the handler runs raise no second readyRead: take them too.
        // What they cause may close the port.
        while (m_port.isOpen()) {
            const QByteArray bytes = m_port.readAll();
            if (bytes.isEmpty())
                return;
            emit received(bytes);
        }
    });
    connect(&m_port, &SerialPort::lost, this, &UpdateChannel::lost);
}

bool SerialUpdateChannel::write(const QByteArray &bytes)
{
    return m_port.write(bytes);
}

QString SerialUpdateChannel::errorString() const
{
    return m_port.errorString();
}
