#pragma once

#include <QString>

#include <functional>

// Where the console keeps Config.ini, its table files and its output files. A copy run from a
// folder it may write to keeps them beside the program, as it always has. An installed copy
// (the program under /usr/bin) cannot write there and keeps them in the user's data folder.
// A folder named on the command line wins over both.
class DataFolder
{
public:
    using WritableCheck = std::function<bool(const QString &folder)>;

    struct Choice {
        QString path;
        // True when the program's folder could not be written and the user's folder is used.
        bool inUserFolder = false;
    };

    // `given` is the folder named on the command line, empty when none. The fall-back is told
    // once in the log, so a question "where are my settings?" has an answer there too.
    static Choice choose(const QString &given, const QString &programFolder,
        const QString &userFolder, const WritableCheck &isWritable = isWritableFolder);
    // choose() for the running program: its own folder, and the user's data folder.
    static Choice forThisProgram(const QString &given);

    // The folder exists and a new file can be created in it. Asked by trying, so a read-only
    // mount or an access list answers as truly as the permission bits.
    static bool isWritableFolder(const QString &folder);
};
