#pragma once

class QCoreApplication;

// The finder's identity and language, set before its first window: the name "Quorvel", its
// version, and Qt's own texts in Portuguese.
namespace FinderApplication
{

inline constexpr char16_t kVersion[] = u"1.5";

void setUp(QCoreApplication &app);

} // namespace FinderApplication
