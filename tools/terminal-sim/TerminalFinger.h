#pragma once

#include "SimulatedTerminal.h"

#include <QObject>
#include <QString>

// The finger on a simulated terminal's reader: an identity whose every reading is a new
// capture of the same finger (SimulatedFinger, shared with the console's simulated reader),
// so a finger enrolled at the console's desk is recognised when the terminal sends it. Attached
// to a terminal, it also answers the console's enrolment request ("NN;16;") the way a terminal
// does: it reads the finger, announces it with message 15 and sends it after the go-ahead.
class TerminalFinger : public QObject {
    Q_OBJECT

public:
    static constexpr int kEnrolmentRequest = 16;

    // Until a finger is chosen the terminal keeps the template it has.
    explicit TerminalFinger(SimulatedTerminal &terminal);

    // The finger from now on; its next reading is its first capture.
    void setFinger(quint32 finger);
    bool hasFinger() const { return m_hasFinger; }
    quint32 finger() const { return m_finger; }
    // Captures read so far (the one waiting to be sent included).
    quint32 captures() const { return m_captures; }

    // Whether the blocks sent on the console's enrolment request are damaged, and the
    // direction text their message 15 carries.
    void setDamaged(bool damaged) { m_damaged = damaged; }
    void setEnrolmentDirection(const QString &direction) { m_direction = direction; }

signals:
    // The console asked for a finger; `sent` is false when it could not be announced.
    void enrolmentRequested(bool sent);

private:
    void readFinger();
    void onReply(int code);

    SimulatedTerminal &m_terminal;
    bool m_hasFinger = false;
    quint32 m_finger = 0;
    quint32 m_captures = 0;
    bool m_damaged = false;
    QString m_direction = QStringLiteral("E");
};
