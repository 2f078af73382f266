/*
 * Looks up Qt's own Brazilian Portuguese texts on disk and attaches them to the running
 * application as a translator.
 */
#include "QtPortuguese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcQtPortuguese, "zpt.common.translations", QtWarningMsg)

namespace QtPortuguese
{

bool install(QCoreApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
            QStringLiteral("_"), folder)) {
        qCWarning(lcQtPortuguese) << "no Brazilian Portuguese translations of Qt in" << folder;
        // The application is its parent and would otherwise keep the empty translator until it
        // exits.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace QtPortuguese
