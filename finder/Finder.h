#pragma once

#include "ConfigurationSender.h"
#include "Discovery.h"
#include "InterfaceChoice.h"
#include "LocalInterface.h"
#include "ModuleTables.h"
#include "Progress.h"
#include "SettingsChange.h"

#include <QObject>
#include <QTimer>

#include <optional>

class FinderOperator;
class FinderSettings;
class ShellOpener;

// The finder without its window: the two tables, the discovery, the settings changes, the
// refresh timer, the computer's address (the interface it works on) and the checks of the
// modules' addresses against each other and against that interface's network. The window forwards
// its events here, named as the window's handlers are.
//
// One network job at a time, so the tables are never rebuilt by two discoveries at once and
// no reply of one job is read by another:
// - a refresh tick or a window activation while a job runs is ignored (the tick comes again in
//   30 s; the job under way is about to show fresh rows anyway);
// - "Atualizar" while a job runs is remembered, and one more discovery (with the busy cursor)
//   runs when the job ends; several presses make one discovery, and a settings change, which
//   ends with a discovery of its own, counts as having answered it;
// - configuring a Tibbo module is refused while a job runs: the rows are being rebuilt (or are
//   about to be) and a row's mask, gateway and destination may not have been read yet. The
//   window greys "Configurar" meanwhile (`busyChanged`). Opening a SafeSoft module's page
//   touches no socket and is always possible.
//
// Every job says how it is going (`progress`): a discovery how many modules have answered so
// far and, at its end, how many it found; a settings change each datagram as it goes out.
// A change ends, once the discovery after it is over, with one message naming the module and
// how the change went (ChangeResult).
class Finder : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 30000;
    // After a settings change, before the discovery that shows it.
    static constexpr int kSettleMs = 100;
    // While rows pour in, the address checks (which look at every row) run at most this often;
    // a discovery's end, a new interface or emptied tables run them at once.
    static constexpr int kAddressChecksMs = 100;

    Finder(FinderSettings &settings, FinderOperator &op, ShellOpener &shell,
        QObject *parent = nullptr);

    FinderSettings &settings() { return m_settings; }
    ColetoresTable &coletores() { return m_coletores; }
    ModulosTable &modulos() { return m_modulos; }
    const TrafficLogs &logs() const { return m_logs; }
    Discovery &discovery() { return m_discovery; }
    ConfigurationSender &sender() { return m_sender; }
    const QTimer &refreshTimer() const { return m_refresh; }

    // Program start: finds this computer's interfaces and `IPComputador` (the chosen
    // interface's address, else the first), and starts the refresh timer.
    void FormCreate(const InterfaceLookup &lookup = &LocalInterfaces::system);
    QString IPComputador() const { return m_ipComputador; }
    const InterfaceChoice &interfaces() const { return m_interfaces; }
    // The operator chose another interface in the status bar; false for a position that is not
    // in the list.
    bool chooseInterface(int index);
    // Status bar panel 1: the computer's address, empty when it could not be found.
    QString computerAddressText() const { return m_computerAddressText; }
    // Status bar panel 0 (`dsColetoresStateChange`); empty until the first discovery.
    QString statusText() const { return m_statusText; }
    const Progress &progress() const { return m_progress; }

    // A discovery, a settings change, or the pause between the two is under way.
    bool isBusy() const;

    void FormActivate();
    void ToolButton2Click();
    void Timer1Timer();

    // Configuring a Tibbo row (double-click, or "Configurar" on the Tibbo grid): stops the
    // refresh timer and gives what the configuration window starts from; nothing when there
    // is no row, the model offers nothing (after its message) or a job is under way.
    std::optional<ConfigurationRequest> DBGridEh1DblClick(int row);
    // "OK" in the configuration window: sends the change, then after a short pause runs a
    // discovery with the busy cursor and starts the refresh timer again. False when the form
    // holds something that is not an address (nothing is sent).
    bool applyConfiguration(const ConfigurationRequest &request, const ConfigurationForm &form);

    // Opening a SafeSoft row's page (double-click, or "Configurar" elsewhere).
    void DBGridEh2DblClick(int row);
    bool MesmaRede(const QString &address) const;

signals:
    void computerAddressChanged(const QString &panelText);
    // The list of interfaces or the one in use changed.
    void interfacesChanged();
    void statusTextChanged(const QString &text);
    void progressChanged();
    void busyChanged(bool busy);
    void discoveryStarted();
    void discoveryFinished();
    void configurationFinished(bool ok);

private:
    enum class Job { None, Discovery, Sending, Settling };

    void startDiscovery(bool showBusy);
    void onDiscoveryFinished();
    void startSending(const ConfigurationRequest &request, const ConfigurationForm &form);
    void setJob(Job job);
    void updateStatus();
    void showDiscoveryProgress();
    void showChangeStep(const OutgoingDatagram &datagram);
    void reportChange();
    void setProgress(Progress progress);
    void useCurrentInterface();
    void updateAddressChecks();
    void scheduleAddressChecks();

    FinderSettings &m_settings;
    FinderOperator &m_operator;
    ShellOpener &m_shell;
    ColetoresTable m_coletores;
    ModulosTable m_modulos;
    TrafficLogs m_logs;
    Discovery m_discovery;
    ConfigurationSender m_sender;
    QTimer m_refresh;
    QTimer m_settle;
    QTimer m_addressChecks;
    InterfaceChoice m_interfaces;

    Job m_job = Job::None;
    bool m_followUp = false; // "Atualizar" pressed while a job ran
    bool m_restartTimer = false; // when the next discovery ends
    std::optional<std::pair<ConfigurationRequest, ConfigurationForm>> m_pendingChange;
    // The module of the change under way, as its row was when the operator picked it; kept
    // until the discovery after the change has judged it.
    std::optional<Coletor> m_changing;
    Progress m_progress;
    QString m_ipComputador = QStringLiteral("0.0.0.0");
    QString m_computerAddressText;
    QString m_statusText;
};
