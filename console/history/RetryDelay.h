#pragma once

#include <QtGlobal>

#include <algorithm>

// How long the sending waits after `failures` attempts in a row have failed: one second, then
// twice as long each time, never longer than kMaxRetryMs, so that a server that comes back is
// used again soon and one that stays away is not called without pause.
inline constexpr qint64 kFirstRetryMs = 1000;
inline constexpr qint64 kMaxRetryMs = 10000;

constexpr qint64 retryDelayMs(int failures)
{
    if (failures <= 0)
        return 0;
    qint64 delay = kFirstRetryMs;
    for (int i = 1; i < failures && delay < kMaxRetryMs; ++i)
        delay *= 2;
    return std::min(delay, kMaxRetryMs);
}
