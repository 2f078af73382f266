#pragma once

#include <QString>

// The library that talks to the fingerprint module inside a terminal, reduced to the six
// operations the console needs to save the module's whole database into a file and load it
// back. The terminal first puts its module on the line (message 11); from then on the module
// link belongs to this library until it is closed.
class FingerprintModule {
public:
    static constexpr int kSerialBaudRate = 9600;
    // Result of a save or a load that did what was asked.
    static constexpr int kOk = 0;

    virtual ~FingerprintModule() = default;

    // Opens the module link on a serial port (a port name as the serial settings keep it).
    // False when the port cannot be used.
    virtual bool openSerial(const QString &portName, int baudRate) = 0;
    // Opens the module link to a terminal's address and module port.
    virtual bool openTcp(const QString &address, quint16 port) = 0;
    // Saves the database of the module on the open link into the file; kOk when saved.
    virtual int saveDatabase(const QString &path) = 0;
    // Replaces the database of the module on the open link with the file's; kOk when loaded.
    // Anything else leaves the module's database as it was.
    virtual int loadDatabase(const QString &path) = 0;
    virtual void closeSerial() = 0;
    virtual void closeTcp() = 0;
};
