#include "ExecutaEAguarda.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcShellOpener, "zpt.common.shell", QtWarningMsg)

namespace
{

enum class TargetKind { WebAddress, LocalPath, Refused };

struct Target {
    TargetKind kind = TargetKind::Refused;
    QUrl url; // for WebAddress
    QString path; // for LocalPath, possibly relative
};

Target classify(const QString &target)
{
    if (target.trimmed().isEmpty())
        return {};
    // Anything without "://" is a path, which keeps "C:\..." and "name:with:colons" files out of
    // the address branch.
    if (!target.contains(u"://"))
        return { TargetKind::LocalPath, {}, target };

    const QUrl url(target, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        return { TargetKind::WebAddress, url, {} };
    if (scheme == u"file" && url.isLocalFile())
        return { TargetKind::LocalPath, {}, url.toLocalFile() };
    return {};
}

int exitCodeOf(const QProcess &process)
{
    if (process.error() == QProcess::FailedToStart || process.exitStatus() == QProcess::CrashExit)
        return -1;
    return process.exitCode();
}

} // namespace

ShellOpener::ShellOpener(UrlOpener urlOpener, QString workingDirectory, QObject *parent)
    : QObject(parent)
    , m_urlOpener(urlOpener ? std::move(urlOpener) : UrlOpener(&QDesktopServices::openUrl))
    , m_workingDirectory(std::move(workingDirectory))
{
    m_pollTimer.setInterval(kPollMs);
    connect(&m_pollTimer, &QTimer::timeout, this, &ShellOpener::poll);
}

ShellOpener::~ShellOpener()
{
    m_pollTimer.stop();
    for (Job &job : m_jobs) {
        if (job.process->state() == QProcess::NotRunning)
            continue;
        qCInfo(lcShellOpener) << "killing" << job.process->program() << "on shutdown";
        job.process->kill();
        job.process->waitForFinished(kKillWaitMs);
    }
}

void ShellOpener::ExecutaEAguarda(
    const QString &target, const QStringList &parameters, bool wait, Done done)
{
    const QString folder = workingDirectory();
    const Target what = classify(target);
    QUrl url = what.url;

    if (what.kind == TargetKind::Refused) {
        qCInfo(lcShellOpener) << "refusing to open" << target;
        finishLater(std::move(done), -1);
        return;
    }

    if (what.kind == TargetKind::LocalPath) {
        const QFileInfo info(QDir(folder).absoluteFilePath(what.path));
        if (info.isFile() && info.isExecutable()) {
            const QString program = info.absoluteFilePath();
            if (!wait) {
                // Not waited for, so not ours: it must outlive this object and the program.
                const bool started = QProcess::startDetached(program, parameters, folder);
                if (!started)
                    qCInfo(lcShellOpener) << "cannot start" << program;
                finishLater(std::move(done), started ? 0 : -1);
                return;
            }
            auto process = std::make_unique<QProcess>();
            process->setProgram(program);
            process->setArguments(parameters);
            process->setWorkingDirectory(folder);
            // Its output is not ours to read; buffering it would only grow without end.
            process->setProcessChannelMode(QProcess::ForwardedChannels);
            qCDebug(lcShellOpener) << "starting" << program << parameters << "in" << folder;
            process->start();
            // A failed start is seen by the next poll like an ended program, which also keeps
            // the report out of this call.
            m_jobs.push_back({ std::move(process), std::move(done) });
            if (!m_pollTimer.isActive())
                m_pollTimer.start();
            return;
        }
        if (!info.exists()) {
            qCInfo(lcShellOpener) << "nothing to open at" << info.absoluteFilePath();
            finishLater(std::move(done), -1);
            return;
        }
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    }

    // A document or an address: the desktop's opener gives no program to wait for.
    const bool opened = m_urlOpener(url);
    if (!opened)
        qCInfo(lcShellOpener) << "the desktop could not open" << url;
    finishLater(std::move(done), opened ? 0 : -1);
}

void ShellOpener::poll()
{
    std::vector<std::pair<Done, int>> ended;
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->process->state() != QProcess::NotRunning) {
            ++it;
            continue;
        }
        ended.emplace_back(std::move(it->done), exitCodeOf(*it->process));
        it = m_jobs.erase(it);
    }
    if (m_jobs.empty())
        m_pollTimer.stop();
    // Reported last and from a local list: a callback may start another operation or even
    // destroy this object.
    for (auto &[done, exitCode] : ended) {
        if (done)
            done(exitCode);
    }
}

void ShellOpener::finishLater(Done done, int exitCode)
{
    QMetaObject::invokeMethod(
        this,
        [done = std::move(done), exitCode] {
            if (done)
                done(exitCode);
        },
        Qt::QueuedConnection);
}

QString ShellOpener::workingDirectory() const
{
    return m_workingDirectory.isEmpty() ? QCoreApplication::applicationDirPath()
                                        : m_workingDirectory;
}
