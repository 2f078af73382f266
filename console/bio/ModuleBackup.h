#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class FingerprintModule;
class Operator;
class Settings;
class TerminalLink;

// "Efetuar Backup" and "Restaurar Backup": the console saves the whole database of a
// terminal's fingerprint module into BKD.DB of the chosen folder, or loads it back, through
// the module library. The terminal is asked (NN;11;) to put its module on the line and says
// so with its message 11; the console then lets go of its own link, the library takes the
// line for the save or the load, and communication starts again a moment after.
//
// Every wait (the terminal's answer, the pauses around the library's link, the restart) is a
// timer: the window goes on handling events throughout. finished() marks the end of each run.
class ModuleBackup : public QObject {
    Q_OBJECT

public:
    // The buttons' tags.
    enum class Operation { Backup = 0, Restore = 1 };

    // How long the terminal has to answer NN;11; with its message 11. The terminal only
    // switches its module over, which takes it well under a second; five seconds is the
    // console's usual bound for a terminal's reply.
    static constexpr int kStepWaitMs = 5000;
    // The library's link is opened a second after the console's own closed, and used a second
    // after it opened: the terminal needs that long to switch its line over.
    static constexpr int kPauseMs = 1000;
    static constexpr int kRestartMs = 2000;

    struct Timing {
        int stepWaitMs = kStepWaitMs;
        int pauseMs = kPauseMs;
        int restartMs = kRestartMs;
    };

    // The module-step indication, set by the terminal's message 11.
    struct StepIndication {
        std::function<bool()> isSet;
        std::function<void()> clear;
    };

    ModuleBackup(Settings &settings, TerminalLink &link, Operator &op,
        FingerprintModule &module, StepIndication step, QObject *parent = nullptr);

    void setTiming(const Timing &timing) { m_timing = timing; }
    bool isBusy() const { return m_state != State::Idle; }

    // Both buttons; a press while a run is going on is ignored.
    void BitBtn1Click(Operation operation);

    // A terminal's message 11 arrived.
    void moduleStepReported();

    // Until the module's database is read or written the run can be given up: nothing in the
    // module or the file has changed yet, and communication comes back as after a run.
    bool isCancellable() const;
    void cancel();

signals:
    // The status window with its text, and its closing.
    void statusShown(const QString &text);
    void statusClosed();
    // The run is over, whatever its result: after the restart of communication when there is one.
    void finished();

private:
    enum class State { Idle, AwaitingStep, Working, Restarting };

    void backup();
    void restore();
    // False when the packet could not be written (nothing sent, or a serial write error).
    bool sendStepRequest(bool *serialFailure);
    void awaitStep(bool alreadySet);
    void stepTimedOut();
    void stepAnswered();
    void releaseLink();
    void openModule();
    void transfer();
    void communicationProblem();
    void restartLater();
    void end();
    void after(int ms, void (ModuleBackup::*step)());
    bool isEthernet() const;
    QString statusText() const;

    Settings &m_settings;
    TerminalLink &m_link;
    Operator &m_operator;
    FingerprintModule &m_module;
    StepIndication m_step;
    Timing m_timing;

    State m_state = State::Idle;
    Operation m_operation = Operation::Backup;
    QString m_file;
    int m_terminal = 1; // the serial terminal chosen when the run started
    bool m_ethernet = false;
    QTimer m_timer;
    void (ModuleBackup::*m_next)() = nullptr;
};
