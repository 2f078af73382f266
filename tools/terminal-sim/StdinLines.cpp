/*
 * Turns the bytes arriving on descriptor 0 into whole lines: a readiness notification triggers one
 * read, the bytes join those pending, and complete lines are emitted while a partial one waits for
 * more.
 */
#include "StdinLines.h"

#include <QString>

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace
{

constexpr int kStdin = 0;
constexpr int kReadSize = 4096;

} // namespace

StdinLines::StdinLines(QObject *parent)
    : QObject(parent)
    , m_notifier(kStdin, QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &StdinLines::readAvailable);
}

bool StdinLines::isInteractive()
{
    return ::isatty(kStdin) == 1;
}

void StdinLines::readAvailable()
{
    char buffer[kReadSize];
    const ssize_t n = ::read(kStdin, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // End of input and other read errors finish alike. The notifier goes off first, since a
    // descriptor at end of file stays readable and would keep firing.
    if (n <= 0) {
        m_notifier.setEnabled(false);
        // A last line without its newline still counts.
        if (!m_pending.isEmpty())
            emit lineRead(QString::fromUtf8(std::exchange(m_pending, {})));
        emit endOfInput();
        return;
    }
    m_pending.append(buffer, n);
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        emit lineRead(QString::fromUtf8(line));
    }
}
