#pragma once

#include "access/AccessList.h"
#include "access/Dispatcher.h"
#include "access/HistoryBrowser.h"
#include "config/DirectCommands.h"
#include "config/ModelRules.h"
#include "config/ParameterBlock.h"
#include "config/TicketText.h"
#include "link/ConnectedTerminals.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "maint/FirmwareUpdate.h"
#include "access/UnhandledTraffic.h"
#include "bio/Fingerprints.h"
#include "shell/FingerprintAccessAdapter.h"
#include "bio/DigitalTool.h"
#include "bio/ModuleBackup.h"
#include "bio/SimulatedFingerprintModule.h"
#include "maint/FinderLauncher.h"
#include "history/HistoryForwarder.h"
#include "history/HistoryJournal.h"
#include "maint/UpdateCheck.h"
#include "shell/ConsoleRoutes.h"
#include "shell/ConsoleReceiver.h"
#include "store/ConsoleTables.h"
#include "tables/TableTransfers.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QHostAddress>
#include <QObject>
#include <QString>


class Clock;
class Operator;

// The console without its windows: the settings, the model rules and the tables, and what
// happens from the start of the program to its regular end.
class Console : public QObject {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("ZPT I & II Configuração v2.1.11");
    static inline const QString kApplicationTitle = QStringLiteral("ZPT2 Configuração");

    // Serial ports come from the factory (real ports when none is given).
    Console(QString dataFolder, Operator &op, const Clock &clock,
        TerminalLink::PortFactory makePort = {}, QObject *parent = nullptr);

    Settings &settings() { return m_settings; }
    ModelRules &modelRules() { return m_rules; }
    ConsoleTables &tables() { return m_tables; }
    TrafficLog &trafficLog() { return m_log; }
    TerminalLink &link() { return m_link; }
    AccessList &accessList() { return m_accessList; }
    HistoryJournal &historyJournal() { return m_historyJournal; }
    HistoryBrowser &historyBrowser() { return m_historyBrowser; }
    HistoryForwarder &historyForwarder() { return m_historyForwarder; }
    TicketText &ticketText() { return m_ticketText; }
    DirectCommands &directCommands() { return m_directCommands; }
    ParameterBlock &parameterBlock() { return m_parameterBlock; }
    RecordCollection &recordCollection() { return m_collection; }
    Dispatcher &dispatcher() { return m_dispatcher; }
    FirmwareUpdate &firmwareUpdate() { return m_firmwareUpdate; }
    TableTransfers &tableTransfers() { return m_tableTransfers; }
    Fingerprints &fingerprints() { return m_fingerprints; }
    SimulatedFingerprintModule &fingerprintModule() { return m_fingerprintModule; }
    ModuleBackup &moduleBackup() { return m_moduleBackup; }
    DigitalTool &digitalTool() { return m_digitalTool; }
    UpdateCheck &updateCheck() { return m_updateCheck; }
    FinderLauncher &finder() { return m_finder; }
    ConnectedTerminals &connectedTerminals() { return m_connectedTerminals; }
    // Where the link hands every message and unit it cuts from the terminals' bytes.
    ConsoleReceiver &receiver() { return m_receiver; }
    Operator &operatorUi() { return m_operator; }
    const Clock &clock() const { return m_clock; }
    const QString &dataFolder() const { return m_dataFolder; }
    QString dataPath(const QString &fileName) const;

    // The last six characters of the window caption.
    static QString versionText();

    // Loads the tables, the settings file and the local address and prepares the pages.
    // False when a table file could not be loaded: the program must end at once, without
    // saving anything; the damaged file has been moved aside so the next start works, and
    // the operator has been told which file, why, and where it went.
    bool start();
    // The main window is shown for the first time.
    void windowShown();
    // The main window is asked to close: true when the program may end. A row of the access
    // list that its rules refuse to post, or a badge held twice that the operator does not want
    // saved, keeps the window open; tables that cannot be saved
    // are offered again until they are, or the operator ends without them.
    bool closeRequested();

    // Shows the serial or the Ethernet controls for the chosen interface.
    void interfaceChanged();

    // The small buttons beside the firmware file and the fingerprint folder.
    void chooseFirmwareFile();
    void chooseFingerprintFolder();
    // "Configurar" of terminal 1 or 2: the serial settings dialog of its port.
    void configureSerialPort(int terminal);
    // The operator left the password field: it must hold six characters.
    bool passwordLengthAccepted();

    // The computer's own address for the Ethernet panel, from its host name's addresses.
    static QString localIPv4(const QList<QHostAddress> &resolved);

signals:
    // The local IPv4 address arrived from the (asynchronous) host-name lookup.
    void localAddressFound(const QString &address);

private:
    bool loadTables();
    void openHistoryJournal(const SettingsFile::HistorySettings &settings);
    void forwardHistory(const QString &serverAddress);
    bool loadTable(Table &table);
    void reportDamagedFile(const QString &path, const QString &reason);
    // A Config.ini that is not a sound profile file is kept aside and the operator told which
    // line was wrong; true when it was damaged, so its settings are not to be read.
    bool keptDamagedSettingsAside(const QString &path);
    void lookUpLocalAddress();
    // The six tables with files, in the order they are saved.
    QList<Table *> savedTables() const;
    bool postPendingRecords();
    // The lists are saved with a badge held by several rows only when the operator says so:
    // a terminal sent such a list would hold two records for one badge.
    bool savesWithRepeatedBadges();
    void saveTables();

    QString m_dataFolder;
    Operator &m_operator;
    const Clock &m_clock;
    Settings m_settings;
    ModelRules m_rules;
    ConsoleTables m_tables;
    TrafficLog m_log;
    UnhandledTraffic m_unhandled;
    TerminalLink m_link;
    AccessList m_accessList;
    HistoryJournal m_historyJournal;
    HistoryBrowser m_historyBrowser;
    HistoryForwarder m_historyForwarder;
    TicketText m_ticketText;
    DirectCommands m_directCommands;
    ParameterBlock m_parameterBlock;
    TableTransfers m_tableTransfers;
    RecordCollection m_collection;
    ConsoleRoutes m_routes;
    Dispatcher m_dispatcher;
    FirmwareUpdate m_firmwareUpdate;
    FingerprintAccessAdapter m_fingerprintAccess;
    Fingerprints m_fingerprints;
    SimulatedFingerprintModule m_fingerprintModule;
    ModuleBackup m_moduleBackup;
    DigitalTool m_digitalTool;
    UpdateCheck m_updateCheck;
    FinderLauncher m_finder;
    ConnectedTerminals m_connectedTerminals;
    ConsoleReceiver m_receiver;
    // A damaged Config.ini that could not be moved aside is never written over.
    bool m_settingsFileLeftDamaged = false;
};
