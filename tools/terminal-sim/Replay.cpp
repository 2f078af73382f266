/*
 * Plays the terminal's half of a captured session to a live console and compares the answers with
 * the recorded ones. load() picks one channel and splits its traffic into records to send and
 * replies to expect; startTcp() or startSerial() then opens the line and calls begin(). From there
 * sendDue() writes records at their scaled times while received() collects replies, until the
 * deadline or a lost connection leads to finish(), which matches the two lists. fail() ends a run
 * that never connected. Both endings set m_done, so finished() is emitted once, and report() puts
 * the result into words.
 */
#include "Replay.h"

#include <QSerialPort>
#include <QTcpSocket>

#include <algorithm>
#include <limits>
#include <utility>

namespace
{

constexpr char kCarriageReturn = '\r';
// Bytes that travel alone, outside any carriage-return-ended packet.
bool travelsAlone(char byte)
{
    // The cast is needed where char is signed: the byte is then negative and would never equal the
    // plain number 0xAA.
    return byte == '$' || byte == '\x06' || byte == char(0xAA);
}

// Cuts a byte stream into replies; what is left after the last end waits in `partial`.
void splitReplies(QByteArray &partial, QByteArrayView bytes, QList<QByteArray> &replies)
{
    for (const char byte : bytes) {
        // These bytes stand alone only between packets; inside a packet that has begun they are
        // ordinary content. "$01;05;" with its carriage return gives two replies, "$" and the
        // packet.
        if (partial.isEmpty() && travelsAlone(byte)) {
            replies.append(QByteArray(1, byte));
            continue;
        }
        partial += byte;
        if (byte == kCarriageReturn)
            replies.append(std::exchange(partial, {}));
    }
}

// The date-and-time packet ("NN;01;dd;MM;yy;hh;mm;ss;ww;") and the ticket
// ("NN;26;line;line;number;dd;MM;yy;hh;mm;ss;ww;...") carry the console's clock: its seven
// two-digit fields are kept to their form.
QByteArray clockMasked(const QByteArray &reply)
{
    QList<QByteArray> fields = reply.split(';');
    if (fields.size() < 2)
        return reply;
    // Index of the day field: after number and code in message 01, and after the two lines and the
    // ticket number as well in message 26.
    int first = 0;
    if (fields.at(1) == "01")
        first = 2;
    else if (fields.at(1) == "26")
        first = 5;
    else
        return reply;
    // Stops early on a short packet. A field that is not exactly two digits stays unmasked, so a
    // malformed clock still shows up as a difference.
    for (int i = first; i < first + 7 && i < fields.size(); ++i) {
        QByteArray &field = fields[i];
        const auto digit = [](char c) { return c >= '0' && c <= '9'; };
        if (field.size() == 2 && digit(field[0]) && digit(field[1]))
            field = "##";
    }
    return fields.join(';');
}

QString shown(const QByteArray &bytes)
{
    return QLatin1Char('"') + QString::fromUtf8(TrafficCapture::escaped(bytes)) + QLatin1Char('"');
}

} // namespace

Replay::Replay(QObject *parent)
    : QObject(parent)
{
    m_sendTimer.setSingleShot(true);
    m_sendTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sendTimer, &QTimer::timeout, this, &Replay::sendDue);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &Replay::finish);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    // Only startTcp() starts this timer, so the device is a TCP socket here. The abort puts the
    // socket back to unconnected, the state a new attempt must start from.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        auto *socket = static_cast<QTcpSocket *>(m_device.get());
        socket->abort();
        socket->connectToHost(m_host, m_port);
    });
}

Replay::~Replay() = default;

bool Replay::load(
    const TrafficCapture::Reading &capture, std::optional<int> channel, QString *error)
{
    // One bad line refuses the whole capture. The count of bad lines may be higher than the number
    // of messages kept, and then the total is added.
    if (!capture.errors.isEmpty()) {
        *error = capture.errors.join(u'\n');
        if (capture.badLines > capture.errors.size())
            *error += QStringLiteral("\n... %1 bad lines in all").arg(capture.badLines);
        return false;
    }
    const auto traffic
        = [](const CaptureRecord &r) { return r.direction != CaptureDirection::Note; };
    bool found = false;
    // The first record with traffic settles the channel: the first one in the file when none is
    // given, otherwise the first with the wanted number. Notes do not count as traffic.
    for (const CaptureRecord &r : capture.records) {
        if (traffic(r) && (!channel || r.channel.number == *channel)) {
            m_channel = r.channel;
            found = true;
            break;
        }
    }
    if (!found) {
        *error = channel ? QStringLiteral("no traffic on channel %1 in the file").arg(*channel)
                         : QStringLiteral("no traffic in the file");
        return false;
    }
    bool first = true;
    for (const CaptureRecord &r : capture.records) {
        if (!traffic(r) || r.channel != m_channel)
            continue;
        // Times are measured from the channel's first record, not from the start of the file. The
        // last offset is a maximum because the records need not be in order of time.
        if (first)
            m_firstOffsetMs = r.offsetMs;
        first = false;
        m_lastOffsetMs = qMax(m_lastOffsetMs, r.offsetMs);
        // What the console received in the capture is what this side must send; the other
        // direction holds the console's replies.
        if (r.direction == CaptureDirection::Received) {
            m_toSend.append(r);
            continue;
        }
        // A packet is sent whole: what it leaves unended is a reply of its own.
        QByteArray partial;
        QList<QByteArray> replies;
        splitReplies(partial, r.data, replies);
        if (!partial.isEmpty())
            replies.append(partial);
        // Replies cut from one record share its line number, which report() uses to point back
        // into the file.
        for (const QByteArray &reply : std::as_const(replies))
            m_expected.append({ reply, r.line });
    }
    return true;
}

void Replay::startTcp(const QString &host, quint16 port, int giveUpMs)
{
    m_host = host;
    m_port = port;
    m_giveUpMs = giveUpMs;
    auto *socket = new QTcpSocket;
    m_device.reset(socket);
    connect(socket, &QTcpSocket::connected, this, [this] {
        m_retry.stop();
        begin();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        // The clock is started by begin(), so it is valid only after a connection was made. That
        // tells a lost connection from a failed attempt.
        if (m_sinceStart.isValid()) {
            // Connected before: the console closed or dropped us; what came is compared.
            finish();
            return;
        }
        // Checked when an attempt fails, so the wait can last somewhat longer than the limit.
        // Until then a failed attempt starts the retry timer.
        if (m_connecting.elapsed() >= m_giveUpMs) {
            fail(QStringLiteral("cannot connect to %1:%2: %3")
                     .arg(m_host)
                     .arg(m_port)
                     .arg(socket->errorString()));
            return;
        }
        if (!m_retry.isActive())
            m_retry.start();
    });
    connect(socket, &QIODevice::readyRead, this, &Replay::received);
    m_connecting.start();
    socket->connectToHost(host, port);
}

bool Replay::startSerial(const QString &path, QString *error)
{
    auto *port = new QSerialPort(path);
    m_device.reset(port);
    port->setBaudRate(QSerialPort::Baud9600);
    if (!port->open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("%1: %2").arg(path, port->errorString());
        return false;
    }
    connect(port, &QIODevice::readyRead, this, &Replay::received);
    begin();
    return true;
}

qint64 Replay::playedAt(qint64 offsetMs) const
{
    // A hand-edited file may hold any offset and a speed far below 1: kept within what a
    // timer and a 64-bit count can hold, a thousand years, so nothing overflows.
    constexpr double kLimitMs = 1000.0 * 365 * 24 * 3600 * 1000;
    // At speed 2, an offset of 5000 with the first at 1000 plays at 2000 ms. A record dated before
    // the first gives a negative time and is simply due at once.
    return qint64(std::clamp(double(offsetMs - m_firstOffsetMs) / m_speed, -kLimitMs, kLimitMs));
}

void Replay::begin()
{
    // Must start before sendDue(), which measures its waits against this clock.
    m_sinceStart.start();
    // Every record played, then the console's time to answer the last of them.
    const qint64 span = playedAt(m_lastOffsetMs);
    // The settling time is not scaled by the speed: the console needs its real time to answer. The
    // cap is there because the timer takes an int.
    m_deadline.start(int(qMin<qint64>(span + m_settleMs, std::numeric_limits<int>::max())));
    sendDue();
}

void Replay::sendDue()
{
    while (m_nextToSend < m_toSend.size()) {
        const CaptureRecord &r = m_toSend.at(m_nextToSend);
        // Measured from the start and not from the previous record, so small delays do not add up.
        // Records go out in file order, those already due in one go, and the timer calls back here
        // for the next one.
        const qint64 wait = playedAt(r.offsetMs) - m_sinceStart.elapsed();
        if (wait > 0) {
            m_sendTimer.start(int(qMin<qint64>(wait, std::numeric_limits<int>::max())));
            return;
        }
        m_device->write(r.data);
        ++m_nextToSend;
    }
}

void Replay::received()
{
    splitReplies(m_partial, m_device->readAll(), m_got);
    // Once everything is sent and enough replies are in, waiting for the full deadline is
    // pointless, so it is cut to a short time for extra replies. It is only ever shortened:
    // further replies find less than that remaining and do not extend it. The replies are counted
    // here, not compared.
    if (m_nextToSend == m_toSend.size() && m_got.size() >= m_expected.size()
        && m_deadline.remainingTime() > kExtraReplyMs)
        m_deadline.start(kExtraReplyMs);
}

bool Replay::sameReply(const QByteArray &expected, const QByteArray &got) const
{
    return expected == got || (!m_exactClock && clockMasked(expected) == clockMasked(got));
}

void Replay::finish()
{
    if (m_done)
        return;
    m_done = true;
    m_sendTimer.stop();
    m_deadline.stop();
    // Stops signals from the device from reaching this object once the comparison has begun.
    if (m_device)
        m_device->disconnect(this);
    // An unended packet still counts as a reply, so cut-off output is reported and not lost.
    if (!m_partial.isEmpty())
        m_got.append(std::exchange(m_partial, {}));
    // Each expected reply takes the first equal reply not yet taken, a few places around its
    // own: the console's timed packets shift against its answers when the capture is played
    // faster. What is left on both sides is paired in order as "expected, got".
    QList<bool> taken(m_got.size(), false);
    QList<qsizetype> unmatched;
    for (qsizetype i = 0; i < m_expected.size(); ++i) {
        bool found = false;
        // The search covers the window on both sides of i, clipped to the list. If A, B is
        // expected and B, A arrives, a window of at least 1 lets A take place 1 and B place 0, and
        // no difference is left.
        const qsizetype end = qMin(m_got.size(), i + kReorderWindow + 1);
        for (qsizetype j = qMax<qsizetype>(0, i - kReorderWindow); j < end && !found; ++j) {
            if (!taken.at(j) && sameReply(m_expected.at(i).bytes, m_got.at(j))) {
                taken[j] = true;
                found = true;
            }
        }
        if (!found)
            unmatched.append(i);
    }
    qsizetype nextGot = 0;
    // Gives the next reply nobody has taken, or nothing at the end. nextGot only moves forward, so
    // the leftovers keep their order of arrival.
    const auto takeGot = [&]() -> std::optional<QByteArray> {
        while (nextGot < m_got.size() && taken.at(nextGot))
            ++nextGot;
        if (nextGot == m_got.size())
            return std::nullopt;
        taken[nextGot] = true;
        return m_got.at(nextGot);
    };
    // Must run before the loop for extras, which uses up whatever is left. A missing reply is kept
    // as an expected text without a received one.
    for (const qsizetype i : std::as_const(unmatched))
        m_differences.append({ m_expected.at(i).line, m_expected.at(i).bytes, takeGot() });
    while (const std::optional<QByteArray> extra = takeGot())
        m_differences.append({ 0, std::nullopt, extra });
    m_exitCode = m_differences.isEmpty() ? kSame : kDifferent;
    emit finished(m_exitCode);
}

void Replay::fail(const QString &why)
{
    if (m_done)
        return;
    m_done = true;
    m_failure = why;
    m_retry.stop();
    m_deadline.stop();
    m_sendTimer.stop();
    m_exitCode = kFailed;
    emit finished(m_exitCode);
}

QString Replay::report() const
{
    if (!m_failure.isEmpty())
        return m_failure + u'\n';
    QString text = QStringLiteral(
        "channel %1: %2 of %3 terminal messages sent, %4 replies expected, %5 received\n")
                       .arg(QString::fromLatin1(TrafficCapture::channelText(m_channel)))
                       .arg(m_nextToSend)
                       .arg(m_toSend.size())
                       .arg(m_expected.size())
                       .arg(m_got.size());
    const int lastLine = m_expected.isEmpty() ? 0 : m_expected.constLast().line;
    for (const Difference &d : m_differences) {
        if (d.line > 0) {
            // The line number is filled in first and both texts in a single call, so a "%1" inside
            // a reply is not mistaken for a placeholder.
            text += d.got ? QStringLiteral("line %1: expected %2, got %3\n")
                                .arg(d.line)
                                .arg(shown(*d.expected), shown(*d.got))
                          : QStringLiteral("line %1: expected %2, got nothing\n")
                                .arg(d.line)
                                .arg(shown(*d.expected));
        } else {
            text += QStringLiteral("after line %1: unexpected %2\n")
                        .arg(lastLine)
                        .arg(shown(*d.got));
        }
    }
    text += m_differences.isEmpty() ? QStringLiteral("no difference\n")
        : m_differences.size() == 1 ? QStringLiteral("1 difference\n")
                                    : QStringLiteral("%1 differences\n").arg(m_differences.size());
    return text;
}
