#pragma once

#include "config/ModelRules.h"
#include "shell/ConsoleTables.h"
#include "shell/Settings.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>

class Clock;
class Operator;

// The console without its windows: the settings, the model rules and the tables, and what
// happens from the start of the program to its regular end.
class Console : public QObject {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("ZPT I & II Configuração v2.1.11");
    static inline const QString kApplicationTitle = QStringLiteral("ZPT2 Configuração");
    static inline const QString kRunning = QStringLiteral("Parar Comunicação");

    Console(QString dataFolder, Operator &op, const Clock &clock, QObject *parent = nullptr);

    Settings &settings() { return m_settings; }
    ModelRules &modelRules() { return m_rules; }
    ConsoleTables &tables() { return m_tables; }
    Operator &operatorUi() { return m_operator; }
    const Clock &clock() const { return m_clock; }
    const QString &dataFolder() const { return m_dataFolder; }
    QString dataPath(const QString &fileName) const;

    // The last six characters of the window caption.
    static QString versionText();

    // Loads the tables, the settings file and the local address and prepares the pages.
    // False when a table file could not be loaded: the program must end at once, without
    // saving anything; the damaged file has been moved aside so the next start works.
    bool start();
    // The main window is shown for the first time.
    void windowShown();
    // The main window is asked to close: true when the program may end.
    bool closeRequested();

    bool communicationRunning() const;
    // Stops communication as the start/stop button does; set by the terminal link.
    std::function<void()> stopCommunication;

    // The text that opens every packet the console sends on its own initiative.
    QString terminalPrefix() const { return m_terminalPrefix; }
    void setTerminalPrefix(const QString &prefix) { m_terminalPrefix = prefix; }

    // Shows the serial or the Ethernet controls for the chosen interface.
    void interfaceChanged();

    // The small buttons beside the firmware file and the fingerprint folder.
    void chooseFirmwareFile();
    void chooseFingerprintFolder();
    // The operator left the password field: it must hold six characters.
    bool passwordLengthAccepted();

    // The computer's own address for the Ethernet panel, from its host name's addresses.
    static QString localIPv4(const QList<QHostAddress> &resolved);

signals:
    // The local IPv4 address arrived from the (asynchronous) host-name lookup.
    void localAddressFound(const QString &address);

private:
    bool loadTables();
    bool loadTable(Table &table);
    void moveAside(const QString &path);
    void lookUpLocalAddress();
    void prepareTimeTables();
    bool saveTables();

    QString m_dataFolder;
    Operator &m_operator;
    const Clock &m_clock;
    Settings m_settings;
    ModelRules m_rules;
    ConsoleTables m_tables;
    QString m_terminalPrefix = QStringLiteral("01");
};
