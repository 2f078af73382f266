#pragma once

#include <QProcess>
#include <QString>

// The console without windows (tests/maint/collection_console.cpp) as a process of its own,
// listening for terminals on a loopback port, for the tests that kill it with SIGKILL and look
// at what it left on the disk. It is killed at the end of the test whatever happens.
class ListeningConsole {
public:
    static constexpr int kWaitMs = 5000;

    ListeningConsole(const QString &program, const QString &dataFolder, quint16 port)
    {
        m_process.start(program, { dataFolder, QString::number(port) });
    }
    ~ListeningConsole()
    {
        m_process.kill();
        m_process.waitForFinished(kWaitMs);
    }
    ListeningConsole(const ListeningConsole &) = delete;
    ListeningConsole &operator=(const ListeningConsole &) = delete;

    // True once it said that terminals may connect, within the wait.
    bool listening()
    {
        return m_process.waitForStarted(kWaitMs)
            && (m_process.canReadLine() || m_process.waitForReadyRead(kWaitMs))
            && m_process.readLine().trimmed() == "listening";
    }
    // SIGKILL: nothing of the console's own runs any more. True when it ended that way.
    bool killed()
    {
        m_process.kill();
        return m_process.waitForFinished(kWaitMs) && m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};
