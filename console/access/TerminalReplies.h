#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>

class TerminalLink;
class TrafficLog;

// How the handlers of terminal messages answer: to the terminal that sent the message, or to
// the one the operator's commands address; and what they do with a field that must be a
// number and is not.
class TerminalReplies {
public:
    TerminalReplies(TerminalLink &link, TrafficLog &log) : m_link(link), m_log(log) {}

    // The packet, closed with its carriage return, to the channel.
    void reply(const QString &packet, int channel);
    void replyToSelected(const QString &packet);
    // The same for a packet given as its fields, each of which the terminals read up to its
    // ";": {terminal, u"02", direction} goes out as "T;02;D;\r". Encoded straight into the
    // bytes that go out, in one piece: an access is answered by one of these.
    void reply(std::initializer_list<QStringView> fields, int channel);
    void replyToSelected(std::initializer_list<QStringView> fields);
    // The console's own terminal-number prefix.
    QString prefix() const;

    // A field that must be a number is not: the message's handling ends with this.
    void conversionError(const QString &text);
    // The terminal number of a message, or a conversion error.
    std::optional<int> terminalNumber(const QString &text);

private:
    TerminalLink &m_link;
    TrafficLog &m_log;
};
