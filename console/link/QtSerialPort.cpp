#include "link/QtSerialPort.h"

#include "link/MebibyteText.h"
#include "link/UnsentBound.h"

#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcLink)

QtSerialPort::QtSerialPort(QObject *parent) : SerialPort(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::readyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::handleError);
}

void QtSerialPort::setBaudRate(qint32 rate)
{
    m_baudRate = rate;
    if (m_port.isOpen())
        m_port.setBaudRate(rate);
}

namespace {

// Why a port did not open, in the operator's words where Qt's are English.
QString openFailure(QSerialPort::SerialPortError error, const QString &qtText)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("a porta não existe neste computador");
    case QSerialPort::PermissionError:
        return QStringLiteral("acesso negado: a porta está em uso por outro programa, ou o usuário "
                              "não tem permissão para usá-la (no Linux, o grupo dialout)");
    case QSerialPort::OpenError:
        return QStringLiteral("a porta já está aberta");
    default:
        return qtText;
    }
}

} // namespace

bool QtSerialPort::open()
{
    m_error.clear();
    m_port.setBaudRate(m_baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = openFailure(m_port.error(), m_port.errorString());
        return false;
    }
    // A pseudo-terminal refuses the modem lines ("Inappropriate ioctl"); the data still
    // flows, so a refusal here is not an error.
    if (!m_port.setDataTerminalReady(false) || !m_port.setRequestToSend(false)) {
        qCDebug(lcLink) << "modem lines not set on" << m_port.portName() << m_port.errorString();
        m_port.clearError();
    }
    return true;
}

void QtSerialPort::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool QtSerialPort::write(const QByteArray &bytes)
{
    if (!m_port.isOpen()) {
        m_error = QStringLiteral("port not open");
        return false;
    }
    const qint64 unsent = m_port.bytesToWrite() + bytes.size();
    if (unsent > kMaxUnsentBytes) {
        // The line takes nothing (a stalled pseudo-terminal, a peer that stopped reading):
        // the port is given up rather than every answer kept for it.
        m_error = QStringLiteral("o terminal deixou mais de %1 sem ler (%2 bytes)")
                      .arg(mebibyteText(kMaxUnsentBytes))
                      .arg(unsent);
        loseQueued();
        return false;
    }
    if (m_port.write(bytes) != bytes.size()) {
        m_error = m_port.errorString();
        return false;
    }
    return true;
}

void QtSerialPort::handleError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::PermissionError:
        break;
    default:
        return;
    }
    if (!m_port.isOpen())
        return;
    // Once the other side is gone the port reports this error on every poll: close it
    // (queued, never from inside the port's own notification) so nothing spins.
    m_error = m_port.errorString();
    loseQueued();
}

void QtSerialPort::loseQueued()
{
    QTimer::singleShot(0, this, [this] {
        if (!m_port.isOpen())
            return;
        m_port.close();
        emit lost(m_error);
    });
}
