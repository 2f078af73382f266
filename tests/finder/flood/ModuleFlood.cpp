#include "ModuleFlood.h"

#include <QDeadlineTimer>
#include <QHostAddress>

ModuleFlood::ModuleFlood(quint16 tibboPort, quint16 safeSoftPort)
    : m_tibboPort(tibboPort)
    , m_safeSoftPort(safeSoftPort)
{
}

ModuleFlood::~ModuleFlood()
{
    stop();
}

bool ModuleFlood::start(const Plan &plan, int timeoutMs)
{
    stop();
    QStringList arguments { QStringLiteral("--tibbo-port"), QString::number(m_tibboPort),
        QStringLiteral("--safesoft-port"), QString::number(m_safeSoftPort),
        QStringLiteral("--first-ip"), QString::fromLatin1(kFirstAddress) };
    const auto option = [&](const char *name, int value) {
        arguments << QString::fromLatin1(name) << QString::number(value);
    };
    option("--tibbo", plan.tibbo);
    option("--safesoft", plan.safeSoft);
    option("--rate", plan.rate);
    option("--repeat", plan.repeat);
    option("--malformed", plan.malformed);
    option("--oversized", plan.oversized);
    if (plan.chatty)
        arguments << QStringLiteral("--chatty");

    // Its standard input stays open while it should run: closed, or gone with this process,
    // it ends the program.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(ZPT_MODULE_FLOOD_PROGRAM), arguments);
    const QDeadlineTimer deadline(timeoutMs);
    if (!m_process.waitForStarted(int(deadline.remainingTime()))) {
        m_errorString = m_process.errorString();
        return false;
    }
    QByteArray output;
    while (!output.contains("ready\n")) {
        if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime()))) {
            m_errorString = QStringLiteral("no \"ready\" within %1 ms: %2")
                                .arg(timeoutMs)
                                .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
            stop();
            return false;
        }
        output += m_process.readAllStandardOutput();
    }
    return true;
}

void ModuleFlood::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(2000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString ModuleFlood::tibboAddress(int n)
{
    return QHostAddress(
        QHostAddress(QString::fromLatin1(kFirstAddress)).toIPv4Address() + quint32(n - 1))
        .toString();
}
