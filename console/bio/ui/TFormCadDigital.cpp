#include "bio/ui/TFormCadDigital.h"

TFormCadDigital::TFormCadDigital(QWidget *mainWindow) : QDialog(mainWindow)
{
    setObjectName(QStringLiteral("TFormCadDigital"));
    setWindowTitle(QStringLiteral("Cadastrar Digital"));
    resize(660, 347);
}
