#include "ui/FinderApplication.h"

#include "QtPortuguese.h"

#include <QCoreApplication>

namespace FinderApplication
{

void setUp(QCoreApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(QString::fromUtf16(kVersion));
    // No display name: on X11 Qt would append it to every window title ("... — Quorvel"),
    // and each window's caption is already exactly what the operator must see.
    QtPortuguese::install(app);
}

} // namespace FinderApplication
