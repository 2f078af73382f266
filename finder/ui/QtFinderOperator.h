#pragma once

#include "FinderOperator.h"

#include <QPointer>

#include <functional>

class QWidget;

// The finder's messages as message boxes over the main window, and the busy cursor. A message
// box is modal to the window but does not hold up the caller: the discovery or the settings
// change that showed it goes on behind it.
class QtFinderOperator final : public FinderOperator
{
public:
    ~QtFinderOperator() override;

    void setParentWindow(QWidget *window) { m_parent = window; }
    // Called as each message box closes.
    void setMessageClosed(std::function<void()> closed) { m_messageClosed = std::move(closed); }

    void inform(const QString &title, const QString &text) override;
    void setBusy(bool busy) override;

private:
    QPointer<QWidget> m_parent;
    bool m_busy = false;
    std::function<void()> m_messageClosed;
};
