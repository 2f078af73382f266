/*
 * Keeps the two directions apart: feed() queues bytes for readAll(), while write() collects its
 * bytes in a public buffer. Only write() checks the open state, so bytes fed while closed still
 * queue.
 */
#pragma once

#include "link/SerialPort.h"

// A serial port in memory: the test feeds it bytes, reads what was written, and makes an
// open or a write fail on request.
class MemorySerialPort final : public SerialPort {
public:
    using SerialPort::SerialPort;

    QByteArray written;
    bool failOpen = false;
    bool failWrite = false;
    int opens = 0;

    void feed(const QByteArray &bytes)
    {
        m_pending.append(bytes);
        // Emitted after the append, so a directly connected slot already finds the bytes in
        // readAll().
        emit readyRead();
    }
    void dropLine()
    {
        // Cleared first, so slots see a closed port.
        m_open = false;
        emit lost(QStringLiteral("line dropped"));
    }

    QString portName() const override { return m_name; }
    void setPortName(const QString &name) override { m_name = name; }
    qint32 baudRate() const override { return m_baudRate; }
    void setBaudRate(qint32 rate) override { m_baudRate = rate; }
    bool open() override
    {
        // Counts failed attempts too: one refused open, then one success, gives 2.
        ++opens;
        m_open = !failOpen;
        return m_open;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override
    {
        if (!m_open || failWrite)
            return false;
        written.append(bytes);
        return true;
    }
    // Empties the queue, so a second call without another feed() returns nothing.
    QByteArray readAll() override { return std::exchange(m_pending, {}); }
    QString errorString() const override
    {
        return failOpen ? QStringLiteral("Access denied: %1").arg(m_name) : QString();
    }

private:
    QString m_name;
    qint32 m_baudRate = 0;
    bool m_open = false;
    QByteArray m_pending;
};
