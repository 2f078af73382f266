#include "bio/ui/TFormBackup.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TFormBackup::TFormBackup(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TFormBackup"));
    auto *frame = new QGroupBox(QStringLiteral("Backup e Restore  "));
    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(new QLabel(QStringLiteral("Aguarde efetuando backup das Digitais...")));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
}
