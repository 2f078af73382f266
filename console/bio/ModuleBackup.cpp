/*
 * Runs a backup or restore as a chain of steps on one single-shot timer: ask the terminal, await
 * its answer, release the link, open the module, transfer, restart the link. Each step arms the
 * next through after(), and m_next holds the one still pending. m_state and m_next together decide
 * whether a button press, a message 11 or a cancel is accepted. A run that stops while the console
 * still holds its link goes straight to end(); after a transfer, restartLater() comes first.
 */
#include "bio/ModuleBackup.h"

#include "Packets.h"
#include "Win1252.h"
#include "bio/FingerprintModule.h"
#include "bio/ModuleDatabaseFile.h"
#include "link/TerminalLink.h"
#include "operator/Operator.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcModuleBackup, "zpt.bio.backup", QtWarningMsg)

namespace {

const QString kAtencao = QStringLiteral("Atenção");

} // namespace

ModuleBackup::ModuleBackup(Settings &settings, TerminalLink &link, Operator &op,
    FingerprintModule &module, StepIndication step, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_link(link)
    , m_operator(op)
    , m_module(module)
    , m_step(std::move(step))
{
    m_timer.setSingleShot(true);
    // The waits are bounds the operator is told about: a coarse timer could end one early.
    m_timer.setTimerType(Qt::PreciseTimer);
    // m_next is emptied before the step runs, so the step can arm its own successor, and
    // isCancellable() sees nothing pending while transfer() works.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (auto next = std::exchange(m_next, nullptr))
            (this->*next)();
    });
}

// Holds one pending step: a second call replaces the step and restarts the timer.
void ModuleBackup::after(int ms, void (ModuleBackup::*step)())
{
    m_next = step;
    m_timer.start(ms);
}

bool ModuleBackup::isEthernet() const
{
    return m_settings.index(Key::cbInterface) == 1;
}

void ModuleBackup::BitBtn1Click(Operation operation)
{
    // Busy lasts through the restart pause too. A refused press emits no finished(), since the run
    // going on will emit its own.
    if (isBusy()) {
        qCInfo(lcModuleBackup) << "a backup or restore is already running";
        return;
    }
    QString folder = m_settings.text(Key::edLocalBackup);
    if (folder.trimmed().isEmpty()) {
        m_operator.inform(kAtencao, QStringLiteral("Informe o local das digitais."));
        end();
        return;
    }
    // The folder is completed with this platform's separator, in the field too, so what the
    // operator sees is the folder the file goes to.
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(u'/')) {
        // On Windows "C:\bkp" becomes "C:\bkp\", while "C:/bkp/" stays as typed.
        folder += QDir::separator();
        m_settings.setText(Key::edLocalBackup, folder);
    }
    m_file = folder + QLatin1String(ModuleDatabaseFile::kFileName);
    // An indication left from an earlier run would make restore() take it for this run's answer.
    m_step.clear();
    // Index 1 is terminal 2; every other index, also no choice, gives terminal 1.
    m_terminal = m_settings.index(Key::cbTerminal) == 1 ? 2 : 1;
    // Kept for the whole run, so the kind of link released is also the kind opened and closed,
    // even if the setting changes during a wait.
    m_ethernet = isEthernet();
    m_operation = operation;
    if (operation == Operation::Backup)
        backup();
    else
        restore();
}

void ModuleBackup::backup()
{
    if (QFile::exists(m_file)
        && !m_operator.ask(kAtencao,
            QStringLiteral("O arquivo de Backup das digitas já existe se vc continuar o mesmo "
                           "será substituido.\nDeseja continuar com o Backup?"),
            MessageIcon::Warning, DefaultAnswer::No)) {
        end();
        return;
    }
    m_state = State::Working;
    if (!m_link.isRunning())
        m_link.start();
    if (!m_link.isRunning()) {
        communicationProblem();
        return;
    }
    bool serialFailure = false;
    if (!sendStepRequest(&serialFailure)) {
        if (serialFailure) {
            communicationProblem();
            return;
        }
        // No terminal of that address to ask: the run ends here, as the terminal's silence
        // would end it, without a message of its own.
        end();
        return;
    }
    m_step.clear();
    awaitStep(false);
}

void ModuleBackup::restore()
{
    // Set before the question, so a second press while it is open is refused as busy.
    m_state = State::Working;
    if (!m_link.isRunning())
        m_link.start();
    if (!QFile::exists(m_file)) {
        m_operator.inform(kAtencao, QStringLiteral("O Local não contém o arquivo de Digitais."));
        end();
        return;
    }
    if (!m_operator.ask(kAtencao,
            QStringLiteral("Atenção todas a digitais cadastradas no módulo biométrico serão "
                           "substituidas.\nDeseja continuar com o Restore?"),
            MessageIcon::Warning, DefaultAnswer::No)) {
        end();
        return;
    }
    if (!m_link.isRunning()) {
        communicationProblem();
        return;
    }
    emit statusShown(statusText());
    bool serialFailure = false;
    // Without a channel to the terminal, restore still waits, and stepTimedOut() then tells the
    // operator; backup ends at once in that case.
    if (!sendStepRequest(&serialFailure) && serialFailure) {
        communicationProblem();
        return;
    }
    // The indication was cleared at the start: an answer that came meanwhile counts.
    awaitStep(m_step.isSet());
}

bool ModuleBackup::sendStepRequest(bool *serialFailure)
{
    bool ok = false;
    // Text that is not a number, or an empty field, addresses terminal 1.
    const int number = m_settings.text(Key::edNumeroTerminal).trimmed().toInt(&ok);
    const QString packet = CompletaPacote(twoDigits(ok ? number : 1) + QStringLiteral(";11;"));
    const QByteArray bytes = Win1252::encode(packet);
    // Only a failed serial write sets serialFailure; a false result over Ethernet leaves it as the
    // caller set it, which is how the callers tell the two apart.
    if (!m_ethernet) {
        if (!m_link.write(bytes, 0)) {
            *serialFailure = true;
            return false;
        }
        return true;
    }
    // Only the terminal of that address: another one must not hand its module over.
    const std::optional<int> channel = m_link.operatorChannel();
    return channel && m_link.write(bytes, *channel);
}

void ModuleBackup::awaitStep(bool alreadySet)
{
    m_state = State::AwaitingStep;
    if (alreadySet) {
        // Goes through the timer even with no wait, so the step runs from the event loop and can
        // still be cancelled before it.
        after(0, &ModuleBackup::stepAnswered);
        return;
    }
    after(m_timing.stepWaitMs, &ModuleBackup::stepTimedOut);
}

void ModuleBackup::moduleStepReported()
{
    // A message 11 outside the wait, such as one after the time-out, must not start a transfer.
    if (m_state != State::AwaitingStep)
        return;
    m_timer.stop();
    m_next = nullptr;
    stepAnswered();
}

bool ModuleBackup::isCancellable() const
{
    // Working with a step pending means one of the two pauses around openModule(). During
    // transfer() m_next is null, so a save or load under way cannot be given up.
    return m_state == State::AwaitingStep || (m_state == State::Working && m_next != nullptr);
}

void ModuleBackup::cancel()
{
    if (!isCancellable())
        return;
    // Both are read before m_next is reset. Working here means releaseLink() has run, so the link
    // must be restarted; transfer pending means openModule() succeeded, so the library's link must
    // be closed.
    const bool linkReleased = m_state == State::Working;
    const bool moduleOpen = m_next == &ModuleBackup::transfer;
    m_timer.stop();
    m_next = nullptr;
    if (moduleOpen) {
        if (m_ethernet)
            m_module.closeTcp();
        else
            m_module.closeSerial();
    }
    emit statusClosed();
    m_operator.notify(kAtencao,
        m_operation == Operation::Backup
            ? QStringLiteral("Backup das digitais cancelado: o arquivo %1 não foi alterado.")
                  .arg(QDir::toNativeSeparators(m_file))
            : QStringLiteral("Restore das digitais cancelado: o módulo não foi alterado."));
    if (linkReleased)
        restartLater();
    else
        end();
}

void ModuleBackup::stepTimedOut()
{
    emit statusClosed();
    m_operator.inform(QStringLiteral("Erro"), QStringLiteral("Sem resposta do equipamento"),
        MessageIcon::Error);
    end();
}

void ModuleBackup::stepAnswered()
{
    m_state = State::Working;
    // Restore has shown its text since before the request.
    if (m_operation == Operation::Backup)
        emit statusShown(statusText());
    releaseLink();
}

QString ModuleBackup::statusText() const
{
    return m_operation == Operation::Backup
        ? QStringLiteral("Aguarde efetuando backup das Digitais...")
        : QStringLiteral("Aguarde efetuando restore das Digitais...");
}

void ModuleBackup::releaseLink()
{
    if (m_ethernet) {
        m_link.stop(); // closes every connection and the listener
    } else {
        m_link.releaseSerialPort(m_terminal);
    }
    after(m_timing.pauseMs, &ModuleBackup::openModule);
}

void ModuleBackup::openModule()
{
    bool opened = false;
    if (m_ethernet) {
        const QString address = TrimAll(m_settings.text(Key::edIP));
        // toUShort() gives 0 for text that is no number or is above 65535, so "70000" becomes port
        // 0.
        const quint16 port = m_settings.text(Key::edPortaTeminal).trimmed().toUShort();
        opened = m_module.openTcp(address, port);
    } else {
        opened = m_module.openSerial(
            m_settings.serialPort(m_terminal).port, FingerprintModule::kSerialBaudRate);
    }
    if (!opened) {
        communicationProblem();
        return;
    }
    after(m_timing.pauseMs, &ModuleBackup::transfer);
}

void ModuleBackup::transfer()
{
    const int result = m_operation == Operation::Backup ? m_module.saveDatabase(m_file)
                                                        : m_module.loadDatabase(m_file);
    // Closed whatever the result, and before restartLater(), because the console's link needs the
    // same line.
    if (m_ethernet)
        m_module.closeTcp();
    else
        m_module.closeSerial();
    emit statusClosed();
    if (result == FingerprintModule::kOk) {
        m_operator.inform(kAtencao, QStringLiteral("Operação concluída!!"));
    } else {
        qCInfo(lcModuleBackup) << "module operation on" << m_file << "gave" << result;
        // A failed restore says "backup" too: the operator knows the text from both buttons.
        m_operator.inform(kAtencao, QStringLiteral("Erro ao efetuar o backup das digitais!"),
            MessageIcon::Error);
    }
    restartLater();
}

void ModuleBackup::restartLater()
{
    m_state = State::Restarting;
    m_next = nullptr;
    m_timer.stop();
    QTimer::singleShot(m_timing.restartMs, this, [this] {
        m_link.start();
        end();
    });
}

void ModuleBackup::communicationProblem()
{
    // Also emitted when no status was shown yet, as when a backup cannot start the link.
    emit statusClosed();
    m_operator.inform(kAtencao, QStringLiteral("Ocorreram problemas durante a comunicação!"),
        MessageIcon::Warning);
    end();
}

void ModuleBackup::end()
{
    m_timer.stop();
    m_next = nullptr;
    // Idle before finished(), so a slot connected to it can start the next run at once.
    m_state = State::Idle;
    emit finished();
}
