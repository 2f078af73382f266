#include "maint/ui/TformProgress.h"

#include "maint/FirmwareUpdate.h"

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
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Por favor aguarde.")));
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &TformProgress::reject);
}

void TformProgress::reject()
{
    emit cancelRequested();
    QDialog::reject();
}

void TformProgress::follow(FirmwareUpdate &update)
{
    connect(&update, &FirmwareUpdate::uploadStarted, this, [this](int maximum) {
        m_bar->setRange(0, maximum);
        m_bar->setValue(0);
        show();
    });
    connect(&update, &FirmwareUpdate::progressChanged, m_bar, &QProgressBar::setValue);
    // Hidden, not closed: closing is the operator's way to cancel.
    connect(&update, &FirmwareUpdate::uploadEnded, this, &QWidget::hide);
    connect(this, &TformProgress::cancelRequested, &update, &FirmwareUpdate::cancel);
}
