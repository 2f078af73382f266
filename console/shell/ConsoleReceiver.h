#pragma once

#include "link/LinkReceiver.h"

class ConnectedTerminals;
class Dispatcher;
class Fingerprints;
class RecordCollection;
class TableTransfers;

// Where the link hands what it cut from each channel. The table of connected terminals notes
// each call first, as the operator sees the terminal before its answer; then the call goes
// straight to its owner: messages to the dispatcher, collection records and the collection's
// end to the record collection, the offline tables' records to their transfers, fingerprint
// data to the verification.
class ConsoleReceiver final : public LinkReceiver {
public:
    struct Parts {
        ConnectedTerminals &terminals;
        Dispatcher &dispatcher;
        TableTransfers &transfers;
        RecordCollection &collection;
        Fingerprints &fingerprints;
    };

    explicit ConsoleReceiver(const Parts &parts) : m_parts(parts) { }

    void ProcessaMensagem(const QString &message, int channel) override;
    void RecebeColeta(int channel, const QByteArray &unit) override;
    void RecebeLista(int channel, const QByteArray &unit) override;
    void RecebeSinaleiros(int channel, const QByteArray &unit) override;
    void RecebeHorarios(int channel, const QByteArray &unit) override;
    void RecebeListaSAT(int channel, const QByteArray &unit) override;
    void VerificaDigital(int terminal, int channel, const QByteArray &image,
        quint16 byteCount) override;
    void GravaDigitalTerminal(int channel, const QString &badge, const QString &hex) override;
    void collectionEnded(int channel) override;

private:
    Parts m_parts;
};
