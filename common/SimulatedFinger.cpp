/*
 * Makes repeatable byte strings that stand for fingerprint captures, and matches two of them by
 * counting the positions that agree.
 */
#include "SimulatedFinger.h"

#include <algorithm>

namespace {

// SplitMix64: tiny, well mixed, and fixed by its definition, unlike the standard engines'
// distributions, whose output may differ between libraries.
class Mixer {
public:
    explicit Mixer(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

private:
    quint64 m_state;
};

// Without it, the noise seed of finger 0 would be the bare capture number, the very seed that
// another finger's identity uses.
constexpr quint64 kCaptureSalt = 0xC0FFEE1234567ULL;

} // namespace

namespace SimulatedFinger {

QByteArray capture(quint32 finger, quint32 captureNumber)
{
    QByteArray bytes(kTemplateSize, Qt::Uninitialized);
    Mixer identity(finger);
    for (int i = 0; i < kTemplateSize; i += 8) {
        const quint64 word = identity.next();
        for (int b = 0; b < 8 && i + b < kTemplateSize; ++b)
            bytes[i + b] = static_cast<char>(word >> (8 * b));
    }
    Mixer noise((quint64(finger) << 32 | captureNumber) ^ kCaptureSalt);
    for (int n = 0; n < kNoisyBytes; ++n) {
        const quint64 draw = noise.next();
        // Two draws may hit the same position or store the value already there, so kNoisyBytes is
        // the most a capture can change, not an exact count.
        bytes[static_cast<int>(draw % kTemplateSize)] = static_cast<char>(draw >> 32);
    }
    return bytes;
}

bool sameFinger(QByteArrayView first, QByteArrayView second)
{
    const qsizetype length = std::min({ first.size(), second.size(), qsizetype(kTemplateSize) });
    int equal = 0;
    for (qsizetype i = 0; i < length; ++i)
        equal += first[i] == second[i] ? 1 : 0;
    // Missing positions add nothing, so an input shorter than 192 bytes can never match.
    return equal >= kSameFingerBytes;
}

} // namespace SimulatedFinger
