#pragma once

// A pseudo-terminal pair for serial tests: the console opens the slave by its path, the
// test plays the terminal on the master side.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        int slave = -1;
        char name[256] = {};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios raw {};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // Keep the slave open until the console has opened it, so the master does not
        // see a hang-up in between.
        m_slave = slave;
        m_path = QString::fromLocal8Bit(name);
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        closeMaster();
        if (m_slave >= 0)
            ::close(m_slave);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_path; }
    // For a test that plays the terminal with a notifier on the master side.
    int masterFd() const { return m_master; }

    void write(const QByteArray &bytes) { [[maybe_unused]] auto n = ::write(m_master, bytes.constData(), bytes.size()); }
    // Whatever the console wrote so far.
    QByteArray readAvailable()
    {
        QByteArray all;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_master, buffer, sizeof buffer)) > 0)
            all.append(buffer, n);
        return all;
    }
    // What the console wrote until it ends with `end`, or what came within the wait, complete
    // or not: the caller compares it.
    QByteArray readUntil(const QByteArray &end, int waitMs)
    {
        QByteArray all;
        static_cast<void>(QTest::qWaitFor([&] {
            all.append(readAvailable());
            return all.endsWith(end);
        }, waitMs));
        return all;
    }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }
    void releaseSlave()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        m_slave = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
