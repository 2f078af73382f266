#pragma once

#include <QProcess>
#include <QString>

// The flood program (zpt-module-flood, main.cpp beside this file) as a test or the benchmark
// starts it: in the caller's network namespace (PrivateNetwork), on ports of the caller's choice,
// and ended with this object or when the caller's process goes.
class ModuleFlood
{
public:
    // What the program plays; see main.cpp for what each module answers.
    struct Plan {
        int tibbo = 0;
        int safeSoft = 0;
        int rate = 0; // replies per second; 0: every reply at once
        int repeat = 1; // every reply sent this many times
        int malformed = 0; // per kind, replies that name no module
        int oversized = 0; // per kind, 4,000-byte datagrams that begin like a reply
        bool chatty = false; // the first module of each kind never stops
    };

    static constexpr char kFirstAddress[] = "127.0.1.1";

    ModuleFlood(quint16 tibboPort, quint16 safeSoftPort);
    ~ModuleFlood();
    ModuleFlood(const ModuleFlood &) = delete;
    ModuleFlood &operator=(const ModuleFlood &) = delete;

    // Starts the program and waits, at most `timeoutMs`, until it listens; false with
    // errorString() otherwise.
    bool start(const Plan &plan, int timeoutMs = 5000);
    void stop();
    QString errorString() const { return m_errorString; }

    // The address of Tibbo module n (from 1); SafeSoft module n is at tibboAddress(tibbo + n).
    static QString tibboAddress(int n);
    static QString safeSoftAddress(const Plan &plan, int n) { return tibboAddress(plan.tibbo + n); }

private:
    quint16 m_tibboPort;
    quint16 m_safeSoftPort;
    QProcess m_process;
    QString m_errorString;
};
