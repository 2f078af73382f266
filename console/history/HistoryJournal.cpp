/*
 * Keeps the history in an SQLite file and divides the work between the caller's thread and one
 * writer thread. Opening first checks or creates the file over a short-lived connection, moves an
 * unusable one aside, and only then starts the writer. Rows reach the writer through a shared
 * queue, retention and the final stop reach it as posted calls, and its results come back as
 * signals. The writer pointer doubles as the open flag: while it is null, rows are dropped and
 * reads return nothing.
 */
#include "history/HistoryJournal.h"

#include "Clock.h"
#include "DamagedFile.h"
#include "history/JournalSchema.h"
#include "history/JournalWriter.h"
#include "operator/Operator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

Q_LOGGING_CATEGORY(lcJournal, "zpt.history.journal", QtWarningMsg)

namespace {

const QString kTitle = QStringLiteral("Histórico");
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
// The last batch at exit waits for the disk, never for ever.
constexpr int kStopWaitMs = 15000;

// One connection for as long as a job on this thread takes.
class ScopedConnection {
public:
    ScopedConnection(const QString &path, QString name)
        : m_name(std::move(name)), m_db(JournalSchema::connect(path, m_name))
    {
    }
    ~ScopedConnection()
    {
        // Qt wants no handle left on a connection when its name is removed, so the member is
        // emptied first. Queries on db() must be gone by then too, which holds when they are
        // declared after this object.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

} // namespace

// Connection names are shared by the whole process, so the object's address in hexadecimal keeps
// two journals from taking each other's connections.
HistoryJournal::HistoryJournal(const Clock &clock, Operator &op, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_operator(op)
    , m_connectionPrefix(QStringLiteral("historico-%1").arg(quintptr(this), 0, 16))
{
}

HistoryJournal::~HistoryJournal()
{
    // The thread is a child of this object, and destroying a QThread that still runs would abort
    // the program.
    close();
}

// Any journal already open is closed first. When prepare() fails the writer stays null, so
// isOpen() is false and append() ignores its rows.
bool HistoryJournal::open(const QString &path)
{
    close();
    m_path = path;
    if (!prepare())
        return false;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("Historico"));
    // The writer gets no parent, because an object with a parent cannot be moved to another
    // thread; close() deletes it instead.
    m_writer = new JournalWriter(m_path, m_connectionPrefix + QStringLiteral("-escrita"), m_queue);
    m_writer->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_writer, &JournalWriter::start);
    connect(m_writer, &JournalWriter::written, this, &HistoryJournal::written);
    connect(m_writer, &JournalWriter::retained, this, &HistoryJournal::retained);
    connect(m_writer, &JournalWriter::failed, this, &HistoryJournal::reportFailure);
    connect(m_writer, &JournalWriter::recovered, this, [this] {
        m_operator.notify(kTitle, QStringLiteral("O histórico %1 voltou a ser gravado; nenhum registro foi perdido.")
                                      .arg(QDir::toNativeSeparators(m_path)));
    });
    // The thread emits started before its event loop runs, so JournalWriter::start comes ahead of
    // the retention posted below.
    m_thread->start();
    m_daily = m_clock.createTimer();
    m_daily->onTimeout([this] {
        applyRetention();
        m_daily->start(kDayMs);
    });
    m_daily->start(kDayMs);
    applyRetention();
    return true;
}

bool HistoryJournal::prepare()
{
    QString reason;
    if (openAsJournal(&reason))
        return true;
    // A file that is there but is no journal is kept aside for a new one; when there is none,
    // the folder itself refuses the file.
    if (QFile::exists(m_path)) {
        putAside(reason);
        if (openAsJournal(&reason))
            return true;
    }
    m_operator.notify(kTitle,
        QStringLiteral("Não foi possível criar o histórico %1: %2.\nOs acessos desta sessão ficam apenas na tela.")
            .arg(QDir::toNativeSeparators(m_path), reason),
        MessageIcon::Error);
    return false;
}

bool HistoryJournal::openAsJournal(QString *reason) const
{
    // The connection closes when this method returns, so putAside() never renames a file that is
    // still held open here.
    ScopedConnection file(m_path, m_connectionPrefix + QStringLiteral("-abertura"));
    const JournalSchema::Check check = JournalSchema::check(file.db());
    // The check comes before create(), so a file that is not usable as a journal gets no tables
    // written into it.
    if (!check.usable) {
        *reason = check.reason;
        return false;
    }
    return JournalSchema::create(file.db(), JournalSchema::firstIdAt(m_clock.nowMSecsSinceEpoch()), reason);
}

void HistoryJournal::putAside(const QString &reason)
{
    const DamagedFile::KeptAside kept = DamagedFile::keepAside(m_path, m_clock.now());
    const QString &aside = kept.path;
    const bool moved = kept.moved;
    // A log of changes left beside the old file belongs to it: a new file would replay it.
    for (const QString &suffix : { QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        // A side file that cannot be renamed is deleted, since it must not stay under the
        // journal's name.
        if (QFile::exists(m_path + suffix) && !QFile::rename(m_path + suffix, aside + suffix))
            QFile::remove(m_path + suffix);
    }
    qCWarning(lcJournal).noquote() << "journal" << m_path << "unusable:" << reason << "kept as" << aside;
    const QString text = moved
        ? QStringLiteral("O histórico %1 não pôde ser usado: %2.\nEle foi guardado como %3 e um histórico novo foi iniciado.")
              .arg(QDir::toNativeSeparators(m_path), reason, QDir::toNativeSeparators(aside))
        : QStringLiteral("O histórico %1 não pôde ser usado: %2.\nNão foi possível guardá-lo como %3.")
              .arg(QDir::toNativeSeparators(m_path), reason, QDir::toNativeSeparators(aside));
    m_operator.notify(kTitle, text, MessageIcon::Warning);
}

// Reads over its own connection on the caller's thread, so rows still waiting in the queue are not
// included. The newest ids are picked first and then turned round: with ids 1 to 10 and a limit of
// 3, the query gives 10, 9, 8 and the caller gets 8, 9, 10.
QList<HistoryRow> HistoryJournal::newestRows(int limit) const
{
    QList<HistoryRow> rows;
    if (!isOpen() || limit <= 0)
        return rows;
    ScopedConnection file(m_path, m_connectionPrefix + QStringLiteral("-leitura"));
    QSqlQuery query(file.db());
    // Forward-only spares Qt from caching rows that are read just once.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM historico ORDER BY id DESC LIMIT %2")
                        .arg(QLatin1String(JournalSchema::kColumns))
                        .arg(limit))) {
        qCWarning(lcJournal).noquote() << "cannot read" << m_path << ":" << query.lastError().text();
        return rows;
    }
    // No room reserved for the limit: a fresh journal has no row, and a reservation the size
    // of a whole page would only raise the allocator's threshold for returning memory.
    while (query.next())
        rows.append(JournalSchema::rowOf(query));
    std::reverse(rows.begin(), rows.end());
    return rows;
}

void HistoryJournal::append(const HistoryRow &row)
{
    if (!m_writer)
        return;
    // A full batch is written at once: at a flood's rate the rows of a whole turn of the
    // writer would hold a megabyte, here and again in the batch being written.
    if (m_queue.push(row) == JournalWriter::kBatchRows)
        QMetaObject::invokeMethod(m_writer, &JournalWriter::writeWaiting, Qt::QueuedConnection);
}

void HistoryJournal::setRetentionDays(int days)
{
    // A negative number counts as 0, which turns retention off.
    m_retentionDays = std::max(0, days);
    applyRetention();
}

void HistoryJournal::setKeepUnsent(bool keep)
{
    // Only stored here: it takes effect with the next cut, as each cut carries the value current
    // when it is posted.
    m_keepUnsent = keep;
}

void HistoryJournal::applyRetention()
{
    if (!m_writer || m_retentionDays <= 0)
        return;
    // With 30 days kept, a cut made on 31 March passes the same time on 1 March as its limit.
    const QString cutOff = JournalSchema::timeText(m_clock.now().addDays(-m_retentionDays));
    // The lambda runs on the writer's thread, so it carries copies and reads no member of this
    // object there.
    QMetaObject::invokeMethod(m_writer, [writer = m_writer, cutOff, keep = m_keepUnsent] {
        writer->retain(cutOff, keep);
    });
}

void HistoryJournal::reportFailure(const QString &reason)
{
    qCWarning(lcJournal).noquote() << "cannot write" << m_path << ":" << reason;
    m_operator.notify(kTitle,
        QStringLiteral("Não foi possível gravar no histórico %1: %2.\nOs registros esperam na memória e serão gravados assim que possível.")
            .arg(QDir::toNativeSeparators(m_path), reason),
        MessageIcon::Error);
}

// Blocks the caller until the writer's thread ends or the wait runs out. A second call finds no
// writer and returns at once.
void HistoryJournal::close()
{
    if (!m_writer)
        return;
    // The timer goes first, so that no further cut is posted behind the stop.
    m_daily.reset();
    // Posted calls run in order, so cuts requested earlier are handled before the stop.
    QMetaObject::invokeMethod(m_writer, &JournalWriter::stop);
    if (!m_thread->wait(QDeadlineTimer(kStopWaitMs))) {
        qCWarning(lcJournal).noquote() << "the journal's writer did not stop in" << kStopWaitMs
                                       << "ms;" << m_queue.size() << "rows not written to" << m_path;
        m_thread->terminate();
        m_thread->wait();
    }
    // Deleted from this thread only once its own thread has ended and can no longer be running its
    // code.
    delete m_writer;
    m_writer = nullptr;
    delete m_thread;
    m_thread = nullptr;
}
