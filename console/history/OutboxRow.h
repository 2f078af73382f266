#pragma once

#include <QList>
#include <QVariant>

#include <array>

// One row of the local journal on its way to the server: its id and the values of
// kOutboxColumns, as the journal stores them, so that the server gets exactly what is kept here.
struct OutboxRow {
    qint64 id = 0;
    QVariantList values;
};

// The journal's columns besides its id, in the order of OutboxRow::values; the server's table
// has the same names. Only these constants name columns in the statements.
inline constexpr std::array<const char *, 7> kOutboxColumns { "datahora", "cracha", "estado",
    "terminal", "sentido", "tipo_terminal", "funcionario" };
