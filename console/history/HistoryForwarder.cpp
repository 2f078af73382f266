#include "history/HistoryForwarder.h"

#include "history/HistorySender.h"

#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcHistoryForward, "zpt.history.forward", QtWarningMsg)

HistoryForwarder::HistoryForwarder(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

HistoryForwarder::~HistoryForwarder()
{
    stop();
}

void HistoryForwarder::start(const QString &journalPath, const HistoryServerAddress &server,
    const QString &console)
{
    stop();
    const quint64 run = ++m_run;
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("zpt-historico"));
    auto *sender = new HistorySender(journalPath, server, console, m_clock);
    sender->moveToThread(m_thread.get());
    // The sender ends on its own thread, where its connections were made.
    connect(m_thread.get(), &QThread::finished, sender, &QObject::deleteLater);
    connect(m_thread.get(), &QThread::started, sender, &HistorySender::start);
    connect(sender, &HistorySender::stateChanged, this, [this, run](const ForwardingState &state) {
        if (run == m_run)
            setState(state);
    });
    qCInfo(lcHistoryForward).noquote() << "sending the history to" << server.display() << "as"
                                       << console;
    m_thread->start();
}

void HistoryForwarder::stop()
{
    if (!m_thread)
        return;
    ++m_run;
    m_thread->quit();
    if (!m_thread->wait(QDeadlineTimer(kStopWaitMs))) {
        // The thread is inside a call of the database driver that outlasts every bound set on
        // it. Destroying a running thread would end the program, so it is left to the end of
        // the process; its rows are safe in the journal.
        qCWarning(lcHistoryForward) << "the history's sending did not stop within" << kStopWaitMs
                                    << "ms; unsent rows stay in the journal";
        connect(m_thread.get(), &QThread::finished, m_thread.get(), &QObject::deleteLater);
        (void)m_thread.release();
    }
    m_thread.reset();
    setState({});
}

void HistoryForwarder::setState(const ForwardingState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
