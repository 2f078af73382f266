#include "config/ui/TFormTexto.h"

TFormTexto::TFormTexto(QWidget *mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("TFormTexto"));
    setWindowTitle(QStringLiteral("FormTexto"));
}
