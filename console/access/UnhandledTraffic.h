#pragma once

#include "access/DispatchRoutes.h"
#include "link/LinkReceiver.h"

// Takes the units and routed messages nobody handles yet: they are noted for developers (category zpt.link)
// and otherwise ignored. The traffic log already shows every message to the operator.
class UnhandledTraffic final : public LinkReceiver, public DispatchRoutes {
public:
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

    void collectRecords(const QString &terminal, const QStringList &fields, int channel) override;
    void RecebeParametros(const QStringList &fields) override;
    void readyForRows(int code, int channel) override;
    bool collectionStarted(int channel, const QString &fileName) override;
};
