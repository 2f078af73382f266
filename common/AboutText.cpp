#include "AboutText.h"

#include <QtGlobal>

QString aboutText(const QString &programName)
{
    return QStringLiteral("%1\nVersão %2 (compilação %3)\nQt %4\n"
                          "Licença: software proprietário, todos os direitos reservados.")
        .arg(programName, QStringLiteral(ZPT_VERSION), QStringLiteral(ZPT_BUILD),
            QString::fromLatin1(qVersion()));
}
