#include "history/JournalSchema.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>

namespace JournalSchema {

namespace {

const QStringList kColumnNames { QStringLiteral("id"), QStringLiteral("datahora"),
    QStringLiteral("cracha"), QStringLiteral("estado"), QStringLiteral("terminal"),
    QStringLiteral("sentido"), QStringLiteral("tipo_terminal"), QStringLiteral("funcionario") };

// Every search the history page offers runs on one of these, newest first, so it reads only
// the rows it shows.
const char *const kCreate[] = {
    "CREATE TABLE IF NOT EXISTS historico ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " datahora TEXT NOT NULL,"
    " cracha TEXT NOT NULL,"
    " estado TEXT NOT NULL,"
    " terminal INTEGER NOT NULL,"
    " sentido TEXT NOT NULL,"
    " tipo_terminal TEXT NOT NULL,"
    " funcionario TEXT NOT NULL COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS historico_datahora ON historico (datahora)",
    "CREATE INDEX IF NOT EXISTS historico_cracha ON historico (cracha, datahora)",
    "CREATE INDEX IF NOT EXISTS historico_funcionario ON historico (funcionario, datahora)",
    "CREATE INDEX IF NOT EXISTS historico_terminal ON historico (terminal, datahora)",
    "CREATE INDEX IF NOT EXISTS historico_estado ON historico (estado, datahora)",
    // The last row a history server has (see the forwarder); 0 while there is none.
    "CREATE TABLE IF NOT EXISTS servidor (ultimo_enviado INTEGER NOT NULL)",
    "INSERT INTO servidor (ultimo_enviado) SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM servidor)",
};

bool exec(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

int writeTimeText(const QDateTime &at, char (&text)[kTimeLength])
{
    // Written for every row and read back by the hundred thousand: by hand, since Qt's
    // formatting and parsing with a pattern cost microseconds a row.
    if (!at.isValid())
        return 0;
    const QDate d = at.date();
    const QTime t = at.time();
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    put(0, d.year(), 4);
    text[4] = '-';
    put(5, d.month(), 2);
    text[7] = '-';
    put(8, d.day(), 2);
    text[10] = 'T';
    put(11, t.hour(), 2);
    text[13] = ':';
    put(14, t.minute(), 2);
    text[16] = ':';
    put(17, t.second(), 2);
    text[19] = '.';
    put(20, t.msec(), 3);
    return kTimeLength;
}

QString timeText(const QDateTime &at)
{
    char text[kTimeLength];
    const int length = writeTimeText(at, text);
    return length > 0 ? QString::fromLatin1(text, length) : QString();
}

QDateTime timeOf(const QString &text)
{
    if (text.size() != 23)
        return {};
    const auto number = [&text](int at, int digits, bool *ok) {
        int value = 0;
        for (int i = 0; i < digits; ++i) {
            const char16_t c = text.at(at + i).unicode();
            if (c < u'0' || c > u'9')
                *ok = false;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    bool ok = true;
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    const QTime time(number(11, 2, &ok), number(14, 2, &ok), number(17, 2, &ok), number(20, 3, &ok));
    if (!ok || !date.isValid() || !time.isValid())
        return {};
    // The local offset of the row's hour, worked out once per hour met: a local time built
    // from its date and time looks at the time-zone rules each time.
    thread_local QHash<qint64, int> offsets;
    const qint64 hour = date.toJulianDay() * 24 + time.hour();
    auto offset = offsets.constFind(hour);
    if (offset == offsets.cend()) {
        if (offsets.size() > 100000)
            offsets.clear();
        offset = offsets.insert(hour, QDateTime(date, QTime(time.hour(), 30)).offsetFromUtc());
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, *offset);
}

namespace {

// Every connection to the journal is used by the one thread that opened it (Qt's rule for a
// connection), so SQLite need not lock around each of its calls, nor count its memory: on the
// writer's thread the locks took a twentieth of its time at a flood's rate. This must be said
// before the process's first connection; said later, SQLite refuses it and goes on as it was.
void configureLibrary()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(configured);
}

} // namespace

QSqlDatabase connect(const QString &path, const QString &connectionName)
{
    configureLibrary();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    // A writer and a reader meet on the file's lock for a moment now and then; waiting a
    // little beats failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open()) {
        QSqlQuery query(db);
        // Every commit reaches the disk before the next: a power cut loses no row that was
        // written, and it costs the writer's thread one flush per batch, not the window.
        query.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    return db;
}

Check check(QSqlDatabase &db)
{
    if (!db.isOpen())
        return { false, db.lastError().text() };
    QSqlQuery tables(db);
    if (!tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        return { false, QStringLiteral("não é um banco de dados SQLite legível (%1)").arg(tables.lastError().text()) };
    QStringList names;
    while (tables.next())
        names.append(tables.value(0).toString());
    if (names.isEmpty())
        return { true, {} };
    if (!names.contains(QStringLiteral("historico")))
        return { false, QStringLiteral("não contém a tabela historico (tabelas: %1)").arg(names.join(QStringLiteral(", "))) };
    QSqlQuery columns(db);
    if (!columns.exec(QStringLiteral("PRAGMA table_info(historico)")))
        return { false, columns.lastError().text() };
    QStringList found;
    while (columns.next())
        found.append(columns.value(1).toString());
    if (found != kColumnNames)
        return { false, QStringLiteral("a tabela historico tem outras colunas (%1)").arg(found.join(QStringLiteral(", "))) };
    // The newest row is read at every start; a file damaged there says so now.
    QSqlQuery newest(db);
    if (!newest.exec(QStringLiteral("SELECT max(id) FROM historico")))
        return { false, newest.lastError().text() };
    return { true, {} };
}

bool create(QSqlDatabase &db, qint64 firstId, QString *error)
{
    QSqlQuery existing(db);
    const bool isNew = existing.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'historico'"))
        && !existing.next();
    existing.finish();
    QSqlQuery mode(db);
    if (!mode.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !mode.next()
        || mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) {
        if (error)
            *error = QStringLiteral("o modo WAL não pôde ser ligado (%1)").arg(mode.lastError().text());
        return false;
    }
    for (const char *sql : kCreate) {
        if (!exec(db, QLatin1String(sql), error))
            return false;
    }
    if (!isNew || firstId <= 1)
        return true;
    // Where a new journal's numbers start. A history server tells the rows of a console apart
    // by their number; a journal started anew (the old one damaged or deleted) must never
    // number a row as one the server already has.
    QSqlQuery start(db);
    start.prepare(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('historico', ?)"));
    start.bindValue(0, firstId - 1);
    if (start.exec())
        return true;
    if (error)
        *error = start.lastError().text();
    return false;
}

qint64 firstIdAt(qint64 msecsSinceEpoch)
{
    // A thousand numbers a millisecond since the journal began: no console writes rows that
    // fast, so a later journal's first number is above every number of an earlier one.
    return msecsSinceEpoch * 1000;
}

HistoryRow rowOf(const QSqlQuery &query)
{
    return { timeOf(query.value(1).toString()), query.value(2).toString(),
        query.value(3).toString(), query.value(4).toInt(), query.value(5).toString(),
        query.value(6).toString(), query.value(7).toString() };
}

} // namespace JournalSchema
