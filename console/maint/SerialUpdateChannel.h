#pragma once

#include "maint/UpdateChannel.h"

class SerialPort;

// The update over the auxiliary serial port; the port is opened and closed by its owner.
class SerialUpdateChannel final : public UpdateChannel
{
    Q_OBJECT

public:
    explicit SerialUpdateChannel(SerialPort &port, QObject *parent = nullptr);

    bool write(const QByteArray &bytes) override;
    QString errorString() const override;

private:
    SerialPort &m_port;
};
