/*
 * Opens a SQLite journal under a named Qt connection, creates its tables if absent, and fills it
 * with rows computed from a running number, so a test can recompute what any row should hold. The
 * constructor does the setup and records the outcome, which callers check through isReady() before
 * using the rest. Methods fetch the connection by name rather than keeping a handle, so each
 * object needs its own connection name.
 */
#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A local journal (Historico.db) with the console journal's tables, written here the way the
// console's writer does: rows in one transaction per call, WAL mode, the mark of what the server
// has in servidor.ultimo_enviado.
class JournalFile {
public:
    explicit JournalFile(QString path, QString connection)
        : m_path(std::move(path))
        , m_connection(std::move(connection))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        // Connect options only take effect at open(), so they are set first; a locked database is
        // then retried for up to 5000 ms.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        // The && chain stops at the first failure. Reopening an existing file keeps its rows and
        // mark, since the seed row goes in only when servidor is empty.
        m_ready = db.open()
            && run(QStringLiteral("PRAGMA journal_mode=WAL"))
            && run(QStringLiteral("CREATE TABLE IF NOT EXISTS historico (id INTEGER PRIMARY KEY "
                                  "AUTOINCREMENT, datahora TEXT, cracha TEXT, estado TEXT, "
                                  "terminal INTEGER, sentido TEXT, tipo_terminal TEXT, "
                                  "funcionario TEXT)"))
            && run(QStringLiteral("CREATE TABLE IF NOT EXISTS servidor (ultimo_enviado INTEGER NOT NULL)"))
            && run(QStringLiteral("INSERT INTO servidor SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM servidor)"));
    }
    ~JournalFile()
    {
        // The temporary handle is gone by the end of this statement, so removeDatabase() finds no
        // handle still in use.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    JournalFile(const JournalFile &) = delete;
    JournalFile &operator=(const JournalFile &) = delete;

    bool isReady() const { return m_ready; }
    const QString &path() const { return m_path; }

    // What row n of a test holds, column by column after the id.
    static QVariantList values(qint64 n)
    {
        const QDateTime at = QDateTime(QDate(2027, 1, 4), QTime(8, 0)).addMSecs(n * 1500);
        return { at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
            QString::number(100000 + n), n % 7 == 0 ? QStringLiteral("Bloqueado") : QStringLiteral("Liberado"),
            int(n % 4 + 1), n % 2 ? QStringLiteral("Saída") : QStringLiteral("Entrada"),
            QStringLiteral("Catraca ZPT II"), QStringLiteral("Funcionário %1").arg(n) };
    }

    // `count` more rows, in one transaction; the journal numbers them.
    bool append(int count)
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (!db.transaction())
            return false;
        {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO historico (datahora, cracha, estado, terminal, "
                                         "sentido, tipo_terminal, funcionario) VALUES (?, ?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < count; ++i) {
                // Values bind by position, so their order in values() must match the column list
                // above.
                for (const QVariant &value : values(++m_appended))
                    query.addBindValue(value);
                if (!query.exec()) {
                    query.finish();
                    db.rollback();
                    return false;
                }
            }
        }
        return db.commit();
    }
    qint64 appended() const { return m_appended; }

    // Returns -1 if the read fails or finds no row; 0 is the seeded starting mark.
    qint64 mark()
    {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        return query.exec(QStringLiteral("SELECT ultimo_enviado FROM servidor")) && query.next()
            ? query.value(0).toLongLong()
            : -1;
    }
    bool setMark(qint64 id)
    {
        return run(QStringLiteral("UPDATE servidor SET ultimo_enviado = %1").arg(id));
    }

private:
    bool run(const QString &statement)
    {
        QSqlQuery query(QSqlDatabase::database(m_connection, false));
        return query.exec(statement);
    }

    QString m_path;
    QString m_connection;
    bool m_ready = false;
    // Last n passed to values(); starts at 0 for each object, even over a file that already has
    // rows.
    qint64 m_appended = 0;
};
