// A console without windows that listens for terminals on a loopback TCP port and takes
// their record collections into its data folder, for the test that kills it mid-way.
// Arguments: the data folder and the TCP port. Prints "listening" once terminals may connect.
#include "Clock.h"
#include "ScriptedOperator.h"
#include "shell/Console.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3)
        return 2;
    ScriptedOperator op;
    SystemClock clock;
    Console console(arguments.at(1), op, clock);
    if (!console.start())
        return 1;
    console.settings().setIndex(Key::cbInterface, 1);
    console.settings().setText(Key::edPortaTCP, arguments.at(2));
    console.link().btIniciarClick();
    if (!console.link().isRunning())
        return 1;
    QTextStream(stdout) << "listening" << Qt::endl;
    return app.exec();
}
