#include "maint/CollectionFile.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

bool CollectionFile::create(const QString &path)
{
    m_file.close();
    m_file.setFileName(path);
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool CollectionFile::append(const QByteArray &bytes)
{
    if (!m_file.isOpen())
        return false;
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
        return false;
    return syncToDisk();
}

bool CollectionFile::syncToDisk()
{
    // flush() hands the bytes to the system, which survives a crash of the program but not a
    // power cut; Qt offers no call for the rest of the way.
#if defined(Q_OS_WIN)
    return ::_commit(m_file.handle()) == 0;
#else
    return ::fsync(m_file.handle()) == 0;
#endif
}
