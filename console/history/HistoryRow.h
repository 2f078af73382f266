#pragma once

#include <QDateTime>
#include <QString>

// One access as the journal keeps it: the history page's row plus the holder's name at the
// moment of the access (the page looks the name up when it shows a row, so a name changed
// later in the list would rewrite the past there, never here).
struct HistoryRow {
    QDateTime at;
    QString badge;
    QString outcome;
    int terminal = 0;
    QString direction;
    QString terminalKind;
    QString employee;
};
