#pragma once

#include "maint/CollectionFile.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class Clock;
class Operator;
class TerminalLink;
class TrafficLog;

// The second generation's collection: a terminal announces its records (code 45 for all of
// them, 46 for the new ones), streams them one per unit, each acknowledged once its line is
// on the disk, and ends with 0xAA.
//
// One collection runs at a time and belongs to the channel that started it. The files have
// fixed names, so a second terminal collecting meanwhile would truncate or mix the first
// one's file: it is refused, its channel never switches to collection reception, and its
// records stay in the terminal. Units are written only from the collection's own channel.
//
// The collection ends at the end mark, and also when its channel stops receiving without it
// (the silence of a TCP channel, a new or closed connection, a serial port closed, the
// operator's cancel): the file is closed, and the traffic log and one message tell how many
// records were written where, and why a collection was cut off.
//
// The terminal lets go of every record it has sent, so a file of an earlier collection is
// never overwritten: a non-empty one is kept beside it under its name and the moment it was
// put aside ("ColetaParcialZPT2-20241214-083005.txt"), and the traffic log says where.
class StreamedCollection : public QObject
{
    Q_OBJECT

public:
    struct Parts {
        TerminalLink &link;
        Operator &op;
        TrafficLog &log;
        const Clock &clock;
        QString dataFolder;
    };

    static inline const QString kAllRecordsFile = QStringLiteral("ColetaTotalZPT2.txt");
    static inline const QString kNewRecordsFile = QStringLiteral("ColetaParcialZPT2.txt");

    explicit StreamedCollection(const Parts &parts, QObject *parent = nullptr);

    // The terminal at `channel` announced its records for `fileName` (in the data folder).
    // False when another terminal's collection is running: the channel must not receive.
    bool start(int channel, const QString &fileName);
    void RecebeColeta(int channel, const QByteArray &unit);
    // The terminal's end mark.
    void ended(int channel);

    bool isRunning() const { return m_running.has_value(); }
    std::optional<int> channel() const;
    // Lines written by the running collection.
    int written() const { return m_running ? m_running->written : 0; }

private:
    struct Running {
        int channel = 0;
        int written = 0;
        // The error of an unwritable record is shown once per collection, not once per unit.
        bool errorShown = false;
        // Where the earlier collection's file was put, when there was one.
        QString keptAside;
    };

    void stopped(int channel, const QString &why);
    void channelRemoved(int channel);
    // The collection ends before the terminal's end mark, for this reason.
    void finish(const QString &why);
    void reportUnwritable();
    bool keepAside(const QString &path);
    QString keptAsideNote() const;
    QString keptAsideSentence() const;

    Parts m_parts;
    CollectionFile m_file;
    std::optional<Running> m_running;
};
