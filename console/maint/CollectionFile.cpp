#include "maint/CollectionFile.h"

#include "maint/DiskSync.h"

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
    return syncToDisk(m_file);
}
