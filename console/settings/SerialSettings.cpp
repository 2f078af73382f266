/*
 * Moves one port's line settings between the struct and a section of the settings file, and
 * supplies the lists of permitted choices. Reading matches each listed value against its choices,
 * so the struct takes over only spellings from those lists. Writing stores the texts as they are,
 * under the same keys that reading uses.
 */
#include "settings/SerialSettings.h"

#include "IniFile.h"

namespace {

// The target serves as default and as fallback: it is handed to readString() as the default and
// changes only on a match. With parity at "None", a stored "odd" gives "Odd", while a stored "xyz"
// leaves "None".
void readChoice(const IniFile &ini, const QString &section, const QString &key,
    const QStringList &choices, QString &target)
{
    const QString value = ini.readString(section, key, target);
    for (const QString &choice : choices) {
        if (choice.compare(value, Qt::CaseInsensitive) == 0) {
            // Takes the list's spelling, not the file's, so that later exact comparisons such as
            // the one with "Custom" hold.
            target = choice;
            return;
        }
    }
}

} // namespace

const QStringList &SerialSettings::baudRates()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // "Custom" is tested by its text in read() and write() and must keep this spelling.
    static const QStringList rates { QStringLiteral("Custom"), QStringLiteral("110"),
        QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
        QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
        QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("38400"),
        QStringLiteral("56000"), QStringLiteral("57600"), QStringLiteral("115200"),
        QStringLiteral("128000"), QStringLiteral("256000") };
    return rates;
}

const QStringList &SerialSettings::stopBitsChoices()
{
    static const QStringList choices { QStringLiteral("1"), QStringLiteral("1.5"),
        QStringLiteral("2") };
    return choices;
}

const QStringList &SerialSettings::dataBitsChoices()
{
    static const QStringList choices { QStringLiteral("5"), QStringLiteral("6"),
        QStringLiteral("7"), QStringLiteral("8") };
    return choices;
}

const QStringList &SerialSettings::parityChoices()
{
    static const QStringList choices { QStringLiteral("None"), QStringLiteral("Odd"),
        QStringLiteral("Even"), QStringLiteral("Mark"), QStringLiteral("Space") };
    return choices;
}

const QStringList &SerialSettings::flowControlChoices()
{
    static const QStringList choices { QStringLiteral("Hardware"), QStringLiteral("Software"),
        QStringLiteral("None"), QStringLiteral("Custom") };
    return choices;
}

void SerialSettings::read(const IniFile &ini, const QString &section)
{
    // The port name has no list of choices, so whatever text the file holds is accepted.
    port = ini.readString(section, QStringLiteral("Port"), port);
    // Must come before the test for "Custom", which looks at the rate just read, or at the one
    // kept when the file gave no valid choice.
    readChoice(ini, section, QStringLiteral("BaudRate"), baudRates(), baudRate);
    if (baudRate == QLatin1String("Custom"))
        customBaudRate = ini.readInteger(section, QStringLiteral("CustomBaudRate"), 9600);
    readChoice(ini, section, QStringLiteral("StopBits"), stopBitsChoices(), stopBits);
    readChoice(ini, section, QStringLiteral("DataBits"), dataBitsChoices(), dataBits);
    readChoice(ini, section, QStringLiteral("Parity"), parityChoices(), parity);
    readChoice(ini, section, QStringLiteral("FlowControl"), flowControlChoices(), flowControl);
}

void SerialSettings::write(IniFile &ini, const QString &section) const
{
    ini.writeString(section, QStringLiteral("Port"), port);
    ini.writeString(section, QStringLiteral("BaudRate"), baudRate);
    // A custom rate has a meaning only with "Custom"; for a listed rate the key is not written and
    // one already in the section is not touched here.
    if (baudRate == QLatin1String("Custom"))
        ini.writeInteger(section, QStringLiteral("CustomBaudRate"), customBaudRate);
    ini.writeString(section, QStringLiteral("StopBits"), stopBits);
    ini.writeString(section, QStringLiteral("DataBits"), dataBits);
    ini.writeString(section, QStringLiteral("Parity"), parity);
    ini.writeString(section, QStringLiteral("FlowControl"), flowControl);
}
