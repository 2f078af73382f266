#pragma once

#include <QString>
#include <QStringList>

class IniFile;

// The stored line settings of one terminal's serial port. Communication itself always
// runs 8N1 at 9600 bit/s without flow control; these are what the settings dialog edits
// and what the settings file keeps between runs.
struct SerialSettings {
    QString port;
    QString baudRate = QStringLiteral("115200");
    int customBaudRate = 9600;
    QString stopBits = QStringLiteral("1");
    QString dataBits = QStringLiteral("8");
    QString parity = QStringLiteral("None");
    QString flowControl = QStringLiteral("None");

    static const QStringList &baudRates();
    static const QStringList &stopBitsChoices();
    static const QStringList &dataBitsChoices();
    static const QStringList &parityChoices();
    static const QStringList &flowControlChoices();

    // A missing key, or a value that is not one of its choices, keeps the current value.
    void read(const IniFile &ini, const QString &section);
    void write(IniFile &ini, const QString &section) const;

    bool operator==(const SerialSettings &) const = default;
};
