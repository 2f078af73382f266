#include "ChangeResult.h"

#include "ChangeStep.h"
#include "ModuleReplies.h"
#include "ProgressTexts.h"

#include <QStringList>

#include <algorithm>

namespace
{

// "D" is the module's no; an answer beginning with "A" among the replies is its yes.
bool refused(const std::vector<ConfigurationSender::Reply> &replies)
{
    return std::any_of(replies.begin(), replies.end(), [](const auto &r) { return r.text == u"D"; })
        && std::none_of(
            replies.begin(), replies.end(), [](const auto &r) { return r.text.startsWith(u'A'); });
}

// The values the row must show after the change, as the datagrams that went out set them.
struct Expected {
    std::optional<QString> ip, netmask, gateway, ipDestino, dhcp;
};

Expected expectedFrom(const std::vector<OutgoingDatagram> &sent)
{
    Expected e;
    for (const OutgoingDatagram &datagram : sent) {
        const ChangeStep step = changeStepOf(datagram);
        switch (step.kind) {
        case ChangeStep::Kind::Address:
            e.ip = step.value;
            break;
        case ChangeStep::Kind::Mask:
            e.netmask = step.value;
            break;
        case ChangeStep::Kind::Gateway:
            e.gateway = step.value;
            break;
        case ChangeStep::Kind::Destination:
            e.ipDestino = step.value;
            break;
        case ChangeStep::Kind::Dhcp:
            e.dhcp = QString::fromUtf16(step.value == u"1" ? kDhcpAtivado : kDhcpDesativado);
            break;
        case ChangeStep::Kind::Login:
        case ChangeStep::Kind::Close:
            break;
        }
    }
    if (e.dhcp == QString::fromUtf16(kDhcpAtivado)) {
        e.ip.reset();
        e.netmask.reset();
        e.gateway.reset();
    }
    return e;
}

} // namespace

ChangeResult judgeChange(
    const Coletor &module, const ConfigurationSender &sender, const std::vector<Coletor> &found)
{
    const QString who = QStringLiteral("Módulo %1: ").arg(ProgressTexts::moduleName(module));
    const QString port = QString::number(sender.port());

    if (const auto &failure = sender.failure()) {
        if (failure->to.isEmpty())
            return { false,
                who
                    + QStringLiteral("a configuração não foi enviada: não foi possível abrir o "
                                     "soquete UDP (%1).")
                          .arg(failure->reason) };
        return { false,
            who
                + QStringLiteral("a configuração não foi concluída: não foi possível enviar para "
                                 "%1, porta %2 (%3).")
                      .arg(failure->to, QString::number(failure->port), failure->reason) };
    }

    const std::vector<OutgoingDatagram> &sent = sender.sent();
    const auto &replies = sender.replies();
    for (size_t i = 0; i < sent.size(); ++i) {
        if (refused(replies[i]))
            return { false,
                who
                    + QStringLiteral("o módulo em %1, porta %2, recusou %3; a configuração não "
                                     "foi concluída.")
                          .arg(replies[i].front().from, port,
                              ProgressTexts::refusedSetting(changeStepOf(sent[i]))) };
    }
    // The login and everything after it go to the address the module has at the end.
    const QString target = sent.empty() ? module.ip : sent.back().to;
    if (std::all_of(replies.begin(), replies.end(), [](const auto &r) { return r.empty(); }))
        return { false,
            who
                + QStringLiteral("nenhuma resposta de %1, porta %2; a configuração não foi "
                                 "confirmada.")
                      .arg(target, port) };

    const auto row = std::find_if(found.begin(), found.end(),
        [&](const Coletor &r) { return r.MACaddress == module.MACaddress; });
    if (row == found.end())
        return { false,
            who
                + QStringLiteral("a configuração foi enviada, mas o módulo não respondeu à busca "
                                 "seguinte (esperado em %1, porta %2).")
                      .arg(target, port) };

    const Expected expected = expectedFrom(sent);
    QStringList differences;
    const auto compare
        = [&](const char *what, const std::optional<QString> &want, const QString &shown) {
              if (want && *want != shown)
                  differences.append(
                      QStringLiteral("%1 %2 (esperado %3)")
                          .arg(QString::fromUtf8(what),
                              shown.isEmpty() ? QStringLiteral("sem resposta") : shown, *want));
          };
    compare("endereço", expected.ip, row->ip);
    compare("DHCP", expected.dhcp, row->DHCP);
    compare("máscara de rede", expected.netmask, row->netmask);
    compare("gateway", expected.gateway, row->gateway);
    compare("endereço IP do computador", expected.ipDestino, row->ipDestino);
    if (!differences.isEmpty())
        return { false,
            who
                + QStringLiteral("a configuração foi enviada, mas o módulo em %1, porta %2, "
                                 "informa outros valores: %3.")
                      .arg(row->ip, port, differences.join(QStringLiteral("; "))) };
    return { true,
        who
            + QStringLiteral("configuração concluída; o módulo responde em %1 com a nova "
                             "configuração.")
                  .arg(row->ip) };
}
