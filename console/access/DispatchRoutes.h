#pragma once

#include <QString>
#include <QStringList>

// The messages the dispatcher recognises but hands on to the tables' transfers, the record
// collection and the parameter block.
class DispatchRoutes {
public:
    virtual ~DispatchRoutes() = default;

    // Code 13: the stored records in one message.
    virtual void collectRecords(const QString &terminal, const QStringList &fields, int channel) = 0;
    // Code 28: the terminal's parameter block.
    virtual void RecebeParametros(const QStringList &fields) = 0;
    // Codes 40, 42, 48, 60: the terminal is ready for the rows of a table.
    virtual void readyForRows(int code, int channel) = 0;
    // Codes 41, 43, 49, 61: the rows of that table follow and are about to be stored (for 43,
    // the time tables are about to be emptied).
    virtual void tableFollows(int /*code*/) { }
    // Code 43: the terminal's time tables follow; the rows are already emptied.
    virtual void timeTablesFollow() { }
    // Codes 45 and 46: a collection file is started (created empty and opened). False when
    // the channel must not switch to collection reception.
    virtual bool collectionStarted(int channel, const QString &fileName) = 0;
};
