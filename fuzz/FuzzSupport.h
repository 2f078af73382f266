#pragma once

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What the fuzz targets share. A broken property is reported like a crash: one line saying what
// differs, then abort(), which libFuzzer turns into a saved input and a non-zero exit.

[[noreturn]] inline void fuzzFail(const QString &what)
{
    std::fprintf(stderr, "==fuzz check failed== %s\n", qUtf8Printable(what));
    std::fflush(stderr);
    std::abort();
}

// A value as qDebug() prints it, for the failure line.
template<typename T> QString debugText(const T &value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

// The code under test reports every input it rejects on its logging category; at thousands of
// inputs a second that would bury libFuzzer's own report. Only a fatal message still shows,
// just before Qt aborts.
inline void quietQtMessages()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "qFatal: %s\n", qUtf8Printable(message));
    });
}

// A folder for the files a target writes and reads back for every input, in the temporary
// folder (scripts/fuzz.sh points TMPDIR at memory, so the disk is not worn by millions of small
// files). It goes at exit; after a crash the script removes what is left.
class ScratchDir
{
public:
    ScratchDir()
        : m_dir(QDir::tempPath() + QStringLiteral("/zpt-fuzz-XXXXXX"))
    {
        if (!m_dir.isValid())
            fuzzFail(QStringLiteral("cannot make a scratch folder: ") + m_dir.errorString());
    }

    QString file(const QString &name) const { return m_dir.filePath(name); }

    // The input exactly as libFuzzer gave it.
    void write(const QString &path, const std::uint8_t *data, std::size_t size) const
    {
        QFile file(path);
        const auto length = static_cast<qint64>(size);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), length) != length)
            fuzzFail(path + QStringLiteral(": cannot write the input: ") + file.errorString());
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fuzzFail(path + QStringLiteral(": cannot read back: ") + file.errorString());
        return file.readAll();
    }

private:
    QTemporaryDir m_dir;
};
