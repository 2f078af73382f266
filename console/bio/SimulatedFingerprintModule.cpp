/*
 * Plays a set of fingerprint modules in memory, one finger list per link text. Opening a link only
 * records its text in m_open; saving and loading then act on the list stored under that text, and
 * fail with kNoLink while it is empty. The bytes themselves come from and go to
 * ModuleDatabaseFile, which decides what is acceptable.
 */
#include "bio/SimulatedFingerprintModule.h"

#include "bio/ModuleDatabaseFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcModule, "zpt.bio.module", QtWarningMsg)

namespace {

// The largest file a full module gives; anything bigger is not ours and is not read whole.
constexpr qint64 kLargestFile = ModuleDatabaseFile::kHeaderSize
    + qint64(ModuleDatabaseFile::kMaxFingers) * ModuleDatabaseFile::kRecordSize
    + ModuleDatabaseFile::kChecksumSize;

} // namespace

QString SimulatedFingerprintModule::serialLink(const QString &portName)
{
    return QStringLiteral("serial:") + portName;
}

QString SimulatedFingerprintModule::tcpLink(const QString &address, quint16 port)
{
    return QStringLiteral("tcp:%1:%2").arg(address).arg(port);
}

bool SimulatedFingerprintModule::openSerial(const QString &portName, int baudRate)
{
    if (portName.isEmpty() || baudRate != kSerialBaudRate)
        return false;
    return open(serialLink(portName));
}

bool SimulatedFingerprintModule::openTcp(const QString &address, quint16 port)
{
    if (address.isEmpty() || port == 0)
        return false;
    return open(tcpLink(address, port));
}

bool SimulatedFingerprintModule::open(const QString &link)
{
    // Links built above start with "serial:" or "tcp:", so the empty default of m_unreachable
    // blocks none of them.
    if (link == m_unreachable) {
        qCInfo(lcModule) << "no module answers on" << link;
        return false;
    }
    // One link is open at a time: a second successful open replaces the first.
    m_open = link;
    return true;
}

void SimulatedFingerprintModule::closeSerial()
{
    // The prefix check leaves an open TCP link alone when the serial side is closed; closeTcp()
    // does the reverse.
    if (m_open.startsWith(QLatin1String("serial:")))
        m_open.clear();
}

void SimulatedFingerprintModule::closeTcp()
{
    if (m_open.startsWith(QLatin1String("tcp:")))
        m_open.clear();
}

void SimulatedFingerprintModule::setFingers(const QString &link, const QList<EnrolledFinger> &fingers)
{
    m_modules.insert(link, fingers);
}

int SimulatedFingerprintModule::saveDatabase(const QString &path)
{
    if (m_open.isEmpty())
        return kNoLink;
    // A link with no stored fingers yields an empty list, which saves as a valid file with a count
    // of 0.
    const QByteArray bytes = ModuleDatabaseFile::encode(m_modules.value(m_open));
    if (bytes.isEmpty())
        return kFileNotWritten;
    // Written whole or not at all: an earlier backup stays as it was if this one fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCInfo(lcModule) << "cannot write" << path << file.errorString();
        return kFileNotWritten;
    }
    return kOk;
}

int SimulatedFingerprintModule::loadDatabase(const QString &path)
{
    if (m_open.isEmpty())
        return kNoLink;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = file.errorString();
        return kFileNotRead;
    }
    // Checked before readAll(), so at most 4,040,018 bytes are loaded: 10,000 records of 404 plus
    // 18.
    if (file.size() > kLargestFile) {
        m_lastError = QStringLiteral("file of %1 bytes is larger than any module's").arg(file.size());
        return kFileRefused;
    }
    const auto fingers = ModuleDatabaseFile::decode(file.readAll(), &m_lastError);
    if (!fingers) {
        qCInfo(lcModule).noquote() << "refusing" << path << ":" << m_lastError;
        return kFileRefused;
    }
    // The load replaces the module's whole list rather than merging, and only after decoding
    // succeeded, so a refused file leaves the old fingers in place.
    m_modules.insert(m_open, *fingers);
    return kOk;
}
