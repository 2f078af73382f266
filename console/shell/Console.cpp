#include "shell/Console.h"

#include "Clock.h"
#include "DamagedFile.h"
#include "IniFile.h"
#include "config/SearchDegree.h"
#include "operator/Operator.h"
#include "settings/SettingsCatalog.h"
#include "settings/SettingsFile.h"
#include "settings/WindowPlaces.h"
#include "store/RepeatedBadges.h"
#include "store/TableFileCheck.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QSysInfo>

// The threshold keeps debug and info messages of this category off by default; the warnings about
// table files below pass it.
Q_LOGGING_CATEGORY(lcShell, "zpt.shell", QtWarningMsg)

namespace {

// Lets the constructor declare the settings inside its initializer list: m_rules, the first member
// built on m_settings, already receives a filled catalogue.
Settings &declared(Settings &settings)
{
    SettingsCatalog::declareAll(settings);
    return settings;
}

} // namespace

Console::Console(QString dataFolder, Operator &op, const Clock &clock,
    TerminalLink::PortFactory makePort, QObject *parent)
    : QObject(parent)
    , m_dataFolder(std::move(dataFolder))
    , m_operator(op)
    , m_clock(clock)
    , m_rules(declared(m_settings))
    , m_link(m_settings, op, m_log, clock, m_unhandled, makePort)
    , m_accessList(m_tables.lista(), m_tables.historico(), op)
    , m_historyJournal(clock, op)
    , m_historyBrowser(m_tables.historico(), m_historyJournal, op)
    , m_historyForwarder(clock)
    , m_directCommands(m_settings, m_link, m_rules, clock)
    , m_parameterBlock(m_settings, m_link, m_rules, op, m_log, clock)
    , m_tableTransfers(m_tables, m_settings, m_link, m_log, op)
    , m_collection({ m_settings, m_link, op, m_log, clock, m_dataFolder })
    , m_routes(m_parameterBlock, m_tableTransfers, m_collection)
    , m_dispatcher({ m_settings, m_link, m_accessList, m_tables.horarios(), m_ticketText,
          m_directCommands, op, m_log, clock, m_routes })
    , m_firmwareUpdate(m_settings, m_link, op, m_log, clock, std::move(makePort))
    , m_fingerprintAccess(m_dispatcher.access(), m_accessList)
    , m_fingerprints({ m_settings, m_link, m_tables.digitais(), m_fingerprintAccess, op, clock })
    , m_moduleBackup(m_settings, m_link, op, m_fingerprintModule,
          { [this] { return m_dispatcher.moduleStepDone(); },
              [this] { m_dispatcher.clearModuleStep(); } })
    , m_digitalTool(m_settings, m_link, op)
    , m_updateCheck(m_settings, op, versionText())
    , m_connectedTerminals(m_link, clock)
    , m_receiver({ m_connectedTerminals, m_dispatcher, m_tableTransfers, m_collection, m_fingerprints })
{
    m_log.setClock(clock);
    connect(&m_dispatcher, &Dispatcher::moduleStepReported, &m_moduleBackup,
        &ModuleBackup::moduleStepReported);
    m_link.setReceiver(m_receiver);
    m_settings.setText(Key::lbVersaoPC, versionText());
    m_settings.onChange(Key::edRevGrau, [this] {
        m_settings.setText(Key::lbRevGrau, searchDegreeText(m_settings.integer(Key::edRevGrau)));
    });
}

QString Console::dataPath(const QString &fileName) const
{
    return QDir(m_dataFolder).filePath(fileName);
}

QString Console::versionText()
{
    // "v2.1.11" yields "2.1.11". The count is fixed, so a caption ending in "v2.1.9" would yield
    // "v2.1.9", and one ending in "v2.10.11" would lose its first digit.
    return kCaption.right(6);
}

bool Console::start()
{
    if (!loadTables())
        return false;
    const QString configPath = dataPath(QLatin1String(SettingsFile::kFileName));
    SettingsFile::HistorySettings history;
    if (QFile::exists(configPath) && !keptDamagedSettingsAside(configPath)) {
        SettingsFile::read(configPath, m_settings);
        m_updateCheck.setServer(SettingsFile::readUpdateServer(configPath));
        history = SettingsFile::readHistory(configPath);
    }
    openHistoryJournal(history);
    WindowPlaces::read(dataPath(QLatin1String(WindowPlaces::kFileName)), m_settings);
    lookUpLocalAddress();
    m_rules.applyReaderInterlocks();
    m_tableTransfers.timeTables().startUp();
    return true;
}

void Console::openHistoryJournal(const SettingsFile::HistorySettings &settings)
{
    // Without a journal the console still answers every terminal; the page keeps the rows.
    if (!m_historyJournal.open(dataPath(QLatin1String(HistoryJournal::kFileName))))
        return;
    m_accessList.showJournalRows(m_historyJournal.newestRows(AccessList::kHistoryPageRows));
    m_accessList.setJournal(&m_historyJournal);
    forwardHistory(settings.database);
    m_historyJournal.setRetentionDays(settings.days);
}

void Console::forwardHistory(const QString &serverAddress)
{
    if (serverAddress.isEmpty())
        return;
    QString refusal;
    const std::optional<HistoryServerAddress> server = HistoryServerAddress::parse(serverAddress, &refusal);
    if (!server) {
        // Neither the address nor the words about it go to the log: it may hold a password.
        qCWarning(lcShell) << "history server address refused; the history stays on this computer";
        m_operator.notify(QStringLiteral("Histórico"), refusal, MessageIcon::Warning);
        return;
    }
    // Before retention first runs: a row goes only once the server has it.
    m_historyJournal.setKeepUnsent(true);
    m_historyForwarder.start(m_historyJournal.path(), *server, QSysInfo::machineHostName());
}

bool Console::loadTables()
{
    const QList<Table *> loadOrder { &m_tables.lista(), &m_tables.listaSAT(),
        &m_tables.horarios(), &m_tables.sinaleiros(), &m_tables.listaCad(),
        &m_tables.historico(), &m_tables.digitais() };
    // Stops at the first failure, so one start reports one file. With two damaged files, the
    // second is found at the next start.
    for (Table *table : loadOrder) {
        if (!loadTable(*table))
            return false;
    }
    return true;
}

bool Console::loadTable(Table &table)
{
    if (table.fileName().isEmpty()) {
        table.createEmpty();
        table.open();
        return true;
    }
    const QString path = dataPath(table.fileName());
    if (!QFile::exists(path)) {
        table.createEmpty();
        table.open();
        return true;
    }
    QString error;
    QStringList packetFields;
    if (table.loadFromFile(path, &error, &packetFields)) {
        QList<const Table *> others;
        for (const Table *other : savedTables())
            others.append(other);
        const int maxRows = &table == &m_tables.lista() ? AccessList::kMaxRows : 0;
        const std::optional<QString> foreign = TableFileCheck::foreignReason(table, packetFields, others, maxRows);
        if (!foreign) {
            table.open();
            return true;
        }
        table.close();
        error = table.fileName() + QStringLiteral(": ") + *foreign;
    }
    qCWarning(lcShell).noquote() << "cannot load" << path << ":" << error;
    reportDamagedFile(path, error);
    return false;
}

void Console::reportDamagedFile(const QString &path, const QString &reason)
{
    // The start ends here. Moved aside, the file is neither loaded as it is nor overwritten at
    // a later end, and the next start finds the table empty.
    const DamagedFile::KeptAside kept = DamagedFile::keepAside(path, m_clock.now());
    const QString aside = QDir::toNativeSeparators(kept.path);
    const QString unreadable = QStringLiteral("Não foi possível ler o arquivo %1.\nMotivo: %2\n\n")
                                   .arg(QDir::toNativeSeparators(path), reason);
    if (kept.moved) {
        qCWarning(lcShell).noquote() << "moved the damaged file to" << kept.path;
        m_operator.inform(QStringLiteral("Erro"),
            unreadable
                + QStringLiteral("O arquivo foi movido para %1 e o programa será encerrado. "
                                 "Na próxima vez a tabela começará vazia.")
                      .arg(aside),
            MessageIcon::Error);
    } else {
        qCWarning(lcShell).noquote() << "could not move the damaged file" << path << "aside:"
                                     << kept.error;
        m_operator.inform(QStringLiteral("Erro"),
            unreadable
                + QStringLiteral("Também não foi possível movê-lo para %1 (%2). O programa será "
                                 "encerrado; mova ou corrija o arquivo antes de iniciá-lo de novo.")
                      .arg(aside, kept.error),
            MessageIcon::Error);
    }
}

bool Console::keptDamagedSettingsAside(const QString &path)
{
    IniFile ini;
    if (!ini.load(path) || !ini.damage())
        return false;
    // Read as it is, the junk would be settings; written back at the end, it would stay.
    const IniFile::Damage &damage = *ini.damage();
    const DamagedFile::KeptAside kept = DamagedFile::keepAside(path, m_clock.now());
    qCWarning(lcShell).noquote() << "settings file" << path << "damaged at line" << damage.line
                                 << (kept.moved ? "kept as" : "left as it is, not moved to") << kept.path;
    const QString damaged = QStringLiteral("O arquivo de configurações %1 está danificado (linha %2: %3).\n")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(damage.line)
                                .arg(damage.what);
    if (kept.moved) {
        m_operator.inform(QStringLiteral("Configurações"),
            damaged
                + QStringLiteral("Ele foi guardado como %1; as configurações padrão estão em uso.")
                      .arg(QDir::toNativeSeparators(kept.path)),
            MessageIcon::Warning);
    } else {
        m_settingsFileLeftDamaged = true;
        m_operator.inform(QStringLiteral("Configurações"),
            damaged
                + QStringLiteral("Não foi possível guardá-lo como %1 (%2). As configurações padrão "
                                 "estão em uso, e o arquivo não será gravado ao sair.")
                      .arg(QDir::toNativeSeparators(kept.path), kept.error),
            MessageIcon::Warning);
    }
    return true;
}

void Console::lookUpLocalAddress()
{
    // Resolving the host's own name may take long on a badly configured network; the
    // window must not wait for it.
    QHostInfo::lookupHost(QHostInfo::localHostName(), this, [this](const QHostInfo &info) {
        const QString address = localIPv4(info.addresses());
        if (address.isEmpty())
            return;
        m_settings.setText(Key::edIPLocal, address);
        emit localAddressFound(address);
    });
}

QString Console::localIPv4(const QList<QHostAddress> &resolved)
{
    // Many Linux hosts resolve their own name to 127.0.1.1 first, which no terminal can
    // reach: prefer an address of the network, then any address of this machine's
    // interfaces, and show the loopback only when there is nothing else.
    auto firstIPv4 = [](const QList<QHostAddress> &addresses, bool allowLoopback) {
        for (const QHostAddress &address : addresses) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol
                && (allowLoopback || !address.isLoopback()))
                return address.toString();
        }
        return QString();
    };
    QString address = firstIPv4(resolved, false);
    if (address.isEmpty())
        address = firstIPv4(QNetworkInterface::allAddresses(), false);
    if (address.isEmpty())
        address = firstIPv4(resolved, true);
    return address;
}

void Console::windowShown()
{
    m_settings.setIndex(Key::cbTerminal, 0);
    interfaceChanged();
    m_rules.modelChanged();
    m_settings.setText(Key::lbStatusPorta, QString());
    m_link.setTerminalPrefix(QStringLiteral("01"));
}

void Console::interfaceChanged()
{
    const bool ethernet = m_settings.index(Key::cbInterface) == 1;
    m_settings.setVisible(Key::pnSerial, !ethernet);
    m_settings.setVisible(Key::pnEthernet, ethernet);
    for (const SettingKey key :
        { Key::lbIP, Key::edIP, Key::lbNumeroTerminal, Key::edNumeroTerminal, Key::btnIPColetor })
        m_settings.setVisible(key, ethernet);
    m_settings.setVisible(Key::lbTerminal, !ethernet);
    m_settings.setVisible(Key::cbTerminal, !ethernet);
}

void Console::chooseFirmwareFile()
{
    const auto file = m_operator.chooseFile(QStringLiteral("Abrir"), m_dataFolder,
        QStringLiteral("Arquivo Hex (*.hex)"));
    if (file)
        m_settings.setText(Key::edArquivo, QDir::toNativeSeparators(*file));
}

void Console::chooseFingerprintFolder()
{
    const auto folder = m_operator.chooseFolder(
        QStringLiteral("Selecione o Local para Salvar as Digitais"), m_dataFolder);
    if (folder)
        m_settings.setText(Key::edLocalBackup, QDir::toNativeSeparators(*folder));
}

void Console::configureSerialPort(int terminal)
{
    // The dialog's result replaces the port's settings as a whole, and cancelling leaves them as
    // they were. They reach the file when the program ends.
    if (const auto edited = m_operator.editSerialPort(m_settings.serialPort(terminal)))
        m_settings.serialPort(terminal) = *edited;
}

bool Console::passwordLengthAccepted()
{
    if (m_settings.text(Key::edSenha).size() >= 6)
        return true;
    m_operator.inform(QStringLiteral("Atenção"), QStringLiteral("A senha deve conter 6 dígitos."));
    return false;
}

bool Console::closeRequested()
{
    if (!m_operator.ask(QStringLiteral("Atenção"),
            QStringLiteral("Deseja realmente finalizar o programa?")))
        return false;
    if (!postPendingRecords() || !savesWithRepeatedBadges())
        return false;
    m_link.stop();
    m_accessList.setJournal(nullptr);
    m_historyForwarder.stop();
    m_historyJournal.close();
    saveTables();
    for (Table *table : { &m_tables.lista(), &m_tables.listaSAT(), &m_tables.horarios(),
             &m_tables.sinaleiros(), &m_tables.listaCad(), &m_tables.historico(),
             &m_tables.digitais() })
        table->close();
    const QString configPath = dataPath(QLatin1String(SettingsFile::kFileName));
    // A file damaged since the start is kept aside before the settings are written afresh;
    // one that cannot be moved is never written over.
    if (!m_settingsFileLeftDamaged)
        keptDamagedSettingsAside(configPath);
    if (!m_settingsFileLeftDamaged && !SettingsFile::write(configPath, m_settings)) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(configPath)),
            MessageIcon::Error);
    }
    // Losing where a window was is no reason to hold up the end: a warning says why.
    const QString placesPath = dataPath(QLatin1String(WindowPlaces::kFileName));
    QString placesError;
    if (!WindowPlaces::write(placesPath, m_settings, &placesError)) {
        qWarning().noquote() << "cannot write" << QDir::toNativeSeparators(placesPath) << ":"
                             << placesError;
    }
    return true;
}

QList<Table *> Console::savedTables() const
{
    // Serves both the posting and the saving at the end, so a new table with a file must be added
    // here as well as to the load and close lists.
    return { &m_tables.lista(), &m_tables.digitais(), &m_tables.listaCad(),
        &m_tables.horarios(), &m_tables.sinaleiros(), &m_tables.listaSAT() };
}

bool Console::postPendingRecords()
{
    // A row left in edit or insert state is part of the run's work: it is posted with its
    // rules, as an access request posts it, rather than dropped by the save.
    if (!m_accessList.postPending()) {
        m_operator.inform(QStringLiteral("Atenção"),
            QStringLiteral("O registro em edição na Lista de Acesso não foi gravado. "
                           "Complete-o ou cancele-o antes de finalizar o programa."));
        return false;
    }
    for (Table *table : savedTables()) {
        if (table != &m_tables.lista())
            table->endEdit();
    }
    return true;
}

bool Console::savesWithRepeatedBadges()
{
    struct BadgeList {
        const Table *table;
        QString field;
        QString name;
    };
    const BadgeList lists[] = {
        { &m_tables.lista(), QStringLiteral("Cracha"), QStringLiteral("Lista de Acesso") },
        { &m_tables.listaCad(), QStringLiteral("Codigo"), QStringLiteral("Lista Offline") },
        { &m_tables.listaSAT(), QStringLiteral("Cracha"), QStringLiteral("Lista SAT") },
    };
    QStringList found;
    for (const BadgeList &list : lists) {
        const QList<RepeatedBadge> repeated = repeatedBadges(*list.table, list.field);
        if (!repeated.isEmpty())
            found.append(list.name + QStringLiteral(": ") + describeRepeatedBadges(repeated) + u'.');
    }
    if (found.isEmpty())
        return true;
    return m_operator.ask(QStringLiteral("Atenção"),
        QStringLiteral("Há crachás repetidos:\n%1\nGravar as listas assim mesmo e finalizar o programa?")
            .arg(found.join(u'\n')),
        MessageIcon::Question, DefaultAnswer::No);
}

void Console::saveTables()
{
    // Files that cannot be written are named together in one question: the operator may free
    // the disk or fix the folder's rights and try again, or end without them.
    QList<Table *> pending = savedTables();
    while (!pending.isEmpty()) {
        QList<Table *> failed;
        QStringList reasons;
        for (Table *table : std::as_const(pending)) {
            QString error;
            if (!table->saveToFile(dataPath(table->fileName()), &error)) {
                qCWarning(lcShell).noquote() << "cannot save" << table->fileName() << ":" << error;
                failed.append(table);
                reasons.append(error);
            }
        }
        // Ends when nothing failed or the operator declines another try; in the latter case the
        // files named in the question stay unsaved and the shutdown continues.
        if (failed.isEmpty()
            || !m_operator.ask(QStringLiteral("Erro"),
                QStringLiteral("Não foi possível gravar:\n%1\n\nDeseja tentar de novo? "
                               "Escolha Não para finalizar o programa sem gravar esses arquivos.")
                    .arg(reasons.join(QLatin1Char('\n'))),
                MessageIcon::Error))
            return;
        pending = failed;
    }
}
