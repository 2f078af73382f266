#pragma once

#include "history/HistoryQuery.h"
#include "history/HistoryRow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QThread;

// A search of the journal, on a thread of its own with a connection of its own, so the window
// and the journal's writer go on while it reads. Rows come newest first, in chunks, as they
// are read; at most kMaxRows of them (the page's bound), and finished() says whether there
// were more. A new search or cancel() drops what the previous one had still to say.
class HistorySearch : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxRows = 100000;
    static constexpr int kChunkRows = 2000;

    struct Outcome {
        int rows = 0;
        bool more = false; // rows beyond kMaxRows were left out
        bool cancelled = false;
        QString error; // empty when the search ran to its end
        qint64 elapsedMs = 0;
    };

    explicit HistorySearch(QObject *parent = nullptr);
    ~HistorySearch() override;

    void start(const QString &journalPath, const HistoryQuery &query);
    void cancel();
    bool isRunning() const { return m_running != nullptr; }

signals:
    void found(const QList<HistoryRow> &rows);
    void finished(const HistorySearch::Outcome &outcome);

private:
    struct Run;
    void deliver(const std::shared_ptr<Run> &run, QList<HistoryRow> rows);
    void end(const std::shared_ptr<Run> &run, Outcome outcome);

    std::shared_ptr<Run> m_running;
    // The newest search's thread; a cancelled one ends by itself and deletes itself.
    QPointer<QThread> m_thread;
};
