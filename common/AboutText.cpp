/*
 * Fills the whole text in one multi-argument arg() call, so a "%1" inside a program name or
 * purpose stays as text and is not filled in.
 */
#include "AboutText.h"

#include <QtGlobal>

QString aboutText(const QString &program, const QString &version, const QString &purpose)
{
    return QStringLiteral("%1 %2\n%3\n\nPacote zpt2config %4\nCompilação %5\nQt %6 (compilado com Qt %7)\n\n"
                          "Licença: software proprietário, todos os direitos reservados.\n"
                          "O Qt é distribuído sob a licença GNU LGPL versão 3.")
        .arg(program, version, purpose, QStringLiteral(ZPT_VERSION), QStringLiteral(ZPT_BUILD),
            QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
}
