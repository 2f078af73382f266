#include "ProgressTexts.h"

namespace ProgressTexts
{

namespace
{

    QString answeredSoFar(int answered)
    {
        if (answered == 0)
            return QStringLiteral("nenhum respondeu ainda");
        if (answered == 1)
            return QStringLiteral("1 respondeu");
        return QStringLiteral("%1 responderam").arg(answered);
    }

    bool turnsDhcpOn(const ChangeStep &step)
    {
        return step.value == u"1";
    }

} // namespace

QString moduleName(const Coletor &row)
{
    return QStringLiteral("%1 (%2)").arg(row.MACaddress, row.ip);
}

QString searching(int answered)
{
    return QStringLiteral("Procurando módulos… ") + answeredSoFar(answered);
}

QString reading(int answered, const QString &address, int row, int rows)
{
    return searching(answered)
        + QStringLiteral("; lendo a configuração de %1 (%2 de %3)…")
              .arg(address)
              .arg(row)
              .arg(rows);
}

QString discoveryDone(int tibbo, int safeSoft)
{
    const int found = tibbo + safeSoft;
    if (found == 0)
        return QStringLiteral("Busca concluída: nenhum módulo encontrado.");
    return QStringLiteral("Busca concluída: %1 %2 (%3 Tibbo, %4 SafeSoft).")
        .arg(found)
        .arg(found == 1 ? QStringLiteral("módulo encontrado")
                        : QStringLiteral("módulos encontrados"))
        .arg(tibbo)
        .arg(safeSoft);
}

QString changeStep(const Coletor &row, const OutgoingDatagram &datagram, quint16 port)
{
    const ChangeStep step = changeStepOf(datagram);
    QString doing;
    switch (step.kind) {
    case ChangeStep::Kind::Address:
        doing = QStringLiteral("enviando o novo endereço %1 (broadcast %2, porta %3)")
                    .arg(step.value, datagram.to)
                    .arg(port);
        break;
    case ChangeStep::Kind::Login:
        doing = QStringLiteral("entrando com a senha do módulo em %1, porta %2")
                    .arg(datagram.to)
                    .arg(port);
        break;
    case ChangeStep::Kind::Mask:
        doing = QStringLiteral("gravando a máscara de rede ") + step.value;
        break;
    case ChangeStep::Kind::Gateway:
        doing = QStringLiteral("gravando o gateway ") + step.value;
        break;
    case ChangeStep::Kind::Destination:
        doing = QStringLiteral("gravando o endereço IP do computador ") + step.value;
        break;
    case ChangeStep::Kind::Dhcp:
        doing = turnsDhcpOn(step) ? QStringLiteral("ativando o DHCP")
                                  : QStringLiteral("desativando o DHCP");
        break;
    case ChangeStep::Kind::Close:
        doing = QStringLiteral("encerrando a configuração");
        break;
    }
    return QStringLiteral("Módulo %1: %2…").arg(row.MACaddress, doing);
}

QString changeSent(const Coletor &row)
{
    return QStringLiteral("Módulo %1: configuração enviada; procurando o módulo para conferir…")
        .arg(row.MACaddress);
}

QString changeStopped(const Coletor &row)
{
    return QStringLiteral("Módulo %1: o envio parou num erro; procurando o módulo para conferir…")
        .arg(row.MACaddress);
}

QString refusedSetting(const ChangeStep &step)
{
    switch (step.kind) {
    case ChangeStep::Kind::Address:
        return QStringLiteral("o novo endereço ") + step.value;
    case ChangeStep::Kind::Login:
        return QStringLiteral("a senha de acesso");
    case ChangeStep::Kind::Mask:
        return QStringLiteral("a máscara de rede ") + step.value;
    case ChangeStep::Kind::Gateway:
        return QStringLiteral("o gateway ") + step.value;
    case ChangeStep::Kind::Destination:
        return QStringLiteral("o endereço IP do computador ") + step.value;
    case ChangeStep::Kind::Dhcp:
        return turnsDhcpOn(step) ? QStringLiteral("a ativação do DHCP")
                                 : QStringLiteral("a desativação do DHCP");
    case ChangeStep::Kind::Close:
        break;
    }
    return QStringLiteral("o encerramento da configuração");
}

} // namespace ProgressTexts
