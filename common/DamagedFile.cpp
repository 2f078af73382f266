/*
 * Picks a free name beside the file, then renames it; a failed rename is reported in the result
 * along with the name tried.
 */
#include "DamagedFile.h"

#include <QFile>

namespace
{

QString asideName(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".danificado-") + stamp;
    // Counting starts at 2 because the plain stamped name is the first.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".danificado-%1-%2").arg(stamp).arg(n);
    return aside;
}

} // namespace

namespace DamagedFile
{

KeptAside keepAside(const QString &path, const QDateTime &now)
{
    KeptAside kept { asideName(path, now), false, {} };
    QFile file(path);
    kept.moved = file.rename(kept.path);
    if (!kept.moved)
        kept.error = file.errorString();
    return kept;
}

} // namespace DamagedFile
