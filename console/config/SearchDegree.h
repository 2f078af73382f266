#pragma once

#include <QString>

// The word beside the search ("Revista") degree, 0 to 99.
inline QString searchDegreeText(int degree)
{
    if (degree <= 0)
        return QStringLiteral("- Desativado");
    if (degree < 30)
        return QStringLiteral("- Baixo");
    if (degree < 70)
        return QStringLiteral("- Médio");
    return QStringLiteral("- Alto");
}
