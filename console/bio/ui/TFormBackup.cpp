#include "bio/ui/TFormBackup.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormBackup::TFormBackup(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::WindowStaysOnTopHint)
    , m_status(new QLabel(QStringLiteral("Aguarde efetuando backup das Digitais...")))
{
    setObjectName(QStringLiteral("TFormBackup"));
    m_status->setObjectName(QStringLiteral("lbStatus"));
    auto *frame = new QGroupBox(QStringLiteral("Backup e Restore  "));
    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(m_status);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"));
    cancel->setObjectName(QStringLiteral("btnCancelarBackup"));
    connect(cancel, &QPushButton::clicked, this, &TFormBackup::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
}

void TFormBackup::reject()
{
    emit cancelRequested();
}

// The text is replaced before show(), so a hidden window does not reappear with the old one.
// Repeated calls are fine.
void TFormBackup::showStatus(const QString &text)
{
    m_status->setText(text);
    show();
    raise();
}
