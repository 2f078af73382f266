#pragma once

#include "history/HistoryRow.h"
#include "history/JournalQueue.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class Clock;
class ClockTimer;
class JournalWriter;
class Operator;
class QThread;

// The access history on disk (Historico.db, SQLite): every row the console writes is in the
// file within a fifth of a second, and stays there through an exit, a crash or a power cut.
// append() costs the window a lock and a copy; a writer thread does the rest (JournalWriter).
// A damaged or foreign file is kept aside under a new name and a new journal starts.
// Retention deletes the rows older than a number of days at the start and once a day.
class HistoryJournal : public QObject {
    Q_OBJECT

public:
    static constexpr auto kFileName = "Historico.db";

    HistoryJournal(const Clock &clock, Operator &op, QObject *parent = nullptr);
    ~HistoryJournal() override;

    // Opens the journal at path, creating it when missing. False when there is no journal at
    // all (the operator was told why); the console then goes on without one.
    bool open(const QString &path);
    bool isOpen() const { return m_writer != nullptr; }
    QString path() const { return m_path; }

    // The newest rows of the file, oldest first, at most limit of them.
    QList<HistoryRow> newestRows(int limit) const;

    void append(const HistoryRow &row);

    // 0 keeps everything. The first cut runs at once, the next ones once a day.
    void setRetentionDays(int days);
    int retentionDays() const { return m_retentionDays; }
    // While a history server is missing rows, retention leaves them alone.
    void setKeepUnsent(bool keep);

    // Writes what is waiting and closes the file: every row appended before is on disk.
    void close();

signals:
    void written(qint64 lastId);
    void retained(qint64 deleted);

private:
    // The file as it is, or moved aside for a new one; false when not even a new one opens.
    bool prepare();
    // The file opened, checked and made a journal where it lacks tables; false with *reason.
    bool openAsJournal(QString *reason) const;
    void putAside(const QString &reason);
    void applyRetention();
    void reportFailure(const QString &reason);

    const Clock &m_clock;
    Operator &m_operator;
    QString m_path;
    QString m_connectionPrefix;
    JournalQueue m_queue;
    QThread *m_thread = nullptr;
    JournalWriter *m_writer = nullptr;
    std::unique_ptr<ClockTimer> m_daily;
    int m_retentionDays = 0;
    bool m_keepUnsent = false;
};
