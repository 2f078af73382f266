// BKD.DB as the simulated fingerprint module reads it: whatever a file holds, it is refused with
// a reason or taken whole, and a file that is taken writes back to exactly the same bytes.
// Inputs often get a fitting checksum put on their end, so that the checks behind the checksum
// are reached too.

#include "FuzzSupport.h"
#include "bio/ModuleDatabaseFile.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (quietQtMessages(), true);
    (void)quiet;
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Half the inputs are sealed: their last four bytes become the checksum of the rest.
    if (bytes.size() >= ModuleDatabaseFile::kChecksumSize && (bytes.at(0) & 1) == 0) {
        const qsizetype body = bytes.size() - ModuleDatabaseFile::kChecksumSize;
        qToLittleEndian(ModuleDatabaseFile::crc32(bytes.left(body)), bytes.data() + body);
    }
    QString error;
    const auto fingers = ModuleDatabaseFile::decode(bytes, &error);
    if (!fingers) {
        if (error.isEmpty())
            fuzzFail(QStringLiteral("refused without a reason"));
        return 0;
    }
    const QByteArray again = ModuleDatabaseFile::encode(*fingers);
    if (again != bytes)
        fuzzFail(QStringLiteral("a taken file of %1 bytes writes back as %2 other bytes")
                     .arg(bytes.size())
                     .arg(again.size()));
    return 0;
}
