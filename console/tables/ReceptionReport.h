#pragma once

#include "link/ReceiveState.h"

#include <QHash>
#include <QObject>
#include <QString>

class Operator;
class TerminalLink;

// The one message that ends a table a terminal sent: how many rows were stored in which table,
// from which terminal, and, for one cut off, why and that the rest stayed in the terminal.
// Shown without waiting: the terminals go on being served while it is open.
class ReceptionReport : public QObject {
    Q_OBJECT

public:
    ReceptionReport(TerminalLink &link, Operator &op, QObject *parent = nullptr);

    // A row of the table this channel's terminal sends was stored (and acknowledged).
    void stored(int channel);

    // "Lista Offline", "Horários", "Sinaleiros", "Lista SAT"; empty for what is no table.
    static QString tableName(Reception mode);

private:
    struct Receiving {
        int rows = 0;
        QString where;
    };

    void started(int channel, Reception mode);
    void ended(int channel, Reception mode);
    void dropped(int channel, Reception mode, const QString &why);
    void channelRemoved(int channel);
    static QString keptText(int rows);

    TerminalLink &m_link;
    Operator &m_operator;
    QHash<int, Receiving> m_receiving;
};
