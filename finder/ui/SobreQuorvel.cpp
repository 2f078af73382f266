#include "SobreQuorvel.h"

#include "AboutText.h"
#include "FinderApplication.h"

#include <QMessageBox>

namespace SobreQuorvel
{

QString text()
{
    return aboutText(QStringLiteral("Quorvel"), QString::fromUtf16(FinderApplication::kVersion),
        QStringLiteral("Gerenciamento de IP dos Módulos Ethernet"));
}

QMessageBox *show(QWidget *parent)
{
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Sobre o Quorvel"), text(),
        QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("SobreQuorvel"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->show();
    return box;
}

} // namespace SobreQuorvel
