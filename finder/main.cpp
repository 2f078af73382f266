// Quorvel, the network finder: lists the Tibbo and SafeSoft Ethernet modules on the local
// network and changes their network settings.
#include "ExecutaEAguarda.h"
#include "Finder.h"
#include "FinderSettings.h"
#include "ui/FinderApplication.h"
#include "ui/QtFinderOperator.h"
#include "ui/TFormPrincipal.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

namespace
{

// Returns the exit code 1, so that main can report a bad option and leave in a single statement.
int usage(const QString &message)
{
    std::fputs(qUtf8Printable(QStringLiteral("Quorvel: %1\n").arg(message)), stderr);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FinderApplication::setUp(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Gerenciamento de IP dos Módulos Ethernet (Tibbo and SafeSoft modules)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption iniOption(QStringLiteral("ini"),
        QStringLiteral("The settings file (default: %1).").arg(FinderSettings::defaultIniPath()),
        QStringLiteral("FILE"));
    // For a network whose broadcasts must go elsewhere, and for trying the finder against the
    // module simulator on this computer; for this run only.
    const QCommandLineOption broadcastOption(QStringLiteral("broadcast"),
        QStringLiteral("Broadcast address of both discoveries (for this run)."),
        QStringLiteral("A.B.C.D"));
    const QCommandLineOption tibboOption(QStringLiteral("tibbo-port"),
        QStringLiteral("UDP port of the Tibbo modules (for this run)."), QStringLiteral("PORT"));
    const QCommandLineOption safeSoftOption(QStringLiteral("safesoft-port"),
        QStringLiteral("UDP port of the SafeSoft discovery (for this run)."),
        QStringLiteral("PORT"));
    parser.addOptions({ iniOption, broadcastOption, tibboOption, safeSoftOption });
    // Ends the program itself for the help and version options and for an unknown option, so
    // nothing below runs then.
    parser.process(app);

    // The command line's overrides are applied before the Finder is built from these settings, and
    // a refused value ends the run before a window exists.
    FinderSettings settings(
        parser.isSet(iniOption) ? parser.value(iniOption) : FinderSettings::defaultIniPath());
    if (parser.isSet(broadcastOption)) {
        const auto address = FinderSettings::parseIPv4(parser.value(broadcastOption));
        if (!address)
            return usage(QStringLiteral("--broadcast needs a dotted IPv4 address"));
        settings.overrideBroadcastAddress(*address);
    }
    // Pairs each port option with the setter it feeds, so both take the same path through
    // parsePort. A refused value for the first one is reported as "--tibbo-port needs a port from
    // 1 to 65535", the name coming from the option itself.
    for (const auto &[option, apply] :
        { std::pair { &tibboOption, &FinderSettings::overrideTibboPort },
            std::pair { &safeSoftOption, &FinderSettings::overrideSafeSoftPort } }) {
        if (!parser.isSet(*option))
            continue;
        const auto port = FinderSettings::parsePort(parser.value(*option));
        if (!port)
            return usage(
                QStringLiteral("--%1 needs a port from 1 to 65535").arg(option->names().first()));
        (settings.*apply)(*port);
    }

    // Destruction runs in reverse order: the window goes first, then the finder it works on, and
    // op and settings after that. Keep the declarations in this order.
    QtFinderOperator op;
    ShellOpener shell;
    Finder finder(settings, op, shell);
    TFormPrincipal window(finder);
    // The operator exists before the window, so it gets its parent here, ahead of FormCreate and
    // the event loop.
    op.setParentWindow(&window);
    // Closing a message box makes the window active again, which would otherwise count as a new
    // activation and call FormActivate.
    op.setMessageClosed([&window] { window.skipNextActivation(); });

    // Comes before show, because showing the window leads to its activation and so to
    // FormActivate.
    finder.FormCreate();
    window.show();
    return app.exec();
}
