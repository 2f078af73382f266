/*
 * Turns each script line into a step and plays the steps through one simulated terminal, strictly
 * one at a time. Lines typed one by one and whole files go through the same parser into the same
 * queue, and a single loop empties it while the terminal is connected. A step that ends later
 * marks the script busy, which stops the loop; the wait timer or a signal from the terminal then
 * clears the mark and starts the loop again. A step that fails is reported and the script goes on
 * with the next one. The idle signal comes once for each time queued work has run out.
 */
#include "TerminalScript.h"

#include "SimulatedTerminal.h"
#include "Win1252.h"

#include <QFile>
#include <QRegularExpression>

namespace
{

// The pattern comes before toInt because toInt alone would also take a sign, as in "+5" or "-5".
// toInt then catches what the pattern cannot: "99999999999" is all digits but does not fit an int,
// so it gives nothing.
std::optional<int> nonNegative(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Only looks at the characters and converts nothing, so the text may be longer than an int holds
// and keeps its leading zeros: "000123" is sent as "000123".
bool isDigits(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

// A word that can travel as one field of a message.
bool isField(const QString &text)
{
    return !text.isEmpty() && !text.contains(u';');
}

// "dd/mm/yy hh:mm:ss", the two-digit year taken in this century as the terminals do.
QDateTime givenDateTime(const QString &date, const QString &time)
{
    static const QRegularExpression datePattern(QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d)$"));
    static const QRegularExpression timePattern(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)$"));
    const QRegularExpressionMatch d = datePattern.match(date);
    const QRegularExpressionMatch t = timePattern.match(time);
    if (!d.hasMatch() || !t.hasMatch())
        return {};
    // The patterns check only the shape. "31/02/24" passes them and is turned down below by
    // isValid, as is "24:00:00". A year of "07" becomes 2007 and "99" becomes 2099.
    const QDate day(2000 + d.captured(3).toInt(), d.captured(2).toInt(), d.captured(1).toInt());
    const QTime clock(t.captured(1).toInt(), t.captured(2).toInt(), t.captured(3).toInt());
    if (!day.isValid() || !clock.isValid())
        return {};
    return QDateTime(day, clock);
}

std::optional<SimulatedTerminal::Door> doorLetter(const QString &text)
{
    // Either case is taken, so "door d a" and "door D A" give the same step.
    const QString letter = text.toUpper();
    if (letter == u"D")
        return SimulatedTerminal::Door::Both;
    if (letter == u"P")
        return SimulatedTerminal::Door::Main;
    if (letter == u"S")
        return SimulatedTerminal::Door::Secondary;
    return std::nullopt;
}

std::optional<SimulatedTerminal::DoorState> doorStateLetter(const QString &text)
{
    const QString letter = text.toUpper();
    if (letter == u"A")
        return SimulatedTerminal::DoorState::Open;
    if (letter == u"F")
        return SimulatedTerminal::DoorState::Closed;
    return std::nullopt;
}

// The printer branch of parseLine casts any number up to this one to the enum, so this must stay
// the highest status: one added after Ok would be refused as long as this names Ok.
constexpr int kLastPrinterStatus = int(SimulatedTerminal::PrinterStatus::Ok);

} // namespace

TerminalScript::TerminalScript(SimulatedTerminal &terminal, QObject *parent)
    : QObject(parent)
    , m_terminal(terminal)
{
    // One timeout for each wait step. A repeating timer would call stepDone again in the middle of
    // a later step and let the queue run ahead of it.
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &TerminalScript::stepDone);
    // Lines queued before the connection, or held back when it was lost, start moving here;
    // nothing else wakes a waiting queue when the terminal connects.
    connect(&m_terminal, &SimulatedTerminal::connected, this, &TerminalScript::runNext);
    // Counts only while a units step is in progress. Without the check of the kind, a stream that
    // this step did not start could cut a wait short or release the line after a fingerprint too
    // early.
    connect(&m_terminal, &SimulatedTerminal::streamFinished, this, [this] {
        if (m_busy && m_busyWith == Step::Kind::Units)
            stepDone();
    });
    // A failed stream ends its step like a finished one, after the reason is reported, so the
    // lines behind it still run.
    connect(&m_terminal, &SimulatedTerminal::streamFailed, this, [this](const QString &reason) {
        if (!m_busy || m_busyWith != Step::Kind::Units)
            return;
        emit stepFailed(reason);
        stepDone();
    });
    // The terminal also sends a finger when the console asks for an enrolment, outside the script,
    // so a sent block ends a step only if that step is a fingerprint.
    connect(&m_terminal, &SimulatedTerminal::fingerprintSent, this, [this] {
        if (m_busy && m_busyWith == Step::Kind::Fingerprint)
            stepDone();
    });
    connect(&m_terminal, &SimulatedTerminal::fingerprintFailed, this,
        [this](const QString &reason) {
            if (!m_busy || m_busyWith != Step::Kind::Fingerprint)
                return;
            emit stepFailed(reason);
            stepDone();
        });
}

// Has no side effects and gives one of three results: a step, an error text, or neither for a
// blank line or a comment. The first word chooses the branch, and a word that matches none makes
// the line a message, so a misspelt "wiat 100" is sent as text and not refused.
TerminalScript::Parsed TerminalScript::parseLine(const QString &line)
{
    // Only line endings are cut from this copy, including the "\r" left when a file with "\r\n"
    // endings is split at "\n". A message is sent from it with its outer blanks kept, while the
    // commands work on the trimmed text.
    QString text = line;
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
        return {};

    // Runs of spaces count as one, so "wait   500" still has two words. Only the space separates:
    // "wait" followed by a tab stays one word and ends up as a message. The text is not empty
    // here, so front() below has a word to return.
    const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
    const QString &word = words.front();
    const qsizetype argc = words.size() - 1;
    Step step;
    step.line = trimmed;
    if (word == u"wait") {
        const auto ms = words.size() == 2 ? nonNegative(words.at(1)) : std::nullopt;
        if (!ms)
            return { {}, QStringLiteral("wait needs one number of milliseconds") };
        step.kind = Step::Kind::Wait;
        step.ms = *ms;
    } else if (word == u"raw") {
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        // Joining the words first lets the bytes be spaced freely: "06 AA" and "06AA" are the
        // same. The pattern must hold before fromHex, which skips characters it does not know; "06
        // A" joins to "06A", an odd number of digits, and is refused.
        const QString digits = words.mid(1).join(QString());
        if (!hex.match(digits).hasMatch())
            return { {}, QStringLiteral("raw needs pairs of hexadecimal digits") };
        step.kind = Step::Kind::Raw;
        step.bytes = QByteArray::fromHex(digits.toLatin1());
    } else if (word == u"units") {
        // The word count is tested before the words are read, since at() must not go past the end.
        // A count of 0 is allowed and gives an empty stream, but a length of 0 is not.
        const auto length = words.size() == 3 ? nonNegative(words.at(1)) : std::nullopt;
        const auto count = words.size() == 3 ? nonNegative(words.at(2)) : std::nullopt;
        if (!length || !count || *length == 0)
            return { {}, QStringLiteral("units needs a length (1 or more) and a count") };
        step.kind = Step::Kind::Units;
        step.length = *length;
        step.count = *count;
    } else if (word == u"badge") {
        // Any other number of words leaves the reader empty, and the test below then stops at its
        // first part, before it reaches words that may not exist.
        const auto reader = argc == 3 || argc == 5 ? nonNegative(words.at(1)) : std::nullopt;
        if (!reader || !isDigits(words.at(2)) || !isField(words.at(3)))
            return { {}, QStringLiteral("badge needs a reader number, the badge's digits and a "
                                        "direction, then optionally dd/mm/yy hh:mm:ss") };
        step.kind = Step::Kind::Badge;
        step.reader = *reader;
        step.badge = words.at(2);
        step.text = words.at(3);
        // Without a date and time `at` stays invalid, and run() takes that as the terminal's own
        // clock.
        if (argc == 5) {
            step.at = givenDateTime(words.at(4), words.at(5));
            if (!step.at.isValid())
                return { {}, QStringLiteral("badge: the date and time are dd/mm/yy hh:mm:ss") };
        }
    } else if (word == u"passage") {
        if (argc != 1 || !isField(words.at(1)))
            return { {}, QStringLiteral("passage needs a direction") };
        step.kind = Step::Kind::Passage;
        step.text = words.at(1);
    } else if (word == u"exit-request" || word == u"exit-button" || word == u"ticket") {
        if (argc != 0)
            return { {}, QStringLiteral("%1 takes nothing more").arg(word) };
        step.kind = word == u"ticket" ? Step::Kind::Ticket
            : word == u"exit-request" ? Step::Kind::ExitRequest
                                      : Step::Kind::ExitButton;
    } else if (word == u"door") {
        const auto door = argc == 2 ? doorLetter(words.at(1)) : std::nullopt;
        const auto state = argc == 2 ? doorStateLetter(words.at(2)) : std::nullopt;
        if (!door || !state)
            return { {}, QStringLiteral("door needs D, P or S and then A or F") };
        step.kind = Step::Kind::Door;
        step.door = *door;
        step.doorState = *state;
    } else if (word == u"counters") {
        if (argc != 2 || !isDigits(words.at(1)) || !isDigits(words.at(2)))
            return { {}, QStringLiteral("counters needs two values of digits") };
        step.kind = Step::Kind::Counters;
        step.values = words.mid(1);
    } else if (word == u"version") {
        // Taken from the line and not from the words, so that spaces inside the version survive as
        // written. A bare "version" leaves an empty text, which isField refuses.
        const QString version = trimmed.mid(word.size()).trimmed();
        if (!isField(version))
            return { {}, QStringLiteral("version needs a text without \";\"") };
        step.kind = Step::Kind::Version;
        step.text = version;
    } else if (word == u"printer") {
        // The size limit keeps to what fits two digits: "4" and "04" are the same status, while
        // "004" is refused although its value is in range.
        const auto status = argc == 1 && words.at(1).size() <= 2 ? nonNegative(words.at(1))
                                                                  : std::nullopt;
        if (!status || *status > kLastPrinterStatus)
            return { {}, QStringLiteral("printer needs a status from 00 to 04") };
        step.kind = Step::Kind::Printer;
        step.printer = SimulatedTerminal::PrinterStatus(*status);
    } else if (word == u"fingerprint") {
        const QString check = argc == 2 ? words.at(2) : QString();
        if (argc != 2 || !isField(words.at(1)) || (check != u"good" && check != u"bad"))
            return { {}, QStringLiteral("fingerprint needs a direction and good or bad") };
        step.kind = Step::Kind::Fingerprint;
        step.text = words.at(1);
        step.checksum = check == u"good" ? SimulatedTerminal::FingerprintChecksum::Good
                                         : SimulatedTerminal::FingerprintChecksum::Bad;
    } else if (word == u"table") {
        const QString rest = trimmed.mid(word.size()).trimmed();
        const QString wrong = QStringLiteral("table needs list, timetables, bells or sat and a record of its length");
        // With at least two words after "table", `rest` has a space after the name, so the cut
        // below finds the start of the record.
        const auto table = TableMemory::parseName(rest.section(u' ', 0, 0));
        if (argc < 2 || !table)
            return { {}, wrong };
        step.kind = Step::Kind::TableRecord;
        step.table = table.value();
        // The record starts right after the first space that follows the name, so further spaces
        // there belong to it and count towards its length.
        step.bytes = Win1252::encode(rest.mid(rest.indexOf(u' ') + 1));
        // The length is compared after encoding because the records are measured in the terminals'
        // bytes: "é" is one byte in Windows-1252 but two in UTF-8.
        if (step.bytes.size() != TableMemory::recordLength(step.table))
            return { {}, wrong };
    } else if (word == u"sat-send" || word == u"sat-receive") {
        if (argc != 0)
            return { {}, QStringLiteral("%1 takes nothing more").arg(word) };
        step.kind = word == u"sat-send" ? Step::Kind::SatSend : Step::Kind::SatReceive;
    } else {
        step.kind = Step::Kind::Message;
        step.text = text;
    }
    return { step, {} };
}

// Cutting to the last digits is a separate case because rightJustified pads but does not shorten
// by default. With a length of 2, unit 7 is "07", unit 99 is "99" and unit 100 is "00", so numbers
// repeat once they outgrow the length.
QList<QByteArray> TerminalScript::makeUnits(int length, int count)
{
    QList<QByteArray> units;
    units.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const QByteArray number = QByteArray::number(i);
        units.append(
            number.size() > length ? number.right(length) : number.rightJustified(length, '0'));
    }
    return units;
}

// Also returns true for a comment or a blank line, which queues nothing. The step may already run
// inside this call, so idle() or stepFailed() can arrive before it returns.
bool TerminalScript::addLine(const QString &line, QString *error)
{
    const Parsed parsed = parseLine(line);
    if (!parsed.error.isEmpty()) {
        if (error)
            *error = parsed.error;
        return false;
    }
    if (parsed.step) {
        m_queue.enqueue(*parsed.step);
        // Set before runNext, which may empty the queue at once and emits idle() only if it finds
        // this set.
        m_pendingIdle = true;
        runNext();
    }
    return true;
}

bool TerminalScript::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Scripts are written in an ordinary editor, hence UTF-8; what they send is converted to
    // the terminals' Windows-1252 on the way out.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Steps gather here and reach the queue only after the last line has parsed, so an error
    // halfway leaves the queue as it was.
    QList<Step> steps;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Parsed parsed = parseLine(lines.at(i));
        if (!parsed.error.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1: line %2: %3").arg(path).arg(i + 1).arg(parsed.error);
            return false;
        }
        if (parsed.step)
            steps.append(*parsed.step);
    }
    for (const Step &step : steps)
        m_queue.enqueue(step);
    // Keeps a mark left by earlier lines, and a file with nothing but comments does not set it, so
    // such a file causes no idle() of its own.
    m_pendingIdle = m_pendingIdle || !steps.isEmpty();
    runNext();
    return true;
}

// The only place that takes steps from the queue. The terminal's signals can come back here while
// run() is still on the stack; m_running turns those calls away, and the loop already under way
// notices the changed m_busy and carries on by itself.
void TerminalScript::runNext()
{
    if (m_running || m_busy)
        return;
    m_running = true;
    // All three conditions are tested again before each step, so a connection lost halfway leaves
    // the remaining steps queued until the next connected signal.
    while (!m_busy && !m_queue.isEmpty() && m_terminal.isConnected()) {
        // Removed before it runs: a step that cannot be sent is reported once and not tried again.
        const Step step = m_queue.dequeue();
        if (!run(step))
            emit stepFailed(QStringLiteral("not sent: %1").arg(step.line));
    }
    m_running = false;
    // isIdle() is true on each later call too, for instance at a reconnection, so the mark limits
    // the signal to once for each batch. It is cleared before the emit so that a slot which adds
    // lines starts a new batch.
    if (isIdle() && m_pendingIdle) {
        m_pendingIdle = false;
        emit idle();
    }
}

// Returns false when the terminal does not take the step. True may mean only that it has begun;
// what goes wrong after that comes through the signals connected in the constructor.
bool TerminalScript::run(const Step &step)
{
    switch (step.kind) {
    // The number is put into a copy at the moment of sending, so the step itself keeps the "{N}"
    // as written.
    case Step::Kind::Message:
        return m_terminal.sendLine(
            QString(step.text).replace(QStringLiteral("{N}"), m_terminal.number()));
    case Step::Kind::Raw:
        return m_terminal.sendRaw(step.bytes);
    // Even "wait 0" ends from the event loop and not inside start(), so the loop in runNext stops
    // here first.
    case Step::Kind::Wait:
        m_busy = true;
        m_busyWith = step.kind;
        m_wait.start(step.ms);
        return true;
    case Step::Kind::Units:
        // Busy first: a stream that cannot start reports it at once, and that ends the step.
        m_busy = true;
        m_busyWith = step.kind;
        m_terminal.streamUnits(makeUnits(step.length, step.count));
        return true;
    case Step::Kind::Badge:
        return step.at.isValid()
            ? m_terminal.presentBadge(step.reader, step.badge, step.text, step.at)
            : m_terminal.presentBadge(step.reader, step.badge, step.text);
    case Step::Kind::Passage:
        return m_terminal.completePassage(step.text);
    case Step::Kind::ExitRequest:
        return m_terminal.requestExit();
    case Step::Kind::ExitButton:
        return m_terminal.pressExitButton();
    case Step::Kind::Door:
        return m_terminal.reportDoor(step.door, step.doorState);
    case Step::Kind::Counters:
        return m_terminal.reportCounters(step.values.value(0), step.values.value(1));
    case Step::Kind::Version:
        return m_terminal.reportVersion(step.text);
    case Step::Kind::Ticket:
        return m_terminal.requestTicket();
    case Step::Kind::Printer:
        return m_terminal.reportPrinter(step.printer);
    // Sends nothing by itself, yet it keeps its place in the queue and waits for a connection like
    // the rest.
    case Step::Kind::TableRecord:
        m_terminal.tables().add(step.table, step.bytes);
        return true;
    case Step::Kind::SatSend:
        return m_terminal.startSatSend();
    // Does not mark the script busy, so the next line follows without waiting for the list to be
    // streamed.
    case Step::Kind::SatReceive:
        m_terminal.startSatReceive();
        return true;
    case Step::Kind::Fingerprint:
        // Unlike units, the step becomes busy only after the call succeeds. This relies on the
        // sent or failed signal coming later: one emitted inside the call would find m_busy false
        // and be ignored.
        if (!m_terminal.sendFingerprint(step.text, step.checksum))
            return false;
        // The next line waits for the block (or for the terminal to give up on the go-ahead).
        m_busy = true;
        m_busyWith = step.kind;
        return true;
    }
    return false;
}

// Ends a step that kept the script busy. Called from inside run(), as when a stream fails at once,
// its runNext returns immediately and the outer loop takes the next step.
void TerminalScript::stepDone()
{
    m_busy = false;
    runNext();
}
