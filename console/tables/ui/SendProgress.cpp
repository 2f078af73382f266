#include "tables/ui/SendProgress.h"

#include "tables/RowSender.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

SendProgress::SendProgress(RowSender &sender, QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog)
    , m_sender(sender)
    , m_text(new QLabel)
    , m_bar(new QProgressBar)
{
    setObjectName(QStringLiteral("SendProgress"));
    setWindowTitle(QStringLiteral("Enviando Tabela"));
    setModal(false);
    m_text->setObjectName(QStringLiteral("lbEnviando"));
    m_bar->setObjectName(QStringLiteral("pbEnviando"));
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"));
    cancel->setObjectName(QStringLiteral("btnCancelarEnvio"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(caption(888888, 888888)));
    connect(cancel, &QPushButton::clicked, this, &SendProgress::reject);
    connect(&sender, &RowSender::progress, this, [this](int sent, int total) {
        m_text->setText(caption(sent, total));
        m_bar->setRange(0, qMax(total, 1));
        m_bar->setValue(sent);
    });
    connect(&sender, &RowSender::runningChanged, this, [this](bool running) {
        if (running)
            show();
        else
            hide();
    });
}

void SendProgress::reject()
{
    m_sender.cancel();
    QDialog::reject();
}

QString SendProgress::caption(int sent, int total)
{
    // The locale is fixed, so the thousands are parted by a point whatever the computer's settings
    // are.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("Enviando %1 de %2").arg(brazil.toString(sent), brazil.toString(total));
}
