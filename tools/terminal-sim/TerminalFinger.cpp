/*
 * Keeps the terminal's fingerprint template supplied with fresh captures of one finger, and
 * announces a fingerprint when the console's enrolment request arrives. A sent block triggers the
 * next capture, ready for the following request.
 */
#include "TerminalFinger.h"

#include "SimulatedFinger.h"

TerminalFinger::TerminalFinger(SimulatedTerminal &terminal)
    : QObject(&terminal), m_terminal(terminal)
{
    connect(&m_terminal, &SimulatedTerminal::replyReceived, this,
        [this](int code, const QStringList &, const QByteArray &) { onReply(code); });
    // Once a reading has gone out the next one is a new capture: never the same bytes twice.
    connect(&m_terminal, &SimulatedTerminal::fingerprintSent, this, [this] {
        if (m_hasFinger)
            readFinger();
    });
}

void TerminalFinger::setFinger(quint32 finger)
{
    m_hasFinger = true;
    m_finger = finger;
    // Numbering restarts with the finger: the reading below is capture 1, and the one after a sent
    // block is 2.
    m_captures = 0;
    readFinger();
}

void TerminalFinger::readFinger()
{
    m_terminal.setFingerprintTemplate(SimulatedFinger::capture(m_finger, ++m_captures));
}

void TerminalFinger::onReply(int code)
{
    if (code != kEnrolmentRequest)
        return;
    const bool sent = m_terminal.sendFingerprint(m_direction,
        m_damaged ? SimulatedTerminal::FingerprintChecksum::Bad : SimulatedTerminal::FingerprintChecksum::Good);
    // Emitted even when the announcement was refused, for example because another fingerprint
    // still waits.
    emit enrolmentRequested(sent);
}
