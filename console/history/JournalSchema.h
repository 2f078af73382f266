#pragma once

#include "history/HistoryRow.h"

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// The journal's tables in SQLite, and what every connection to it sets up first.
namespace JournalSchema {

// Dates are kept as text in this form: it sorts as time does and reads the same everywhere.
inline constexpr auto kTimeFormat = "yyyy-MM-ddTHH:mm:ss.zzz";

// The columns a row is read back with, in HistoryRow's order (after the id).
inline constexpr auto kColumns =
    "id, datahora, cracha, estado, terminal, sentido, tipo_terminal, funcionario";

QString timeText(const QDateTime &at);
// The same as its kTimeLength characters; 0 for a time that is not valid.
inline constexpr int kTimeLength = 23;
int writeTimeText(const QDateTime &at, char (&text)[kTimeLength]);
QDateTime timeOf(const QString &text);

// A connection of its own to the file, named so that it stays apart from every other;
// WAL lets the writer, the searches and the forwarder work on the file at once.
QSqlDatabase connect(const QString &path, const QString &connectionName);

// What a file is: a journal (or empty, so it can become one), or something else, said in
// words for the operator.
struct Check {
    bool usable = false;
    QString reason;
};
Check check(QSqlDatabase &db);
// Creates what is missing of the tables and indexes; false with *error when it cannot. A new
// journal numbers its first row firstId (see firstIdAt).
bool create(QSqlDatabase &db, qint64 firstId, QString *error);
// The first row number of a journal begun at this moment.
qint64 firstIdAt(qint64 msecsSinceEpoch);

// The row a query of kColumns stands on.
HistoryRow rowOf(const QSqlQuery &query);

} // namespace JournalSchema
