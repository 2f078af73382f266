#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The file a streamed collection writes into, line by line. Every line is on the disk before
// append() returns: the console acknowledges a record only after that, and the terminal may
// forget a record once it is acknowledged, so a crash or a power cut must not lose it.
// (QSaveFile would keep the whole collection invisible until its end: a crash would lose
// every record the terminal has already let go.)
class CollectionFile
{
public:
    // Creates the file empty (an existing one is overwritten). False with errorString() set
    // when it cannot be.
    bool create(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    // Writes the bytes and waits until the system has them on the disk.
    bool append(const QByteArray &bytes);
    void close() { m_file.close(); }
    QString errorString() const { return m_file.errorString(); }
    QString path() const { return m_file.fileName(); }

private:
    QFile m_file;
};
