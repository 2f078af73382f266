#include "TerminalScript.h"

#include "SimulatedTerminal.h"

#include <QFile>
#include <QRegularExpression>

namespace
{

std::optional<int> nonNegative(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

TerminalScript::TerminalScript(SimulatedTerminal &terminal, QObject *parent)
    : QObject(parent)
    , m_terminal(terminal)
{
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &TerminalScript::stepDone);
    connect(&m_terminal, &SimulatedTerminal::connected, this, &TerminalScript::runNext);
    connect(&m_terminal, &SimulatedTerminal::streamFinished, this, [this] {
        if (m_busy && m_busyWith == Step::Kind::Units)
            stepDone();
    });
    connect(&m_terminal, &SimulatedTerminal::streamFailed, this, [this](const QString &reason) {
        if (!m_busy || m_busyWith != Step::Kind::Units)
            return;
        emit stepFailed(reason);
        stepDone();
    });
}

TerminalScript::Parsed TerminalScript::parseLine(const QString &line)
{
    QString text = line;
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
        return {};

    const QStringList words = trimmed.split(u' ', Qt::SkipEmptyParts);
    const QString &word = words.front();
    Step step;
    if (word == u"wait") {
        const auto ms = words.size() == 2 ? nonNegative(words.at(1)) : std::nullopt;
        if (!ms)
            return { {}, QStringLiteral("wait needs one number of milliseconds") };
        step.kind = Step::Kind::Wait;
        step.ms = *ms;
    } else if (word == u"raw") {
        static const QRegularExpression hex(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        const QString digits = words.mid(1).join(QString());
        if (!hex.match(digits).hasMatch())
            return { {}, QStringLiteral("raw needs pairs of hexadecimal digits") };
        step.kind = Step::Kind::Raw;
        step.bytes = QByteArray::fromHex(digits.toLatin1());
    } else if (word == u"units") {
        const auto length = words.size() == 3 ? nonNegative(words.at(1)) : std::nullopt;
        const auto count = words.size() == 3 ? nonNegative(words.at(2)) : std::nullopt;
        if (!length || !count || *length == 0)
            return { {}, QStringLiteral("units needs a length (1 or more) and a count") };
        step.kind = Step::Kind::Units;
        step.length = *length;
        step.count = *count;
    } else {
        step.kind = Step::Kind::Message;
        step.text = text;
    }
    return { step, {} };
}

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
    m_pendingIdle = m_pendingIdle || !steps.isEmpty();
    runNext();
    return true;
}

void TerminalScript::runNext()
{
    if (m_running || m_busy)
        return;
    m_running = true;
    while (!m_busy && !m_queue.isEmpty() && m_terminal.isConnected()) {
        const Step step = m_queue.dequeue();
        switch (step.kind) {
        case Step::Kind::Message:
            if (!m_terminal.sendLine(
                    QString(step.text).replace(QStringLiteral("{N}"), m_terminal.number())))
                emit stepFailed(QStringLiteral("not sent: %1").arg(step.text));
            break;
        case Step::Kind::Raw:
            if (!m_terminal.sendRaw(step.bytes))
                emit stepFailed(
                    QStringLiteral("not sent: %1").arg(QString::fromLatin1(step.bytes.toHex(' '))));
            break;
        case Step::Kind::Wait:
            m_busy = true;
            m_busyWith = step.kind;
            m_wait.start(step.ms);
            break;
        case Step::Kind::Units:
            m_busy = true;
            m_busyWith = step.kind;
            m_terminal.streamUnits(makeUnits(step.length, step.count));
            break;
        }
    }
    m_running = false;
    if (isIdle() && m_pendingIdle) {
        m_pendingIdle = false;
        emit idle();
    }
}

void TerminalScript::stepDone()
{
    m_busy = false;
    runNext();
}
