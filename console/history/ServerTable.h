#pragma once

#include "history/HistoryServerAddress.h"
#include "history/OutboxRow.h"

#include <QList>
#include <QString>

// The shared server's table historico, seen from one console: the journal's columns, the
// console's name, and one row per (console, id) however often a row is sent. A connection of
// its own through Qt's QPSQL driver, on the thread that made this object. libpq finds the
// password itself (PGPASSWORD, ~/.pgpass, PGPASSFILE): none is ever given here.
class ServerTable {
public:
    // How long a connection attempt may take, and how long a statement may run, so that a
    // server that stops answering holds the sending up for a bounded time only.
    static constexpr int kConnectTimeoutS = 5;
    static constexpr int kStatementTimeoutMs = 15000;

    ServerTable(HistoryServerAddress address, QString console, QString connectionName);
    ~ServerTable();
    ServerTable(const ServerTable &) = delete;
    ServerTable &operator=(const ServerTable &) = delete;

    // Connects and makes the table when the database has none. False, with the driver's
    // reason in `error`, when the server cannot be reached or refuses.
    bool open(QString *error);
    bool isOpen() const;
    void close();

    // The rows in one transaction: all of them are on the server afterwards, or none is new.
    // A row the server has already (sent before an outage cut the answer) is left as it is.
    bool insert(const QList<OutboxRow> &rows, QString *error);

private:
    bool createTableIfMissing(QString *error);

    HistoryServerAddress m_address;
    QString m_console;
    QString m_connectionName;
};
