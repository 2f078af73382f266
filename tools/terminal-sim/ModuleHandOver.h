#pragma once

#include <QByteArray>
#include <QString>

// The terminal's side of "NN;11;": the console asks the terminal to put its fingerprint module
// on the line, and the terminal says it has with its own message 11 ("<own number>;11;"). A
// terminal whose module does not answer stays silent, so the console's wait runs out.
class ModuleHandOver {
public:
    static constexpr int kCode = 11;

    void setAnswering(bool answering) { m_answering = answering; }
    bool isAnswering() const { return m_answering; }
    int requests() const { return m_requests; }

    // A request arrived: the line to send back, or nothing when the module stays silent.
    QByteArray request(const QString &ownNumber);

private:
    bool m_answering = true;
    int m_requests = 0;
};
