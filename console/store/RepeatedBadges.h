#pragma once

#include <QList>
#include <QString>

class Table;

// Badges that more than one row of a list holds. The lists allow them (a second "Gerar" adds
// the same badges again), but a terminal that receives such a list holds two records for one
// badge, so sending or saving one says so first.
struct RepeatedBadge {
    QString badge;
    QList<int> rows; // 1-based, in the table's order
};

// In the order the first row of each badge comes.
QList<RepeatedBadge> repeatedBadges(const Table &table, const QString &field);

// "0000000000000042 nas linhas 2 e 5; 0000000000000007 nas linhas 1, 3 e 4": the first few,
// then how many more.
QString describeRepeatedBadges(const QList<RepeatedBadge> &repeated);
