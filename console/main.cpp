#include "Clock.h"
#include "QtPortuguese.h"
#include "bio/ui/TFormBackup.h"
#include "config/ui/TFormTexto.h"
#include "link/ui/TformLog.h"
#include "maint/ui/TformProgress.h"
#include "shell/Console.h"
#include "shell/DataFolder.h"
#include "shell/ui/QtOperator.h"
#include "shell/ui/TFormPrincipal.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zpt2config"));
    QApplication::setApplicationVersion(Console::versionText());
    QtPortuguese::install(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(Console::kApplicationTitle);
    parser.addHelpOption();
    // For a data folder shared or kept elsewhere than the usual one.
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
        QStringLiteral("Folder of Config.ini and the table files (default: the program's folder, "
                       "or the user's data folder when the program's folder cannot be written)."),
        QStringLiteral("DIR"));
    parser.addOption(dataDir);
    // For demonstrations and site checks: communication starts as if the button was pressed.
    const QCommandLineOption startCommunication(QStringLiteral("start-communication"),
        QStringLiteral("Start communication as soon as the window is shown."));
    parser.addOption(startCommunication);
    // No reader library on this platform: the desktop reader is the simulated one, and these
    // choose the finger on it and its faults (for demonstrations and site checks).
    const QCommandLineOption finger(QStringLiteral("simulated-finger"),
        QStringLiteral("Number of the finger on the simulated fingerprint reader (default 1)."),
        QStringLiteral("N"));
    const QCommandLineOption quality(QStringLiteral("simulated-quality"),
        QStringLiteral("Quality of its captures, 0 to 100 (default 87; below 50 is refused)."),
        QStringLiteral("Q"));
    const QCommandLineOption readerFault(QStringLiteral("simulated-reader-fault"),
        QStringLiteral("Make the simulated reader fail: init or capture."), QStringLiteral("FAULT"));
    parser.addOptions({ finger, quality, readerFault });
    // The update server's base address; wins over the one Config.ini may name.
    const QCommandLineOption updateServer(QStringLiteral("update-server"),
        QStringLiteral("Base address (http or https) of the software update server."),
        QStringLiteral("URL"));
    parser.addOption(updateServer);
    parser.process(app);
    const DataFolder::Choice dataFolder = DataFolder::forThisProgram(parser.value(dataDir));
    QDir().mkpath(dataFolder.path);

    QtOperator op;
    SystemClock clock;
    Console console(dataFolder.path, op, clock);
    if (SimulatedReader *reader = console.fingerprints().simulatedReader()) {
        if (parser.isSet(finger))
            reader->setFinger(parser.value(finger).toUInt());
        if (parser.isSet(quality))
            reader->setQuality(parser.value(quality).toInt());
        reader->setFailInit(parser.value(readerFault) == QLatin1String("init"));
        reader->setFailCapture(parser.value(readerFault) == QLatin1String("capture"));
    }
    if (dataFolder.inUserFolder)
        console.digitalTool().setWorkFolder(dataFolder.path);
    TFormPrincipal window(console);
    op.setParentWindow(&window);
    if (!console.start())
        return 1;
    if (parser.isSet(updateServer))
        console.updateCheck().setServer(parser.value(updateServer));

    TformProgress progress(&window);
    progress.follow(console.firmwareUpdate());
    TFormBackup backup(&window);
    QObject::connect(&console.moduleBackup(), &ModuleBackup::statusShown, &backup,
        &TFormBackup::showStatus);
    QObject::connect(&console.moduleBackup(), &ModuleBackup::statusClosed, &backup, &QWidget::hide);
    QObject::connect(&backup, &TFormBackup::cancelRequested, &console.moduleBackup(),
        &ModuleBackup::cancel);
    TformLog log(&console.trafficLog());
    log.setOperator(&op, dataFolder.path);
    TFormTexto ticketText(&window, console.ticketText());
    window.setLogWindow(&log);
    window.setTicketTextWindow(&ticketText);
    if (dataFolder.inUserFolder)
        window.showDataFolder(dataFolder.path);

    window.show();
    if (parser.isSet(startCommunication))
        QTimer::singleShot(0, &console.link(), &TerminalLink::btIniciarClick);
    return app.exec();
}
