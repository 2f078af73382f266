#pragma once

#include "access/DispatchRoutes.h"
#include "config/ParameterBlock.h"
#include "tables/TableTransfers.h"

// Where the dispatcher's routed messages go: the parameter block reads its reply; what has
// no owner yet goes on to the fallback, which notes it for developers.
class ConsoleRoutes final : public DispatchRoutes {
public:
    ConsoleRoutes(ParameterBlock &parameters, TableTransfers &transfers, DispatchRoutes &fallback)
        : m_parameters(parameters)
        , m_transfers(transfers)
        , m_fallback(fallback)
    {
    }

    void collectRecords(const QString &terminal, const QStringList &fields, int channel) override
    {
        m_fallback.collectRecords(terminal, fields, channel);
    }
    void RecebeParametros(const QStringList &fields) override
    {
        m_parameters.RecebeParametros(fields);
    }
    void readyForRows(int code, int channel) override { m_transfers.readyForRows(code, channel); }
    void timeTablesFollow() override { m_transfers.timeTablesFollow(); }
    void collectionStarted(const QString &fileName) override
    {
        m_fallback.collectionStarted(fileName);
    }

private:
    ParameterBlock &m_parameters;
    TableTransfers &m_transfers;
    DispatchRoutes &m_fallback;
};
