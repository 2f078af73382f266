#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class LogPane;
class QAction;
class TrafficLog;

// "Dados Recebidos/Enviados": the traffic with the terminals, for the operator and the
// service technician. Created once, hidden, at start-up; closing it only hides it.
class TformLog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 691;
    static constexpr int kHeight = 419;
    // A terminal that floods the line must not freeze the console, so lines wait in a buffer
    // and each pane is painted in one append at most this often.
    static constexpr int kFlushDelayMs = 50;
    // Each pane keeps at most this many lines and drops the oldest beyond it: a long run at
    // full traffic would otherwise eat memory without end, and nobody scrolls back further.
    static constexpr int kMaxLines = 20000;

    explicit TformLog(QWidget *parent = nullptr);
    explicit TformLog(TrafficLog *log, QWidget *parent = nullptr);
    ~TformLog() override;

    // Shows what is appended to this log from now on; nullptr detaches.
    void setLog(TrafficLog *log);

    QAction *stayOnTopAction() const { return m_stayOnTop; }

private:
    void setStayOnTop(bool on);
    void flush();
    void queue(LogPane *pane, const QString &line);

    LogPane *m_received;
    LogPane *m_sent;
    QAction *m_stayOnTop;
    QPointer<TrafficLog> m_log;
    QTimer m_flushTimer;
};
