#pragma once

// An update channel for the upload's tests: it records every write and, a moment after
// each, answers from a script, the way a loader answers a line.
#include "maint/UpdateChannel.h"

#include <QList>
#include <QTimer>

class ScriptedChannel final : public UpdateChannel
{
    Q_OBJECT

public:
    QList<QByteArray> written;
    // One answer per write, in order; an empty answer (or none left) says nothing.
    QList<QByteArray> answers;
    // Writes after this many fail (negative: never).
    int failAfter = -1;
    // Each answer arrives one byte per chunk, as a slow line delivers it.
    bool bytewise = false;

    bool write(const QByteArray &bytes) override
    {
        if (failAfter >= 0 && written.size() >= failAfter)
            return false;
        written.append(bytes);
        const QByteArray answer = answers.isEmpty() ? QByteArray() : answers.takeFirst();
        if (answer.isEmpty())
            return true;
        QTimer::singleShot(0, this, [this, answer] {
            if (!bytewise) {
                emit received(answer);
                return;
            }
            for (const char byte : answer)
                emit received(QByteArray(1, byte));
        });
        return true;
    }
    QString errorString() const override { return QStringLiteral("scripted failure"); }
};
