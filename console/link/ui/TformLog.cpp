#include "link/ui/TformLog.h"

TformLog::TformLog(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TformLog"));
    setWindowTitle(QStringLiteral("Dados Recebidos/Enviados"));
    resize(691, 419);
}
