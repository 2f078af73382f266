#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <optional>

// What the operator asks of the history: every criterion left empty matches everything.
struct HistoryQuery {
    QDateTime from = {}; // invalid: since the first row
    QDateTime to = {}; // invalid: up to now
    QString badge = {}; // as typed: short badges are also found padded with zeros
    QString name = {}; // the start of the holder's name, in any letter case
    std::optional<int> terminal = {};
    QString outcome = {}; // exactly, as the history writes it ("Liberado", "Bloqueado", ...)

    // The statement's WHERE part (with a leading " WHERE ", or empty) and the values for its
    // placeholders: nothing typed ever becomes SQL text.
    struct Sql {
        QString where;
        QVariantList values;
    };
    Sql sql() const;
    bool isEmpty() const;
};
