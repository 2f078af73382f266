/*
 * Keeps the controls of the removal choices enabled or disabled in step with the three flags,
 * recomputing all of them whenever one changes.
 */
#include "bio/RemovalChoice.h"

#include "settings/Settings.h"

namespace RemovalChoice {

void install(Settings &settings)
{
    auto apply = [&settings] {
        const bool byId = settings.flag(QLatin1String(kById));
        const bool listed = settings.flag(QLatin1String(kListed));
        const bool absent = settings.flag(QLatin1String(kAbsent));
        settings.setEnabled(QStringLiteral("edRemoverID"), byId);
        settings.setEnabled(QStringLiteral("btnAbrirTxt"), listed);
        settings.setEnabled(QStringLiteral("btnExecutarDigital"), byId || listed || absent);
    };
    for (const char *choice : { kById, kListed, kAbsent })
        settings.onChange(QLatin1String(choice), apply);
    // Run once now, so the controls match the flags before any change is reported.
    apply();
}

} // namespace RemovalChoice
