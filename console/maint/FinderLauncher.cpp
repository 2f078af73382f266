/*
 * Finds an executable in the set folder or the program's own and starts it detached, returning
 * false when it is missing or does not start.
 */
#include "maint/FinderLauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

// The threshold is warning, so the info messages below appear only when a logging rule enables
// this category.
Q_LOGGING_CATEGORY(lcFinder, "zpt.maint.finder", QtWarningMsg)

QString FinderLauncher::finderFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Quorvel.exe");
#else
    return QStringLiteral("Quorvel");
#endif
}

QString FinderLauncher::finderPath() const
{
    const QString folder
        = m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
    return QDir(folder).filePath(finderFileName());
}

bool FinderLauncher::btnIPColetorClick() const
{
    const QFileInfo finder(finderPath());
    // isFile() also turns away a folder of that name.
    if (!finder.isFile() || !finder.isExecutable()) {
        qCInfo(lcFinder) << "no finder to start at" << finder.absoluteFilePath();
        return false;
    }
    // Detached: the finder lives on its own, also after the console ends.
    if (!QProcess::startDetached(finder.absoluteFilePath(), {})) {
        qCInfo(lcFinder) << "cannot start" << finder.absoluteFilePath();
        return false;
    }
    return true;
}
