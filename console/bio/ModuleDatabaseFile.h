#pragma once

#include "bio/EnrolledFinger.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// BKD.DB, the backup of a fingerprint module's database, in this program's own format. All
// numbers are little-endian:
//
//   offset  size  content
//   0       8     "ZPTBKDDB"
//   8       2     format version, 1
//   10      4     number of fingers N, at most kMaxFingers
//   14      N*404 one record per finger: ID (4), badge as 16 decimal digits (16), template (384)
//   14+N*404 4    CRC-32 (the one of zlib and Ethernet) of every byte before it
//
// A file is taken whole or not at all: a wrong header, version, size or checksum, a badge
// that is not 16 digits or an ID used twice refuses the file, so a damaged or foreign file
// never reaches a module half-read.
namespace ModuleDatabaseFile {

inline constexpr char kFileName[] = "BKD.DB";
inline constexpr char kMagic[] = "ZPTBKDDB";
inline constexpr int kMagicSize = 8;
inline constexpr quint16 kVersion = 1;
inline constexpr int kHeaderSize = kMagicSize + 2 + 4;
inline constexpr int kRecordSize = 4 + EnrolledFinger::kBadgeSize + EnrolledFinger::kTemplateSize;
inline constexpr int kChecksumSize = 4;
inline constexpr quint32 kMaxFingers = 10000;

// The file's bytes for these fingers; empty when a finger cannot be written (badge not 16
// digits, template not 384 bytes, too many fingers, an ID used twice).
QByteArray encode(const QList<EnrolledFinger> &fingers);
// The fingers of a file, or nothing with the reason in error.
std::optional<QList<EnrolledFinger>> decode(const QByteArray &bytes, QString *error = nullptr);

quint32 crc32(const QByteArray &bytes);

} // namespace ModuleDatabaseFile
