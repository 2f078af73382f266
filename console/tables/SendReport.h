#pragma once

#include "tables/RowSender.h"

#include <QObject>
#include <QString>

class Operator;
class TerminalLink;

// The one message that ends a table sent to a terminal: how many records reached which
// terminal, or, for a send the operator cancelled, how far it got and that the terminal's
// table is incomplete. A failed send keeps the loop's own error message.
class SendReport : public QObject {
    Q_OBJECT

public:
    SendReport(RowSender &sender, TerminalLink &link, Operator &op, QObject *parent = nullptr);

    // The sender starts streaming this table ("Lista Offline") to the terminal at the channel.
    void started(const QString &table, int channel);

private:
    void finished(RowSender::Outcome outcome);

    RowSender &m_sender;
    TerminalLink &m_link;
    Operator &m_operator;
    QString m_table;
    QString m_where;
};
