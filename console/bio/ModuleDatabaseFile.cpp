/*
 * Turns a list of fingers into the bytes of a backup and back, as pure functions that touch no
 * file or module. encode() writes the header, then one record per finger, then a checksum over all
 * of it, and gives empty bytes as soon as one finger breaks a rule. decode() works from the
 * outside in: length, magic, version, count, exact size and checksum are settled before the first
 * record is read. Both apply the same badge and duplicate-ID rules, so what encode() accepts,
 * decode() accepts too.
 */
#include "bio/ModuleDatabaseFile.h"

#include <QSet>
#include <QtEndian>

#include <array>

namespace ModuleDatabaseFile {

namespace {

// Only the ASCII digits 0 to 9 pass, so toLatin1() in encode() gives exactly one byte per
// character and the record keeps its fixed size.
bool isBadge(const QString &badge)
{
    if (badge.size() != EnrolledFinger::kBadgeSize)
        return false;
    for (const QChar c : badge) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

void appendLittleEndian32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 littleEndian32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Returns false in every case; decode() ignores the result and uses the call only to store a
// reason when the caller asked for one.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

quint32 crc32(const QByteArray &bytes)
{
    // Built on the first call and kept: entry n is the remainder of byte n after eight shifts with
    // the reflected polynomial, so the loop below takes a byte per step instead of a bit.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray encode(const QList<EnrolledFinger> &fingers)
{
    // Empty bytes can only mean refusal, since a list without fingers still gives 14 header bytes
    // and 4 of checksum, 18 in all.
    if (static_cast<quint64>(fingers.size()) > kMaxFingers)
        return {};
    QByteArray out(kMagic, kMagicSize);
    char version[2];
    qToLittleEndian(kVersion, version);
    out.append(version, 2);
    appendLittleEndian32(out, static_cast<quint32>(fingers.size()));
    QSet<quint32> ids;
    for (const EnrolledFinger &finger : fingers) {
        if (!isBadge(finger.badge) || finger.templateBytes.size() != EnrolledFinger::kTemplateSize
            || ids.contains(finger.id))
            return {};
        ids.insert(finger.id);
        appendLittleEndian32(out, finger.id);
        out.append(finger.badge.toLatin1());
        out.append(finger.templateBytes);
    }
    // The checksum is computed before the append changes out, so it covers everything but itself.
    appendLittleEndian32(out, crc32(out));
    return out;
}

std::optional<QList<EnrolledFinger>> decode(const QByteArray &bytes, QString *error)
{
    // With at least 18 bytes present, the fixed-offset reads of version and count below stay
    // inside the buffer.
    if (bytes.size() < kHeaderSize + kChecksumSize) {
        fail(error, QStringLiteral("too short for a backup file (%1 bytes)").arg(bytes.size()));
        return std::nullopt;
    }
    if (bytes.left(kMagicSize) != QByteArray(kMagic, kMagicSize)) {
        fail(error, QStringLiteral("not a fingerprint backup file"));
        return std::nullopt;
    }
    const quint16 version = qFromLittleEndian<quint16>(bytes.constData() + kMagicSize);
    if (version != kVersion) {
        fail(error, QStringLiteral("format version %1 is not known").arg(version));
        return std::nullopt;
    }
    const quint32 count = littleEndian32(bytes, kMagicSize + 2);
    if (count > kMaxFingers) {
        fail(error, QStringLiteral("%1 fingers is more than a module holds").arg(count));
        return std::nullopt;
    }
    // The count is already bounded, and the sum is done in 64 bits. Two fingers take 14 + 2 * 404
    // + 4 = 826 bytes; one byte more or less is refused, which keeps every record read below in
    // range.
    const qint64 expected = kHeaderSize + qint64(count) * kRecordSize + kChecksumSize;
    if (bytes.size() != expected) {
        fail(error, QStringLiteral("%1 bytes where %2 fingers take %3")
                        .arg(bytes.size())
                        .arg(count)
                        .arg(expected));
        return std::nullopt;
    }
    const qsizetype checksumAt = bytes.size() - kChecksumSize;
    if (crc32(bytes.left(checksumAt)) != littleEndian32(bytes, checksumAt)) {
        fail(error, QStringLiteral("checksum does not match"));
        return std::nullopt;
    }
    QList<EnrolledFinger> fingers;
    fingers.reserve(count);
    QSet<quint32> ids;
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = kHeaderSize + qsizetype(i) * kRecordSize;
        EnrolledFinger finger;
        finger.id = littleEndian32(bytes, at);
        finger.badge = QString::fromLatin1(bytes.mid(at + 4, EnrolledFinger::kBadgeSize));
        finger.templateBytes = bytes.mid(at + 4 + EnrolledFinger::kBadgeSize,
            EnrolledFinger::kTemplateSize);
        if (!isBadge(finger.badge)) {
            // Counted from 1 for the reader of the message, while the loop counts from 0.
            fail(error, QStringLiteral("finger %1 has no valid badge").arg(i + 1));
            return std::nullopt;
        }
        if (ids.contains(finger.id)) {
            fail(error, QStringLiteral("ID %1 appears twice").arg(finger.id));
            return std::nullopt;
        }
        ids.insert(finger.id);
        fingers.append(std::move(finger));
    }
    return fingers;
}

} // namespace ModuleDatabaseFile
