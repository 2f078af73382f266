#pragma once

#include <QByteArray>
#include <QString>

// Where the units cut from the terminals' bytes go: messages to the dispatcher, bulk records
// to the owner of each table, fingerprint data to the verification.
class LinkReceiver {
public:
    virtual ~LinkReceiver() = default;

    virtual void ProcessaMensagem(const QString &message, int channel) = 0;
    virtual void RecebeColeta(int channel, const QByteArray &unit) = 0;
    virtual void RecebeLista(int channel, const QByteArray &unit) = 0;
    virtual void RecebeSinaleiros(int channel, const QByteArray &unit) = 0;
    virtual void RecebeHorarios(int channel, const QByteArray &unit) = 0;
    virtual void RecebeListaSAT(int channel, const QByteArray &unit) = 0;
    virtual void VerificaDigital(int terminal, int channel, const QByteArray &image,
        quint16 byteCount)
        = 0;
    // The finger the operator asked this channel's terminal for, to enrol for the badge.
    virtual void GravaDigitalTerminal(int channel, const QString &badge, const QString &hex) = 0;
    // The terminal on this channel ended a record collection: the collection file is complete.
    virtual void collectionEnded(int channel) = 0;
};
