#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QProcess;

// The one way both programs open something outside themselves: a program (the fingerprint
// tool, the finder), a document or a web page.
//
// A target that is an executable file is started directly with an argument list, so nothing
// that arrives from a terminal, a module or the operator ever passes through a shell command
// line. Anything else goes to the desktop's opener: an existing file or folder, or an http or
// https address; other kinds of address are refused rather than handed to whatever the desktop
// would do with them.
//
// Nothing here blocks: the result always arrives later through `done`, from the event loop,
// never from inside the call. Several operations may run at once.
class ShellOpener : public QObject
{
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl &)>;
    using Done = std::function<void(int exitCode)>;

    // How often a waited-for program is checked for having ended.
    static constexpr int kPollMs = 100;
    // How long destruction waits for a killed program to go away.
    static constexpr int kKillWaitMs = 3000;

    // An empty workingDirectory means the application's own folder.
    explicit ShellOpener(UrlOpener urlOpener = &QDesktopServices::openUrl,
        QString workingDirectory = {}, QObject *parent = nullptr);
    // Programs still being waited for are killed; their `done` is never called.
    ~ShellOpener() override;

    // Opens target. Without wait, done(0) once the program was started or the target opened.
    // With wait and a program started, done(exit code) after it ended (-1 when it crashed); a
    // document or address has no program to wait for and gives 0. Whatever cannot be started or
    // opened gives -1.
    void ExecutaEAguarda(
        const QString &target, const QStringList &parameters, bool wait, Done done);

    // Programs started with wait that have not been reported yet.
    int runningCount() const { return static_cast<int>(m_jobs.size()); }

private:
    struct Job {
        std::unique_ptr<QProcess> process;
        Done done;
    };

    void poll();
    void finishLater(Done done, int exitCode);
    QString workingDirectory() const;

    UrlOpener m_urlOpener;
    QString m_workingDirectory;
    std::vector<Job> m_jobs;
    QTimer m_pollTimer;
};
