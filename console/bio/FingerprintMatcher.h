#pragma once

#include <QByteArray>

#include <memory>

// A matcher of the fingerprint library, alive for one search: created before the first
// comparison and deleted (by destroying it) when the search ends, whichever way it ends.
class MatcherSession {
public:
    virtual ~MatcherSession() = default;
    // The stored template with its own byte count first, the other one second. Result 0 =
    // compared, and *verdict is 1 for the same finger; anything else is a failure.
    virtual int verify(const QByteArray &stored, int storedSize, const QByteArray &other,
        int otherSize, int *verdict)
        = 0;
};

// Compares fingerprint templates.
class FingerprintMatcher {
public:
    virtual ~FingerprintMatcher() = default;
    virtual std::unique_ptr<MatcherSession> create() = 0;
};
