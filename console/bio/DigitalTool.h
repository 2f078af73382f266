#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Operator;
class Settings;
class ShellOpener;
class TerminalLink;

// The outside fingerprint tool Digital_ZPT: the console hands it the terminal link and a
// command line for one job (a total or partial backup or restore, formatting the module,
// deleting IDs, fingerprint rotation), hides its window while the tool runs and shows it
// again when the tool has ended. Communication stays stopped afterwards: the operator
// starts it again.
//
// The tool is started with an argument list, never through a shell, and what the operator
// typed (the ID, the address) is checked before it becomes an argument.
class DigitalTool : public QObject {
    Q_OBJECT

public:
    enum class Job {
        BackupTotal,
        BackupPartial,
        RestoreTotal,
        RestorePartial,
        Format,
        RemoveId,
        RemoveListed,
        RemoveAbsent,
        RotationOn,
        RotationOff,
    };

    static constexpr char kRemoveList[] = "remove.txt";
    static constexpr char kFingerprintFolder[] = "Digitais";

    // The tool is in the program folder; empty means the folder of the running program.
    DigitalTool(Settings &settings, TerminalLink &link, Operator &op, QObject *parent = nullptr);
    ~DigitalTool() override;

    void setProgramFolder(const QString &folder);
    QString programFolder() const;
    // remove.txt, the folder Digitais and the tool's working folder; empty means the program
    // folder. An installed copy, whose program folder cannot be written, keeps them with its data.
    void setWorkFolder(const QString &folder);
    QString workFolder() const;
    static QString toolFileName();
    QString toolPath() const;

    // The tool's arguments for a job; nothing when the address or the ID cannot be used.
    std::optional<QStringList> arguments(Job job) const;
    // The removal job of the chosen "Apagar Digitais" option; nothing when none is chosen.
    std::optional<Job> chosenRemoval() const;

    // "Backup Total", "Backup Parcial", "Restore Total", "Restore Parcial", "Formatar Módulo".
    void btnFormatarClick(Job job);
    void btnExecutarDigitalClick();
    void btnAtivarRotClick();
    void btnDesatRotClick();
    void btnAbrirTxtClick();
    void btnAbrirPastaClick();

    bool isRunning() const { return m_running; }

signals:
    // The main window hides while the tool runs and comes back when it has ended.
    void toolStarted();
    void toolEnded(int exitCode);

private:
    void run(Job job);
    bool confirmed(Job job);
    void openInFolder(const QString &name, bool folder);
    void startToolsIn(const QString &folder);

    Settings &m_settings;
    TerminalLink &m_link;
    Operator &m_operator;
    QString m_programFolder;
    QString m_workFolder;
    std::unique_ptr<ShellOpener> m_opener;
    bool m_running = false;
};
