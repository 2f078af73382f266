#pragma once

#include "store/Table.h"

#include <QTest>

// A badge on the access list that is let through, with the display lines of its grant:
// "Acesso" / "Liberado".
inline void addReleasedBadge(Table &lista, const QString &badge)
{
    QVERIFY(lista.insert());
    lista.setValue("Cracha", badge);
    lista.setValue("Nome", QStringLiteral("FULANO"));
    lista.setValue("Estado", QStringLiteral("Liberado"));
    lista.setValue("Linha1", QStringLiteral("Acesso"));
    lista.setValue("Linha2", QStringLiteral("Liberado"));
    QVERIFY(lista.post());
}
