#pragma once

#include <QDateTime>
#include <QString>

// A file the programs cannot use is kept beside itself under a name that says so and since
// when, "Config.ini.danificado-20240315-140509" (with "-2", "-3" ... when that name is taken):
// nothing it held is lost, and the next start does not meet it again.
namespace DamagedFile
{

struct KeptAside {
    QString path; // the name it has now, or was to have
    bool moved = false;
    QString error; // why it could not be moved
};

// Renames the file at `path`, found damaged at `now`, to its name for a damaged file.
KeptAside keepAside(const QString &path, const QDateTime &now);

} // namespace DamagedFile
