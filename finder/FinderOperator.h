#pragma once

#include <QString>

// Everything the finder's core tells the person at the screen. The program shows a message
// box and the busy cursor; tests record what was shown. Nothing here waits for the person:
// the core goes on as soon as a message has been handed over.
class FinderOperator
{
public:
    virtual ~FinderOperator() = default;

    // A message box with the information icon. The text may hold carriage returns where the
    // message breaks into lines.
    virtual void inform(const QString &title, const QString &text) = 0;
    // The busy cursor on or off; calling it twice the same way changes nothing.
    virtual void setBusy(bool busy) = 0;
};
