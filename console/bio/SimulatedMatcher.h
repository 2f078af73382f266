#pragma once

#include "bio/FingerprintMatcher.h"

// The matcher on a platform without the fingerprint library: two templates are of the same
// finger when SimulatedFinger says so. It can be told to fail every comparison.
class SimulatedMatcher final : public FingerprintMatcher {
public:
    static constexpr int kVerifyFailure = -1;

    std::unique_ptr<MatcherSession> create() override;

    void setFailing(bool failing) { m_failing = failing; }
    bool failing() const { return m_failing; }
    // Sessions created and not yet deleted: a search must leave none behind.
    int openSessions() const { return m_openSessions; }

private:
    class Session;
    bool m_failing = false;
    int m_openSessions = 0;
};
