#include "Finder.h"

#include "AddressText.h"
#include "ChangeResult.h"
#include "ExecutaEAguarda.h"
#include "FinderOperator.h"
#include "FinderSettings.h"
#include "FinderTexts.h"
#include "ProgressTexts.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFinder, "quorvel.finder", QtWarningMsg)

Finder::Finder(FinderSettings &settings, FinderOperator &op, ShellOpener &shell, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_operator(op)
    , m_shell(shell)
    , m_discovery(settings, op, m_coletores, m_modulos, m_logs)
    , m_sender(op, m_logs)
    , m_interfaces(settings)
{
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &Finder::Timer1Timer);

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_restartTimer = true;
        startDiscovery(true);
    });

    m_addressChecks.setSingleShot(true);
    m_addressChecks.setInterval(kAddressChecksMs);
    connect(&m_addressChecks, &QTimer::timeout, this, &Finder::updateAddressChecks);

    connect(&m_discovery, &Discovery::finished, this, &Finder::onDiscoveryFinished);
    connect(&m_discovery, &Discovery::progressed, this, &Finder::showDiscoveryProgress);
    connect(&m_sender, &ConfigurationSender::datagramSent, this, &Finder::showChangeStep);
    connect(&m_sender, &ConfigurationSender::finished, this, [this](bool ok) {
        if (m_changing)
            setProgress({ ok ? ProgressTexts::changeSent(*m_changing)
                             : ProgressTexts::changeStopped(*m_changing),
                static_cast<int>(m_sender.sent().size()), m_sender.plannedCount(), true });
        emit configurationFinished(ok);
        setJob(Job::Settling);
        m_settle.start();
    });

    for (QAbstractItemModel *table : { static_cast<QAbstractItemModel *>(&m_coletores),
             static_cast<QAbstractItemModel *>(&m_modulos) }) {
        connect(table, &QAbstractItemModel::modelReset, this, &Finder::updateStatus);
        connect(table, &QAbstractItemModel::rowsInserted, this, &Finder::updateStatus);
        connect(table, &QAbstractItemModel::dataChanged, this, &Finder::updateStatus);
        connect(table, &QAbstractItemModel::modelReset, this, &Finder::showDiscoveryProgress);
        connect(table, &QAbstractItemModel::rowsInserted, this, &Finder::showDiscoveryProgress);
        // Addresses and hardware addresses arrive with the rows and never change in them.
        connect(table, &QAbstractItemModel::modelReset, this, &Finder::updateAddressChecks);
        connect(table, &QAbstractItemModel::rowsInserted, this, &Finder::scheduleAddressChecks);
    }
}

void Finder::FormCreate(const InterfaceLookup &lookup)
{
    m_interfaces.load(lookup ? lookup() : QList<LocalInterface>());
    useCurrentInterface();
    m_refresh.start();
}

bool Finder::chooseInterface(int index)
{
    if (!m_interfaces.choose(index))
        return false;
    useCurrentInterface();
    return true;
}

void Finder::useCurrentInterface()
{
    const std::optional<LocalInterface> nic = m_interfaces.currentInterface();
    if (nic && AddressText::isDottedIPv4(nic->addressText())) {
        m_ipComputador = nic->addressText();
        m_computerAddressText = QString::fromUtf16(FinderTexts::kIPComputador) + m_ipComputador;
    } else {
        // Still a valid dotted address, but MesmaRede() then turns away an ordinary module address
        // such as 192.168.0.10.
        m_ipComputador = QStringLiteral("0.0.0.0");
        m_computerAddressText.clear();
    }
    emit interfacesChanged();
    emit computerAddressChanged(m_computerAddressText);
    updateAddressChecks();
}

bool Finder::isBusy() const
{
    return m_job != Job::None;
}

void Finder::FormActivate()
{
    // The window finishes showing itself first.
    QTimer::singleShot(0, this, [this] {
        // Checked when the timer fires, because a job may have begun since the window was
        // activated.
        if (!isBusy())
            startDiscovery(true);
    });
}

void Finder::ToolButton2Click()
{
    m_refresh.stop();
    // The flag outlives a running job and its follow-up, so the next tick comes a full interval
    // after the last of them.
    m_restartTimer = true;
    if (isBusy()) {
        m_followUp = true;
        return;
    }
    startDiscovery(true);
}

void Finder::Timer1Timer()
{
    if (!isBusy())
        startDiscovery(false);
}

std::optional<ConfigurationRequest> Finder::DBGridEh1DblClick(int row)
{
    if (isBusy()) {
        qCInfo(lcFinder) << "configuration refused: a discovery or a change is under way";
        return std::nullopt;
    }
    m_refresh.stop();
    if (row < 0 || row >= m_coletores.size())
        return std::nullopt;
    ConfigurationRequest request;
    request.row = m_coletores.at(row);
    request.model = modelOf(request.row.descricao);
    if (request.model == ModuleModel::None) {
        m_operator.inform(QString::fromUtf16(FinderTexts::kAtencao),
            QString::fromUtf16(FinderTexts::kOpcaoNaoDisponivel));
        return std::nullopt;
    }
    request.initial = formFor(request.row, request.model);
    return request;
}

// The plan made here, with an empty broadcast text, only tests the form; startSending() builds the
// one that is sent. True means accepted, not sent: during a discovery the change waits in
// m_pendingChange, where a later one replaces it.
bool Finder::applyConfiguration(const ConfigurationRequest &request, const ConfigurationForm &form)
{
    // Checked before anything else happens, so a wrong form costs nothing.
    if (!planSettingsChange(request, form, m_settings.SenhaModulo(), QString())) {
        qCWarning(lcFinder) << "settings change refused: a field is not an address";
        return false;
    }
    if (isBusy()) {
        // Only a discovery can be running here; the change follows it.
        m_pendingChange.emplace(request, form);
        return true;
    }
    startSending(request, form);
    return true;
}

void Finder::startSending(const ConfigurationRequest &request, const ConfigurationForm &form)
{
    m_operator.setBusy(true);
    m_settings.reload();
    const auto plan = planSettingsChange(
        request, form, m_settings.SenhaModulo(), m_settings.broadcastAddress().toString());
    setJob(Job::Sending);
    m_changing = request.row;
    m_sender.start(*plan, m_settings.tibboPort(), m_settings.TempoAguardo());
}

void Finder::showChangeStep(const OutgoingDatagram &datagram)
{
    if (!m_changing)
        return;
    const int step = static_cast<int>(m_sender.sent().size());
    setProgress({ ProgressTexts::changeStep(*m_changing, datagram, m_sender.port()), step,
        m_sender.plannedCount(), true });
}

void Finder::reportChange()
{
    const ChangeResult result = judgeChange(*m_changing, m_sender, m_coletores.rows());
    m_changing.reset();
    setProgress({ result.text, 0, 0, false });
    m_operator.inform(QString::fromUtf16(ProgressTexts::kTituloConfiguracao), result.text);
}

void Finder::DBGridEh2DblClick(int row)
{
    if (row < 0 || row >= m_modulos.size())
        return;
    const QString ip = m_modulos.at(row).ip;
    if (!MesmaRede(ip)) {
        m_operator.inform(QString::fromUtf16(FinderTexts::kAtencao),
            QString::fromUtf16(FinderTexts::kFaixaDiferente));
        return;
    }
    // MesmaRede has made sure the address is four numbers and nothing else.
    m_shell.ExecutaEAguarda(QString::fromUtf16(FinderTexts::kHttp) + ip, {}, true, [](int) {});
}

bool Finder::MesmaRede(const QString &address) const
{
    return AddressText::MesmaRede(address, m_ipComputador);
}

void Finder::startDiscovery(bool showBusy)
{
    setJob(Job::Discovery);
    // Whatever was asked for before this discovery began, it answers.
    m_followUp = false;
    m_discovery.AtualizaModulos(showBusy);
    showDiscoveryProgress();
    emit discoveryStarted();
}

void Finder::onDiscoveryFinished()
{
    // The rows of the last moments are judged before anyone is told the discovery is over.
    if (m_addressChecks.isActive())
        updateAddressChecks();
    setJob(Job::None);
    if (m_changing)
        reportChange();
    else
        setProgress({ ProgressTexts::discoveryDone(m_coletores.size(), m_modulos.size()) });
    emit discoveryFinished();
    if (m_pendingChange) {
        const auto [request, form] = *m_pendingChange;
        m_pendingChange.reset();
        startSending(request, form);
        return;
    }
    if (m_followUp) {
        startDiscovery(true);
        return;
    }
    if (m_restartTimer) {
        m_restartTimer = false;
        m_refresh.start();
    }
}

void Finder::setJob(Job job)
{
    const bool wasBusy = isBusy();
    m_job = job;
    // Only the step between None and a job is signalled; Sending to Settling to Discovery stays
    // silent.
    if (wasBusy != isBusy())
        emit busyChanged(isBusy());
}

void Finder::scheduleAddressChecks()
{
    if (!m_addressChecks.isActive())
        m_addressChecks.start();
}

void Finder::updateAddressChecks()
{
    m_addressChecks.stop();
    std::vector<ReportedAddress> reported;
    for (const Coletor &row : m_coletores.rows())
        reported.push_back({ row.ip, row.MACaddress });
    for (const Modulo &row : m_modulos.rows())
        reported.push_back({ row.ip, row.mac });
    std::vector<AddressCheck> checks
        = AddressChecks::check(reported, m_interfaces.currentInterface());
    const auto split = checks.begin() + m_coletores.size();
    m_modulos.setChecks({ split, checks.end() });
    checks.erase(split, checks.end());
    m_coletores.setChecks(std::move(checks));
}

void Finder::showDiscoveryProgress()
{
    if (m_job != Job::Discovery)
        return;
    const int answered = m_discovery.answered();
    const int row = m_discovery.queryRow();
    if (m_discovery.phase() == Discovery::Phase::Queries && row < m_coletores.size())
        setProgress(
            { ProgressTexts::reading(answered, m_coletores.at(row).ip, row + 1, m_coletores.size()),
                0, 0, true });
    else
        setProgress({ ProgressTexts::searching(answered), 0, 0, true });
}

void Finder::setProgress(Progress progress)
{
    if (progress == m_progress)
        return;
    m_progress = std::move(progress);
    emit progressChanged();
}

void Finder::updateStatus()
{
    const QString text = u' ' + QString::number(m_coletores.size() + m_modulos.size())
        + QString::fromUtf16(FinderTexts::kEncontrados);
    // Query answers change rows but not their number, so such calls end here without a signal.
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusTextChanged(text);
}
