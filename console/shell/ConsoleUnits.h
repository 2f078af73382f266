#pragma once

#include "link/LinkReceiver.h"
#include "tables/TableTransfers.h"

// Where the dispatcher hands the bulk units and fingerprint data: each table's transfer, the
// record collection and the fingerprint verification take their own; what has no owner yet
// goes on to the fallback, which notes it for developers.
class ConsoleUnits final : public LinkReceiver {
public:
    ConsoleUnits(TableTransfers &transfers, LinkReceiver &fallback)
        : m_transfers(transfers)
        , m_fallback(fallback)
    {
    }

    void ProcessaMensagem(const QString &message, int channel) override
    {
        m_fallback.ProcessaMensagem(message, channel);
    }
    void RecebeColeta(int channel, const QByteArray &unit) override
    {
        m_fallback.RecebeColeta(channel, unit);
    }
    void RecebeLista(int channel, const QByteArray &unit) override
    {
        m_transfers.RecebeLista(channel, unit);
    }
    void RecebeSinaleiros(int channel, const QByteArray &unit) override
    {
        m_transfers.RecebeSinaleiros(channel, unit);
    }
    void RecebeHorarios(int channel, const QByteArray &unit) override
    {
        m_transfers.RecebeHorarios(channel, unit);
    }
    void RecebeListaSAT(int channel, const QByteArray &unit) override
    {
        m_transfers.RecebeListaSAT(channel, unit);
    }
    void VerificaDigital(int terminal, int channel, const QByteArray &image,
        quint16 byteCount) override
    {
        m_fallback.VerificaDigital(terminal, channel, image, byteCount);
    }
    void GravaDigitalTerminal(const QString &hex) override
    {
        m_fallback.GravaDigitalTerminal(hex);
    }
    void collectionEnded() override { m_fallback.collectionEnded(); }

private:
    TableTransfers &m_transfers;
    LinkReceiver &m_fallback;
};
