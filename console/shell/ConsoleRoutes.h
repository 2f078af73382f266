#pragma once

#include "access/DispatchRoutes.h"
#include "config/ParameterBlock.h"
#include "maint/RecordCollection.h"
#include "tables/TableTransfers.h"

// Where the dispatcher's routed messages go: the parameter block reads its reply, the record
// collection its answers, the tables' transfers the rest.
class ConsoleRoutes final : public DispatchRoutes {
public:
    ConsoleRoutes(ParameterBlock &parameters, TableTransfers &transfers,
        RecordCollection &collection)
        : m_parameters(parameters)
        , m_transfers(transfers)
        , m_collection(collection)
    {
    }

    void collectRecords(const QString &terminal, const QStringList &fields, int) override
    {
        m_collection.collectRecords(terminal, fields);
    }
    void RecebeParametros(const QStringList &fields) override
    {
        m_parameters.RecebeParametros(fields);
    }
    void readyForRows(int code, int channel) override { m_transfers.readyForRows(code, channel); }
    void tableFollows(int code) override { m_transfers.tableFollows(code); }
    void timeTablesFollow() override { m_transfers.timeTablesFollow(); }
    bool collectionStarted(int channel, const QString &fileName) override
    {
        return m_collection.collectionStarted(channel, fileName);
    }

private:
    ParameterBlock &m_parameters;
    TableTransfers &m_transfers;
    RecordCollection &m_collection;
};
