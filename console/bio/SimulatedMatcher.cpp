/*
 * Hands out comparison sessions that ask SimulatedFinger whether two templates match. Each session
 * refers back to its matcher for the failure switch and the count of open sessions, so the matcher
 * must outlive them.
 */
#include "bio/SimulatedMatcher.h"

#include "SimulatedFinger.h"

#include <algorithm>

class SimulatedMatcher::Session final : public MatcherSession {
public:
    explicit Session(SimulatedMatcher &owner) : m_owner(owner) { ++m_owner.m_openSessions; }
    ~Session() override { --m_owner.m_openSessions; }

    int verify(const QByteArray &stored, int storedSize, const QByteArray &other, int otherSize,
        int *verdict) override
    {
        // Read on every call, so the switch also affects sessions already open; verdict is left
        // unwritten.
        if (m_owner.m_failing)
            return kVerifyFailure;
        // A size of 500 for 384 bytes is cut to 384, a negative one to 0.
        const QByteArrayView first(stored.constData(), std::clamp<qsizetype>(storedSize, 0, stored.size()));
        const QByteArrayView second(other.constData(), std::clamp<qsizetype>(otherSize, 0, other.size()));
        *verdict = SimulatedFinger::sameFinger(first, second) ? 1 : 0;
        return 0;
    }

private:
    SimulatedMatcher &m_owner;
};

std::unique_ptr<MatcherSession> SimulatedMatcher::create()
{
    return std::make_unique<Session>(*this);
}
