/*
 * Runs one journal query on a worker thread and hands its rows to the application's thread in
 * chunks, followed by a closing outcome. Each search has a shared Run token, which carries the
 * cancel flag to the worker and tells the owner whose results are arriving. Results whose token is
 * no longer the current one are dropped, so a late thread cannot disturb a newer search.
 */
#include "history/HistorySearch.h"

#include "history/JournalSchema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

namespace {

// A search still reading when its owner goes is left to end by itself after this.
constexpr int kStopWaitMs = 2000;

} // namespace

// Held by both the owner and the worker, so the flag outlives whichever goes first.
struct HistorySearch::Run {
    std::atomic_bool cancelled = false;
};

HistorySearch::HistorySearch(QObject *parent) : QObject(parent)
{
}

HistorySearch::~HistorySearch()
{
    cancel();
    // A statement cannot be interrupted from here; one that reads on past the wait ends by
    // itself, and what it finds goes nowhere.
    if (m_thread)
        m_thread->wait(QDeadlineTimer(kStopWaitMs));
}

void HistorySearch::start(const QString &journalPath, const HistoryQuery &query)
{
    cancel();
    auto run = std::make_shared<Run>();
    m_running = run;
    const QPointer<HistorySearch> self(this);
    // Built before the thread starts, so the worker needs nothing from this object or the caller's
    // query.
    const HistoryQuery::Sql sql = query.sql();
    m_thread = QThread::create([self, run, journalPath, sql] {
        QElapsedTimer elapsed;
        elapsed.start();
        Outcome outcome;
        // Rows go to the window's thread, where the search may meanwhile be gone or superseded.
        const auto send = [&self, &run](QList<HistoryRow> &chunk) {
            // Posted to the application object, which does not depend on this search still
            // existing; self is tested only when the call runs there. The exchange leaves the
            // chunk empty for the next rows.
            QMetaObject::invokeMethod(qApp, [self, run, rows = std::exchange(chunk, {})]() mutable {
                if (self)
                    self->deliver(run, std::move(rows));
            });
        };
        const QString name = QStringLiteral("historico-pesquisa-%1").arg(quintptr(run.get()), 0, 16);
        {
            QSqlDatabase db = JournalSchema::connect(journalPath, name);
            QSqlQuery select(db);
            select.setForwardOnly(true);
            const bool prepared = db.isOpen()
                && select.prepare(QStringLiteral("SELECT %1 FROM historico%2 ORDER BY datahora DESC, id DESC LIMIT %3")
                                      .arg(QLatin1String(JournalSchema::kColumns), sql.where)
                                      .arg(kMaxRows + 1));
            for (int i = 0; prepared && i < sql.values.size(); ++i)
                select.bindValue(i, sql.values.at(i));
            if (!prepared || !select.exec()) {
                outcome.error = db.isOpen() ? select.lastError().text() : db.lastError().text();
            } else {
                QList<HistoryRow> chunk;
                chunk.reserve(kChunkRows);
                while (!run->cancelled && select.next()) {
                    if (outcome.rows == kMaxRows) {
                        outcome.more = true;
                        break;
                    }
                    chunk.append(JournalSchema::rowOf(select));
                    ++outcome.rows;
                    if (chunk.size() == kChunkRows) {
                        send(chunk);
                        // The list sent took its storage along, so room is reserved again.
                        chunk.reserve(kChunkRows);
                    }
                }
                if (select.lastError().isValid() && !run->cancelled && !outcome.more)
                    outcome.error = select.lastError().text();
                if (!chunk.isEmpty())
                    send(chunk);
            }
            outcome.cancelled = run->cancelled;
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        outcome.elapsedMs = elapsed.elapsed();
        // Posted after the last chunk to the same receiver, so the outcome arrives behind all the
        // rows.
        QMetaObject::invokeMethod(qApp, [self, run, outcome] {
            if (self)
                self->end(run, outcome);
        });
    });
    m_thread->setObjectName(QStringLiteral("Pesquisa"));
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start();
}

void HistorySearch::cancel()
{
    if (!m_running)
        return;
    m_running->cancelled = true;
    // Cleared before the signal, so a slot may start a new search from it.
    m_running = nullptr;
    Outcome outcome;
    outcome.cancelled = true;
    emit finished(outcome);
}

void HistorySearch::deliver(const std::shared_ptr<Run> &run, QList<HistoryRow> rows)
{
    if (run == m_running)
        emit found(rows);
}

void HistorySearch::end(const std::shared_ptr<Run> &run, Outcome outcome)
{
    // A cancelled search has already had its finished() from cancel(), and this keeps it from
    // getting a second.
    if (run != m_running)
        return;
    m_running = nullptr;
    emit finished(outcome);
}
