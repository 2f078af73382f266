/*
 * Settles the console's data folder by tests in a fixed order, the first that holds deciding, and
 * probes a folder by creating a file in it.
 */
#include "shell/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryFile>

// Shown by default: it is said once per run, and only by an installed copy.
Q_LOGGING_CATEGORY(lcDataFolder, "zpt.shell.datafolder", QtInfoMsg)

DataFolder::Choice DataFolder::choose(const QString &given, const QString &programFolder,
    const QString &userFolder, const WritableCheck &isWritable)
{
    // Taken without a write test; a relative path is resolved against the current directory.
    if (!given.isEmpty())
        return { QDir(given).absolutePath(), false };
    // Without a user folder there is nothing to fall back on, so even an unwritable program folder
    // is returned.
    if (isWritable(programFolder) || userFolder.isEmpty())
        return { programFolder, false };
    qCInfo(lcDataFolder).noquote() << "the program folder" << programFolder
                                   << "cannot be written; the data folder is" << userFolder;
    return { userFolder, true };
}

DataFolder::Choice DataFolder::forThisProgram(const QString &given)
{
    return choose(given, QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

bool DataFolder::isWritableFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // The X's become a unique name, so no existing file is touched; the probe's destructor removes
    // the file.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zpt2config-XXXXXX")));
    return probe.open();
}
