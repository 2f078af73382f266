/*
 * Fills the configuration form from a discovered row and turns the edited form back into the
 * ordered list of datagrams that bring the module in line with it. Both directions rest on
 * AddressText::canonical: a field is blank or already canonical, and a plain text comparison with
 * the row decides what counts as changed. Building the plan sends nothing; the caller gets the
 * whole list or nullopt.
 */
#include "SettingsChange.h"

#include "AddressText.h"
#include "FinderTexts.h"
#include "ModuleReplies.h"
#include "Win1252.h"

namespace
{

QString addressField(const QString &value)
{
    return AddressText::canonical(value).value_or(QString());
}

bool acceptable(const QString &field)
{
    // Refuses a readable address that canonical would rewrite, not only unreadable text, so what
    // is compared and sent has one fixed spelling.
    return field.isEmpty() || AddressText::canonical(field) == field;
}

// A blank field keeps what the module has.
bool changed(const QString &field, const QString &rowValue)
{
    return !field.isEmpty() && field != rowValue;
}

} // namespace

ConfigurationForm formFor(const Coletor &row, ModuleModel model)
{
    ConfigurationForm form;
    // A row mode other than the Ativado text, one that was not obtained included, starts the form
    // as Desativado.
    form.dhcp = row.DHCP == QString::fromUtf16(kDhcpAtivado) ? QString::fromUtf16(kDhcpAtivado)
                                                             : QString::fromUtf16(kDhcpDesativado);
    form.ip = addressField(row.ip);
    form.mascara = addressField(row.netmask);
    form.gateway = addressField(row.gateway);
    form.ipComp
        = offersDestination(model) ? addressField(row.ipDestino) : QStringLiteral("0.0.0.0");
    return form;
}

std::optional<std::vector<OutgoingDatagram>> planSettingsChange(const ConfigurationRequest &request,
    const ConfigurationForm &form, const QString &senhaModulo, const QString &broadcast)
{
    const bool zpt = offersDestination(request.model);
    if (!acceptable(form.ip) || !acceptable(form.mascara) || !acceptable(form.gateway)
        || (zpt && !acceptable(form.ipComp)))
        return std::nullopt;
    if (form.dhcp != QString::fromUtf16(kDhcpAtivado)
        && form.dhcp != QString::fromUtf16(kDhcpDesativado))
        return std::nullopt;

    const Coletor &row = request.row;
    const bool addressChanged = changed(form.ip, row.ip);
    const bool dhcpChanged
        = form.dhcp != row.DHCP || row.DHCP == QString::fromUtf16(kDhcpNaoObtido);
    const bool gatewayChanged = changed(form.gateway, row.gateway);
    const bool maskChanged = changed(form.mascara, row.netmask);
    const bool destinationChanged = zpt && changed(form.ipComp, row.ipDestino);

    const QByteArray password = Win1252::encode(senhaModulo);
    const QString target = addressChanged ? form.ip : row.ip;
    // If only the mask differs, the plan is three datagrams to the row's address: login, mask,
    // close. If form.ip differs too, the broadcast comes first and those three go to form.ip.
    std::vector<OutgoingDatagram> plan;
    if (addressChanged) {
        // The MAC address names the module here, as the broadcast destination does not.
        plan.push_back({ broadcast,
            'A' + Win1252::encode(row.MACaddress) + '/' + password + '/' + form.ip.toLatin1() });
    }
    plan.push_back({ target, FinderTexts::kLogin + password });
    if (maskChanged)
        plan.push_back({ target, FinderTexts::kSetMask + form.mascara.toLatin1() });
    if (gatewayChanged)
        plan.push_back({ target, FinderTexts::kSetGateway + form.gateway.toLatin1() });
    if (destinationChanged)
        plan.push_back({ target, FinderTexts::kSetDestination + form.ipComp.toLatin1() });
    if (dhcpChanged) {
        const char mode = form.dhcp == QString::fromUtf16(kDhcpAtivado) ? '1' : '0';
        plan.push_back({ target, FinderTexts::kSetDhcp + QByteArray(1, mode) });
    }
    plan.push_back({ target, FinderTexts::kClose });
    return plan;
}
