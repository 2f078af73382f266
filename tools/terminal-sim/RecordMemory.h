#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>

class SimulatedTerminal;

// The records a simulated terminal stored while it worked alone, and how it hands them to
// the console when asked:
// - "NN;13;": one message "<own number>;13;" followed by every record in its 30-character
//   form (the first generation's collection), no separator between them;
// - "NN;45;" (every record) and "NN;46;" (those not yet collected): the same code back, then
//   one 32-character unit, the next one after each 0x06, and 0xAA after the last
//   acknowledgement; a unit counts as collected once acknowledged;
// - "NN;44;": forgets every record and answers "<own number>;44;".
// A unit is badge (16 digits), date ddmmyy, time hhmmss, first code, second code (2 + 2
// characters); its 30-character form keeps the first character of each code.
//
// The terminal's failure mode applies to the stream: silent-after=N stops after N
// acknowledged units (no more units, no end mark); garbage sends seeded random bytes in
// place of every unit. The other modes concern rows the console sends and change nothing here.
class RecordMemory : public QObject
{
    Q_OBJECT

public:
    static constexpr int kUnitLength = 32;

    explicit RecordMemory(SimulatedTerminal &terminal);

    // Appends `count` records: badges 1, 2, ... (after those already stored), on 14/12/24
    // from 08:00:00 one second apart, first code "E1" or "S1" in turn, second code "01".
    void generate(int count);
    // Appends the records of a text file: one 32-character unit per line; empty lines and
    // lines starting with "#" are skipped. Nothing is appended when a line is wrong.
    bool loadFile(const QString &path, QString *error);
    QList<QByteArray> units() const;
    int count() const { return int(m_records.size()); }
    int uncollected() const;
    // The first generation's form of a unit.
    static QByteArray firstGenerationRecord(const QByteArray &unit);

signals:
    // The console answered the end mark; `sent` units were acknowledged.
    void collectionFinished(int sent);
    // The failure mode stopped the stream after `sent` acknowledged units.
    void collectionStopped(int sent);
    void formatted();

private:
    struct Stored {
        QByteArray unit;
        bool collected = false;
    };
    enum class Stream { Idle, AwaitingAck, AwaitingTerminator };

    void commandReceived(int code);
    void controlReceived(char byte);
    void startStream(int code, bool onlyNew);
    void sendNext();

    SimulatedTerminal &m_terminal;
    QList<Stored> m_records;
    int m_badges = 0;
    Stream m_stream = Stream::Idle;
    QList<qsizetype> m_streaming; // indexes into m_records
    qsizetype m_next = 0;
    QRandomGenerator m_garbage;
};
