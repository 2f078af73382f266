#pragma once

#include <QByteArray>

// A terminal's fingerprint data ends with the sum of the template bytes (unsigned, 32-bit,
// little-endian) and one byte nobody reads. True when the sum over the first count - 5 bytes
// equals the four bytes before the last of the count received. Fewer than five bytes, or a
// count beyond the buffer, are never right.
bool Checksum(const QByteArray &buffer, int count);
