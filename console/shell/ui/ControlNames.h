#pragma once

#include <QLatin1StringView>

// The names of the main window's controls that are not settings (buttons, the terminals' list,
// the tables' grids): the page that builds a control names it with one of these, and the window
// finds it by the same one to connect its handler.
namespace ControlName {

#define ZPT_CONTROL_NAME(name) inline constexpr QLatin1StringView name { #name };
ZPT_CONTROL_NAME(BitBtn1)
ZPT_CONTROL_NAME(BitBtn2)
ZPT_CONTROL_NAME(btAlterar)
ZPT_CONTROL_NAME(btAtualizar)
ZPT_CONTROL_NAME(btBloquear)
ZPT_CONTROL_NAME(btColetar)
ZPT_CONTROL_NAME(btConfigurar1)
ZPT_CONTROL_NAME(btConfigurar2)
ZPT_CONTROL_NAME(btDataHora)
ZPT_CONTROL_NAME(btEnviarMensagem)
ZPT_CONTROL_NAME(btEnviarParametros)
ZPT_CONTROL_NAME(btGravarMensagem)
ZPT_CONTROL_NAME(btLiberar)
ZPT_CONTROL_NAME(btLocalBackup)
ZPT_CONTROL_NAME(btnAbrirPasta)
ZPT_CONTROL_NAME(btNaoCadastrado)
ZPT_CONTROL_NAME(btnAtivarRot)
ZPT_CONTROL_NAME(btnBkpParcial)
ZPT_CONTROL_NAME(btnBkpTotal)
ZPT_CONTROL_NAME(btnDesatRot)
ZPT_CONTROL_NAME(btnFormatarZPT2)
ZPT_CONTROL_NAME(btnLimparModulo)
ZPT_CONTROL_NAME(btnParcialZPT2)
ZPT_CONTROL_NAME(btnResParcial)
ZPT_CONTROL_NAME(btnResTotal)
ZPT_CONTROL_NAME(btnTestarComun)
ZPT_CONTROL_NAME(btnTotalZPT2)
ZPT_CONTROL_NAME(btnVerificarAt)
ZPT_CONTROL_NAME(btReceberParametros)
ZPT_CONTROL_NAME(btReceberValor)
ZPT_CONTROL_NAME(btReleAuxiliar)
ZPT_CONTROL_NAME(btResetAmbos)
ZPT_CONTROL_NAME(btResetAntiH)
ZPT_CONTROL_NAME(btResetH)
ZPT_CONTROL_NAME(btTexto)
ZPT_CONTROL_NAME(btVerificarFirmware)
ZPT_CONTROL_NAME(Button2)
ZPT_CONTROL_NAME(Button8)
ZPT_CONTROL_NAME(DBGrid1)
ZPT_CONTROL_NAME(DBGrid2)
ZPT_CONTROL_NAME(ListBoxTerminais)
ZPT_CONTROL_NAME(SpeedButton1)
#undef ZPT_CONTROL_NAME

// The "Configurar" button of a serial terminal (1 or 2; anything else is terminal 1).
constexpr QLatin1StringView btConfigurar(int terminal)
{
    return terminal == 2 ? btConfigurar2 : btConfigurar1;
}

} // namespace ControlName
