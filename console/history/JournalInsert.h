#pragma once

#include "history/JournalBatch.h"

#include <QString>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// The journal's insert, prepared once on the writer's connection and fed each row's texts as
// the UTF-8 bytes its batch packed. Through Qt SQL a row cost seven variants and seven UTF-16
// texts that SQLite turned back into UTF-8, each with allocations of its own: at a flood's rate
// that was a fifth of the writer's thread. It speaks to the SQLite library under Qt's driver, on
// the driver's own connection, so the transactions and the file stay the driver's.
class JournalInsert {
public:
    // Prepares the statement on an open connection of Qt's SQLite driver; see isValid().
    explicit JournalInsert(const QSqlDatabase &db);
    ~JournalInsert();
    JournalInsert(const JournalInsert &) = delete;
    JournalInsert &operator=(const JournalInsert &) = delete;

    bool isValid() const { return m_statement != nullptr; }
    // Runs a statement without results on the connection (a transaction's start or end).
    bool execute(const char *sql);
    // Adds one row; false when the file refused it (error() says why).
    bool insert(const JournalBatch::Row &row);
    // The id of the row inserted last.
    qint64 lastId() const;
    QString error() const { return m_error; }

private:
    void fail(int code);

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_statement = nullptr;
    QString m_error;
};
