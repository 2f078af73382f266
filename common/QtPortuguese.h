#pragma once

class QCoreApplication;

// Qt's own texts in Brazilian Portuguese, whatever the computer's language: the buttons of
// message boxes and dialogs ("Sim", "Não", "Cancelar"), the file and folder choosers, and the
// error texts of Qt's sockets. The programs speak Portuguese, so Qt's part must too.
namespace QtPortuguese
{

// Loads Qt's Brazilian Portuguese translations from Qt's translations folder into the
// application. False when they are not installed; Qt's texts then stay in English.
bool install(QCoreApplication &app);

} // namespace QtPortuguese
