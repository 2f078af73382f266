#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The stand-in for a finger on a reader, shared by the console's simulated reader and matcher
// and by the terminal simulator, so that a finger enrolled at the desk is recognised when a
// simulated terminal sends the same finger later.
//
// A finger is an identity (a number). Its template is 384 bytes drawn from a generator seeded
// by the identity; each capture of it replaces kNoisyBytes bytes at places and with values
// drawn from a generator seeded by the identity and the capture number, so two captures of
// one finger differ a little and never the same way twice. Two templates are of the same
// finger when at least kSameFingerBytes of their positions hold equal bytes: captures of one
// finger share at least 384 - 2 * kNoisyBytes, templates of different fingers about one
// position in 256. Everything is deterministic and the same on every machine.
namespace SimulatedFinger {

inline constexpr int kTemplateSize = 384;
inline constexpr int kNoisyBytes = 24;
inline constexpr int kSameFingerBytes = kTemplateSize / 2;

// The template of one capture of a finger.
QByteArray capture(quint32 finger, quint32 captureNumber);

// Compares the first kTemplateSize bytes (fewer when a template is shorter; the missing
// positions count as different).
bool sameFinger(QByteArrayView first, QByteArrayView second);

} // namespace SimulatedFinger
