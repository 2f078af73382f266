#include "bio/DigitalTool.h"

#include "DottedIPv4.h"
#include "ExecutaEAguarda.h"
#include "Packets.h"
#include "bio/RemovalChoice.h"
#include "link/TerminalLink.h"
#include "operator/Operator.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QUrl>

// The threshold is warning, so the informational lines below appear only when logging rules enable
// them.
Q_LOGGING_CATEGORY(lcDigitalTool, "zpt.bio.tool", QtWarningMsg)

namespace {

const QString kAviso = QStringLiteral("Aviso");

// Accepts only the digits 0 to 9, not the digits of other scripts that QChar::isDigit() would let
// through. A sign, a space or a slash fails too, so an ID cannot look like a switch.
bool isId(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// There is no default case, so a compiler can warn when a new Job has no switch here.
QString operationSwitch(DigitalTool::Job job)
{
    using Job = DigitalTool::Job;
    switch (job) {
    case Job::BackupTotal:
        return QStringLiteral("/bkptot");
    case Job::BackupPartial:
        return QStringLiteral("/bkppar");
    case Job::RestoreTotal:
        return QStringLiteral("/resttot");
    case Job::RestorePartial:
        return QStringLiteral("/restpar");
    case Job::Format:
        return QStringLiteral("/fmt");
    case Job::RemoveId:
        return QStringLiteral("/rem");
    case Job::RemoveListed:
        return QStringLiteral("/remtxt");
    case Job::RemoveAbsent:
        return QStringLiteral("/remdir");
    case Job::RotationOn:
        return QStringLiteral("/roton");
    case Job::RotationOff:
        return QStringLiteral("/rotoff");
    }
    return {};
}

} // namespace

DigitalTool::DigitalTool(Settings &settings, TerminalLink &link, Operator &op, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_link(link)
    , m_operator(op)
    , m_opener(std::make_unique<ShellOpener>())
{
    RemovalChoice::install(settings);
}

// Defined here because the header only forward-declares ShellOpener, and unique_ptr needs the
// complete type to delete it.
DigitalTool::~DigitalTool() = default;

void DigitalTool::setProgramFolder(const QString &folder)
{
    m_programFolder = folder;
    // Passes workFolder() rather than the new folder: a work folder set earlier still wins, and
    // the program folder counts only when there is none.
    startToolsIn(workFolder());
}

QString DigitalTool::programFolder() const
{
    return m_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : m_programFolder;
}

void DigitalTool::setWorkFolder(const QString &folder)
{
    m_workFolder = folder;
    startToolsIn(workFolder());
}

QString DigitalTool::workFolder() const
{
    return m_workFolder.isEmpty() ? programFolder() : m_workFolder;
}

// Replacing m_opener destroys the previous one, so it is left alone during a run, when it has
// still to report the tool's end.
void DigitalTool::startToolsIn(const QString &folder)
{
    // The tool reads remove.txt from its working folder.
    if (!m_running)
        m_opener = std::make_unique<ShellOpener>(ShellOpener::UrlOpener {}, folder);
}

QString DigitalTool::toolFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Digital_ZPT.exe");
#else
    return QStringLiteral("Digital_ZPT");
#endif
}

QString DigitalTool::toolPath() const
{
    return QDir(programFolder()).filePath(toolFileName());
}

std::optional<QStringList> DigitalTool::arguments(Job job) const
{
    bool ok = false;
    const int number = m_link.terminalPrefix().trimmed().toInt(&ok);
    QStringList arguments { QStringLiteral("/n"), twoDigits(ok ? number : 1), QStringLiteral("/com") };
    if (m_link.isEthernet()) {
        // Only an address goes where the tool expects one: anything else could read as a switch.
        const QString address = TrimAll(m_settings.text(Key::edIP));
        if (!isDottedIPv4(address))
            return std::nullopt;
        arguments << QStringLiteral("0") << address;
    } else {
        // The tool always reaches the module through serial terminal 1's port.
        const QString port = m_settings.serialPort(1).port;
        if (port.isEmpty())
            return std::nullopt;
        arguments << QStringLiteral("1") << port;
    }
    arguments << operationSwitch(job);
    if (job == Job::RemoveId) {
        const QString id = m_settings.text(Key::edRemoverID);
        if (!isId(id))
            return std::nullopt;
        arguments << id;
    }
    return arguments;
}

std::optional<DigitalTool::Job> DigitalTool::chosenRemoval() const
{
    if (m_settings.flag(Key::rbRemoverID))
        return Job::RemoveId;
    if (m_settings.flag(Key::rbRemoverTxt))
        return Job::RemoveListed;
    if (m_settings.flag(Key::rbRemoverDir))
        return Job::RemoveAbsent;
    return std::nullopt;
}

bool DigitalTool::confirmed(Job job)
{
    if (job == Job::Format) {
        return m_operator.ask(kAviso,
            QStringLiteral("Este processo irá apagar as digitais do módulo.\n")
                + QString(14, u' ') + QStringLiteral("Deseja continuar?"),
            MessageIcon::Question, DefaultAnswer::No);
    }
    return m_operator.ask(kAviso,
        QStringLiteral("O Processo de Backup e Restore de digitais foi modificado.\n"
                       "É aconselhável apagar a pasta digitais e efetuar um backup total.\n")
            + QString(29, u' ') + QStringLiteral("Deseja continuar?"),
        MessageIcon::Question, DefaultAnswer::No);
}

void DigitalTool::btnFormatarClick(Job job)
{
    // m_running is tested first, so no question appears while the tool is at work.
    if (m_running || !confirmed(job))
        return;
    run(job);
}

void DigitalTool::btnExecutarDigitalClick()
{
    const std::optional<Job> job = chosenRemoval();
    if (m_running || !job)
        return;
    // The key rule keeps the field to digits, but a paste goes round it: the ID is checked
    // again here, before it becomes an argument.
    if (*job == Job::RemoveId && !isId(m_settings.text(Key::edRemoverID))) {
        m_operator.inform(QStringLiteral("Atenção"), QStringLiteral("Digite uma ID."));
        return;
    }
    run(*job);
}

void DigitalTool::btnAtivarRotClick()
{
    if (!m_running)
        run(Job::RotationOn);
}

void DigitalTool::btnDesatRotClick()
{
    if (!m_running)
        run(Job::RotationOff);
}

void DigitalTool::run(Job job)
{
    const std::optional<QStringList> args = arguments(job);
    if (!args) {
        m_operator.inform(QStringLiteral("Atenção"),
            m_link.isEthernet() ? QStringLiteral("Informe um endereço IP válido.")
                                : QStringLiteral("Informe a porta serial do Terminal 1."));
        return;
    }
    const QFileInfo tool(toolPath());
    if (!tool.isFile() || !tool.isExecutable()) {
        // Saying nothing would look like a job done: the operator must know it never started.
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("O programa %1 não foi encontrado.\nLocal procurado: %2")
                .arg(toolFileName(), QDir::toNativeSeparators(tool.absolutePath())),
            MessageIcon::Error);
        return;
    }
    // The tool takes the terminal's line for itself.
    m_link.stop();
    m_running = true;
    qCInfo(lcDigitalTool) << "starting" << tool.absoluteFilePath() << *args;
    emit toolStarted();
    m_opener->ExecutaEAguarda(tool.absoluteFilePath(), *args, true, [this](int exitCode) {
        // The tool reports through its own window; its exit code says nothing the console uses.
        qCInfo(lcDigitalTool) << "the tool ended with" << exitCode;
        m_running = false;
        emit toolEnded(exitCode);
    });
}

void DigitalTool::btnAbrirTxtClick()
{
    openInFolder(QLatin1String(kRemoveList), false);
}

void DigitalTool::btnAbrirPastaClick()
{
    openInFolder(QLatin1String(kFingerprintFolder), true);
}

// Uses the work folder, the one the tool is started in, so the list the operator edits is the list
// the tool reads.
void DigitalTool::openInFolder(const QString &name, bool folder)
{
    const QString path = QDir(workFolder()).filePath(name);
    // The desktop opens only what exists: an empty list or folder is there to be filled.
    if (folder) {
        // mkpath() also creates missing parents and succeeds when the folder already exists.
        QDir().mkpath(path);
    } else if (!QFileInfo::exists(path)) {
        // Reached only when the file is missing, so an existing list is never emptied. Committing
        // without writing creates an empty file; a failure is only logged, and opening is still
        // tried below.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.commit())
            qCInfo(lcDigitalTool) << "cannot create" << path << file.errorString();
    }
    if (!m_operator.open(QUrl::fromLocalFile(path))) {
        m_operator.inform(QStringLiteral("Atenção"),
            QStringLiteral("Não foi possível abrir %1.").arg(QDir::toNativeSeparators(path)));
    }
}
