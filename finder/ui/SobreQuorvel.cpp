#include "SobreQuorvel.h"

#include "FinderApplication.h"

#include <QMessageBox>

namespace SobreQuorvel
{

QString text()
{
    return QStringLiteral("Quorvel %1\n"
                          "Gerenciamento de IP dos Módulos Ethernet\n"
                          "\n"
                          "Pacote zpt2config %2\n"
                          "Qt %3 (compilado com Qt %4)\n"
                          "\n"
                          "O Qt é distribuído sob a licença GNU LGPL versão 3.")
        .arg(QString::fromUtf16(FinderApplication::kVersion),
            QStringLiteral(QUORVEL_PACKAGE_VERSION), QString::fromLatin1(qVersion()),
            QStringLiteral(QT_VERSION_STR));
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
