/*
 * Compares the stated sum of fingerprint data with the one computed.
 */
#include "bio/Checksum.h"

bool Checksum(const QByteArray &buffer, int count)
{
    if (count < 5 || count > buffer.size())
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(buffer.constData());
    quint32 sum = 0;
    // With count 8, bytes 0 to 2 are summed and bytes 3 to 6 state the sum.
    for (int i = 0; i < count - 5; ++i)
        sum += bytes[i];
    const int at = count - 5;
    const quint32 stated = quint32(bytes[at]) | quint32(bytes[at + 1]) << 8
        | quint32(bytes[at + 2]) << 16 | quint32(bytes[at + 3]) << 24;
    return sum == stated;
}
