#pragma once

#include <QString>

#include <optional>

// Where the access history goes when several consoles share one: the value of
// [Historico] Banco in Config.ini, "postgresql://usuario@servidor:5432/base". It carries no
// password: that stays where libpq looks for one (PGPASSWORD, ~/.pgpass or the file PGPASSFILE
// names), so that Config.ini, which operators copy between computers and send along with
// questions, never holds a secret.
struct HistoryServerAddress {
    static constexpr quint16 kDefaultPort = 5432;

    QString user;
    QString host;
    quint16 port = kDefaultPort;
    QString database;

    // The address in `text`, or nothing with `refusal` saying why in the operator's words. A
    // refusal never repeats the text: whatever it holds (a password among it) stays out of
    // messages and logs.
    static std::optional<HistoryServerAddress> parse(const QString &text, QString *refusal);

    // "usuario@servidor:5432/base", for logs.
    QString display() const;
};
