#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

class LogPaneView;
class Operator;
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
    // A terminal that floods the line must not freeze the console, so appended lines wait
    // and each pane hears of them in one batch at most this often.
    static constexpr int kFlushDelayMs = 50;

    explicit TformLog(QWidget *parent = nullptr);
    explicit TformLog(TrafficLog *log, QWidget *parent = nullptr);
    ~TformLog() override;

    // Shows what is appended to this log from now on; nullptr detaches.
    void setLog(TrafficLog *log);

    // "Salvar..." asks this operator for the file, proposing one in `folder`; without an
    // operator the action is disabled.
    void setOperator(Operator *op, const QString &folder);

    QAction *stayOnTopAction() const { return m_stayOnTop; }
    QAction *saveAction() const { return m_save; }

private:
    void setStayOnTop(bool on);
    void save();
    void flush();
    void scheduleFlush();

    LogPaneView *m_received;
    LogPaneView *m_sent;
    QAction *m_stayOnTop;
    QAction *m_save;
    QPointer<TrafficLog> m_log;
    Operator *m_operator = nullptr;
    QString m_folder;
    QTimer m_flushTimer;
};
