#include "maint/ui/TformProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TformProgress::TformProgress(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowStaysOnTopHint), m_bar(new QProgressBar)
{
    setObjectName(QStringLiteral("TformProgress"));
    setWindowTitle(QStringLiteral("Atualização..."));
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Por favor aguarde.")));
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, [this] {
        emit cancelRequested();
        close();
    });
}
