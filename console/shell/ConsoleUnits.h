#pragma once

#include "bio/Fingerprints.h"
#include "link/LinkReceiver.h"
#include "maint/RecordCollection.h"
#include "tables/TableTransfers.h"

// Where the dispatcher hands the bulk units and fingerprint data: each table's transfer, the
// record collection and the fingerprint verification take their own; what has no owner yet
// goes on to the fallback, which notes it for developers.
class ConsoleUnits final : public LinkReceiver {
public:
    ConsoleUnits(TableTransfers &transfers, RecordCollection &collection,
        Fingerprints &fingerprints, LinkReceiver &fallback)
        : m_transfers(transfers)
        , m_collection(collection)
        , m_fingerprints(fingerprints)
        , m_fallback(fallback)
    {
    }

    void ProcessaMensagem(const QString &message, int channel) override
    {
        m_fallback.ProcessaMensagem(message, channel);
    }
    void RecebeColeta(int channel, const QByteArray &unit) override
    {
        m_collection.RecebeColeta(channel, unit);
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
        m_fingerprints.verification().VerificaDigital(terminal, channel, image, byteCount);
    }
    void GravaDigitalTerminal(int channel, const QString &badge, const QString &hex) override
    {
        m_fingerprints.verification().GravaDigitalTerminal(channel, badge, hex);
    }
    void collectionEnded(int channel) override { m_collection.collectionEnded(channel); }

private:
    TableTransfers &m_transfers;
    RecordCollection &m_collection;
    Fingerprints &m_fingerprints;
    LinkReceiver &m_fallback;
};
