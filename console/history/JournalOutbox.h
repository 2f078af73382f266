#pragma once

#include "history/OutboxRow.h"

#include <QList>
#include <QString>

#include <optional>

// The local journal (Historico.db) as the outbox of the shared server: the rows after the one
// the server is known to have (servidor.ultimo_enviado), and that mark. A connection of its own,
// on the thread that made this object, set up as every connection to the journal is
// (JournalSchema::connect: the writer's lock is waited for a while rather than failed on).
class JournalOutbox {
public:
    JournalOutbox(QString path, QString connectionName);
    ~JournalOutbox();
    JournalOutbox(const JournalOutbox &) = delete;
    JournalOutbox &operator=(const JournalOutbox &) = delete;

    // False, with the reason in `error`, when the file is not there yet or cannot be opened:
    // the journal makes it, never the outbox.
    bool open(QString *error);
    bool isOpen() const;

    // The id of the last row the server has.
    std::optional<qint64> sentMark(QString *error) const;
    std::optional<qint64> countAfter(qint64 id, QString *error) const;
    // At most `limit` rows after `id`, in id order.
    std::optional<QList<OutboxRow>> rowsAfter(qint64 id, int limit, QString *error) const;
    // The server has every row up to `id`. The mark only ever goes forward.
    bool markSent(qint64 id, QString *error);

private:
    QString m_path;
    QString m_connectionName;
};
