#pragma once

#include "link/TcpConnection.h"

class QSocketNotifier;

// A terminal connection driven straight on its POSIX socket descriptor: the kernel's buffers
// are the only ones in the way, so a request costs one read and its answer one write.
// Reading stays armed for the connection's whole life; writing is watched only while the
// kernel has refused part of an answer, which is then kept here, in order, until it is taken.
class PosixTcpConnection final : public TcpConnection {
    Q_OBJECT

public:
    explicit PosixTcpConnection(qintptr descriptor, QObject *parent = nullptr);
    ~PosixTcpConnection() override;

    bool isOpen() const override { return m_descriptor >= 0 && !m_closing; }
    qsizetype pendingBytes() const override { return m_output.size() - m_outputStart; }
    bool send(const QByteArray &bytes) override;
    void closeWhenSent() override;

private:
    void readAvailable();
    void writePending();
    void overflow(qsizetype unsent);
    void end(int error);

    int m_descriptor;
    bool m_closing = false;
    bool m_ended = false;
    QSocketNotifier *m_readNotifier;
    QSocketNotifier *m_writeNotifier;
    QByteArray m_output;
    qsizetype m_outputStart = 0;
};
