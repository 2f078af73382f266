#pragma once

#include <QString>

#include <compare>
#include <optional>

// A version "major.minor.patch" ("2.1.11"), compared as one ordered version: the major
// number first, then the minor, then the patch, so 2.2.05 is newer than 2.1.11 and 2.10.3
// newer than 2.9.9.
struct VersionNumber {
    int major = 0;
    int minor = 0;
    int patch = 0;

    // Exactly three groups of one to four decimal digits joined by "."; blanks and line ends
    // around the text are forgiven, nothing else is.
    static std::optional<VersionNumber> parse(const QString &text);

    friend auto operator<=>(const VersionNumber &, const VersionNumber &) = default;
};
