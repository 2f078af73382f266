#pragma once

#include <QString>

// What the finder may change on a Tibbo module, decided by the words of its description.
enum class ModuleModel {
    None, // nothing: "Opção não disponível para este equipamento."
    Zpt, // address, mask, gateway, DHCP and the destination address
    Tormida, // address, mask, gateway, DHCP
    Palvenzo, // address, mask, gateway, DHCP
};

// Plain, case-sensitive search, "ZPT" first: a description naming two makers is the maker's
// own terminal.
ModuleModel modelOf(const QString &descricao);

inline bool offersDestination(ModuleModel model)
{
    return model == ModuleModel::Zpt;
}
