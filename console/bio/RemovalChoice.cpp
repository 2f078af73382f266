/*
 * Keeps three controls in step with the three removal choices by recomputing all of them from the
 * flags whenever one changes.
 */
#include "bio/RemovalChoice.h"

#include "settings/Settings.h"

namespace RemovalChoice {

void install(Settings &settings)
{
    auto apply = [&settings] {
        const bool byId = settings.flag(Key::rbRemoverID);
        const bool listed = settings.flag(Key::rbRemoverTxt);
        const bool absent = settings.flag(Key::rbRemoverDir);
        settings.setEnabled(Key::edRemoverID, byId);
        settings.setEnabled(Key::btnAbrirTxt, listed);
        settings.setEnabled(Key::btnExecutarDigital, byId || listed || absent);
    };
    for (const SettingKey choice : { Key::rbRemoverID, Key::rbRemoverTxt, Key::rbRemoverDir })
        settings.onChange(choice, apply);
    // Run once here, so the controls match the flags before any change.
    apply();
}

} // namespace RemovalChoice
