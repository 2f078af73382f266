#pragma once

#include "TrafficCapture.h"

#include <QList>
#include <QString>

class LogPaneModel;
class Operator;

// "Salvar..." of the traffic log: both panes, merged in the order their lines were appended,
// into a capture file that a person can read and the terminal simulator can replay.
class TrafficSaver
{
public:
    // The records of both panes, oldest first; a line without bytes is a note.
    static QList<CaptureRecord> records(const LogPaneModel &received, const LogPaneModel &sent);

    // Asks the operator for a file (proposed in `folder`) and writes the capture there; tells
    // the operator when there is nothing to save or the file cannot be written. True when
    // a file was written.
    static bool save(const LogPaneModel &received, const LogPaneModel &sent, Operator &op,
        const QString &folder);
};
