#pragma once

#include "FinderOperator.h"

#include <QList>
#include <QString>

// Records every message and every change of the busy cursor, so tests can assert the exact
// texts and when the cursor was on.
class ScriptedFinderOperator final : public FinderOperator
{
public:
    struct Shown {
        QString title;
        QString text;
    };

    QList<Shown> shown;
    QList<bool> busyChanges; // each call of setBusy, in order
    bool busy = false;

    void inform(const QString &title, const QString &text) override
    {
        shown.append({ title, text });
    }

    void setBusy(bool on) override
    {
        busyChanges.append(on);
        busy = on;
    }
};
