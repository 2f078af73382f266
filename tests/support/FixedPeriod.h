#pragma once

#include <QTest>

// The two fixed periods a test may mean, named so that a reader tells them from a wait for
// something observable (which is QTRY_*_WITH_TIMEOUT or QSignalSpy::wait with a bound).

// Lets the event loop run for a quiet period in which the test expects nothing to happen: no
// late byte, no second signal, no message. Nothing can be waited for when the point is that
// nothing comes, so the period is fixed; keep it a few times longer than the pause or timer
// whose late firing it would catch.
inline void expectQuietFor(int ms)
{
    QTest::qWait(ms);
}

// Lets the event loop run for a period whose length is itself the point: a promise the code
// makes in time ("in the file 200 ms after the access"), an outage of a given length, the real
// clock moving on. Only where no clock can be injected (another process, a real server, the
// system clock under test).
inline void letTimePass(int ms)
{
    QTest::qWait(ms);
}
