#pragma once

#include "ChangeStep.h"
#include "ModuleTables.h"

#include <QString>

// The texts of the progress line under the grids and of the message that ends a settings
// change. A module is named by its hardware address as the Tibbo grid shows it, and by the
// address it had when the operator picked it.
namespace ProgressTexts
{

inline constexpr char16_t kTituloConfiguracao[] = u"Configuração do módulo";

// "0.36.119.5.0.1 (127.0.0.50)"
QString moduleName(const Coletor &row);

// "Procurando módulos… 3 responderam"
QString searching(int answered);
// The same while the Tibbo modules' settings are read, one module after the other.
QString reading(int answered, const QString &address, int row, int rows);
// "Busca concluída: 4 módulos encontrados (2 Tibbo, 2 SafeSoft)."
QString discoveryDone(int tibbo, int safeSoft);

// The datagram under way, e.g. "Módulo 0.36.119.5.0.1: gravando a máscara de rede
// 255.255.0.0…"; `port` is the module's.
QString changeStep(const Coletor &row, const OutgoingDatagram &datagram, quint16 port);
// Everything sent, or the sending stopped on an error; the discovery that shows the result
// follows either way.
QString changeSent(const Coletor &row);
QString changeStopped(const Coletor &row);

// What a refusal names: "a máscara de rede 255.255.0.0", "a senha de acesso".
QString refusedSetting(const ChangeStep &step);

} // namespace ProgressTexts
