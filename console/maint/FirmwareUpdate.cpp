#include "maint/FirmwareUpdate.h"

#include "Clock.h"
#include "DottedIPv4.h"
#include "link/SerialPort.h"
#include "link/TerminalLink.h"
#include "link/QtSerialPort.h"
#include "link/TrafficLog.h"
#include "maint/SerialUpdateChannel.h"
#include "maint/TcpUpdateChannel.h"
#include "operator/Operator.h"
#include "settings/Settings.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcFirmware, "zpt.maint.firmware", QtWarningMsg)

namespace
{

const QString kAtencao = QStringLiteral("Atenção");
const QString kNotSent = QStringLiteral("O arquivo não pode ser enviado.");

// "Custom" selects the separate number; otherwise the text itself is the rate, and text that is
// not a number gives 0.
int baudRateOf(const SerialSettings &port)
{
    return port.baudRate == QLatin1String("Custom") ? port.customBaudRate : port.baudRate.toInt();
}

} // namespace

FirmwareUpdate::FirmwareUpdate(Settings &settings, TerminalLink &link, Operator &op,
    TrafficLog &log, const Clock &clock, std::function<std::unique_ptr<SerialPort>()> makePort,
    QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_link(link)
    , m_operator(op)
    , m_log(log)
    , m_clock(clock)
    , m_comPort3(makePort ? makePort() : std::make_unique<QtSerialPort>())
{
    // A coarse timer may fire up to 5 % early: the terminal gets the whole of each bound.
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_probeTimer.setTimerType(Qt::PreciseTimer);
    m_replyTimer.setSingleShot(true);
    connect(&m_replyTimer, &QTimer::timeout, this, [this] {
        if (m_step != Step::AwaitingReply)
            return;
        m_operator.inform(kAtencao, QStringLiteral("Sem resposta"));
        closeChannel();
        finalStep();
    });
    m_probeTimer.setSingleShot(true);
    connect(&m_probeTimer, &QTimer::timeout, this, [this] {
        if (m_step == Step::AwaitingLoaderStart || m_step == Step::Probing)
            probingEnded(false);
    });
}

FirmwareUpdate::~FirmwareUpdate() = default;

void FirmwareUpdate::btAtualizarClick()
{
    if (isRunning()
        || !m_operator.ask(kAtencao, QStringLiteral("Deseja realmente atualizar o equipamento?"),
            MessageIcon::Question, DefaultAnswer::No))
        return;
    if (!begin())
        return;
    if (!m_ethernet) {
        const int terminal = m_settings.index(Key::cbTerminal) == 1 ? 2 : 1;
        const SerialSettings &port = m_settings.serialPort(terminal);
        stopCommunication();
        if (!openSerialChannel(port.port, baudRateOf(port))) {
            attention(QStringLiteral(
                "Erro ao abrir a porta verifique se ela já não esta sendo utilizada."));
            finalStep();
            return;
        }
        sendUpdateCommand();
        return;
    }
    if (!m_operator.ask(kAtencao,
            QStringLiteral("Para este procedimento todos os Terminais serão desconectados.\n"
                           "Deseja continuar com a atualização?"),
            MessageIcon::Question, DefaultAnswer::No)) {
        finalStep();
        return;
    }
    stopCommunication();
    connectEthernet([this] { sendUpdateCommand(); });
}

void FirmwareUpdate::Button2Click()
{
    if (isRunning() || !begin())
        return;
    // Ordinary communication would read the loader's answers on the same line: it stops here
    // too, and stays stopped.
    stopCommunication();
    if (m_ethernet) {
        connectEthernet([this] { upload(); });
        return;
    }
    const QString portName = m_settings.serialPort(1).port;
    if (!openSerialChannel(portName, kDirectBaudRate)) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("Não foi possível abrir a porta %1.\n%2")
                .arg(portName, m_comPort3->errorString()),
            MessageIcon::Error);
        finalStep();
        return;
    }
    upload();
}

// Acts only while an upload exists; the reply and probing steps before it run on to their own time
// limits.
void FirmwareUpdate::cancel()
{
    if (m_upload)
        m_upload->cancel();
}

bool FirmwareUpdate::begin()
{
    m_step = Step::Connecting;
    m_ethernet = m_link.isEthernet();
    emit runningChanged(true);
    // Both are checked before anyone is disconnected for an upload that could not run.
    if (!fileAccepted() || (m_ethernet && !addressAccepted())) {
        finalStep();
        return false;
    }
    return true;
}

bool FirmwareUpdate::addressAccepted()
{
    // The terminal need not be connected to the console: it may be waiting in its loader.
    const QString typed = m_settings.text(Key::edIP).trimmed();
    if (typed.isEmpty()) {
        attention(QStringLiteral("Informe o Endereço IP do Coletor na aba Comunicação."));
        return false;
    }
    if (!isDottedIPv4(typed)) {
        attention(QStringLiteral("O Endereço IP do Coletor \"%1\" não é um endereço IPv4 válido.").arg(typed));
        return false;
    }
    return true;
}

bool FirmwareUpdate::fileAccepted()
{
    m_file = FirmwareFile::read(m_settings.text(Key::edArquivo));
    if (m_file.isValid())
        return true;
    if (m_file.problem() == FirmwareFile::Problem::Missing) {
        attention(QStringLiteral("Verifique se o arquivo informado realmente existe."));
        return false;
    }
    if (m_file.problem() == FirmwareFile::Problem::NoData) {
        attention(QStringLiteral("O arquivo %1 não contém dados de programa.")
                      .arg(QFileInfo(m_settings.text(Key::edArquivo)).fileName()));
        return false;
    }
    const QString where = m_file.problemLine() > 0
        ? QStringLiteral(", linha %1").arg(m_file.problemLine())
        : QString();
    m_log.appendSent(QStringLiteral("Erro no arquivo informado%1: %2")
                         .arg(where, FirmwareFile::describe(m_file.problem())));
    attention(QStringLiteral("Erro no arquivo informado."));
    return false;
}

void FirmwareUpdate::stopCommunication()
{
    m_link.stop();
}

void FirmwareUpdate::restaurarComunicacao()
{
    if (!m_link.isEthernet() && m_comPort3->isOpen())
        m_comPort3->write(QByteArray(1, kWakeUp));
}

bool FirmwareUpdate::openSerialChannel(const QString &portName, int baudRate)
{
    SerialPort &port = *m_comPort3;
    port.close();
    port.setPortName(portName);
    port.setBaudRate(baudRate);
    if (!port.open())
        return false;
    m_channel = std::make_unique<SerialUpdateChannel>(port);
    connect(m_channel.get(), &UpdateChannel::received, this, &FirmwareUpdate::received);
    return true;
}

void FirmwareUpdate::connectEthernet(std::function<void()> connected)
{
    const QString address = m_settings.text(Key::edIP).trimmed();
    const quint16 port = m_settings.text(Key::edPortaTeminal).trimmed().toUShort();
    m_clientSocket.connectTo(address, port, [this, connected](bool ok) {
        if (!ok) {
            m_operator.inform(kAtencao, QStringLiteral("Não foi possível conectar com o Terminal."),
                MessageIcon::Error);
            finalStep();
            return;
        }
        // The terminal takes a moment to be ready after it accepts the connection.
        QTimer::singleShot(kAfterConnectMs, this, [this, connected] {
            QTcpSocket &socket = m_clientSocket.socket();
            if (socket.state() != QAbstractSocket::ConnectedState) {
                finalStep();
                return;
            }
            m_channel = std::make_unique<TcpUpdateChannel>(socket);
            connect(m_channel.get(), &UpdateChannel::received, this, &FirmwareUpdate::received);
            connect(m_channel.get(), &UpdateChannel::lost, this, [this](const QString &reason) {
                m_log.appendSent(QStringLiteral("Erro: ") + reason);
            });
            connected();
        });
    });
}

void FirmwareUpdate::sendUpdateCommand()
{
    const QString command = m_link.terminalPrefix() + QStringLiteral(";08;");
    m_pending.clear();
    // Step and timer are set before the write, so an early answer meets the right step. A failed
    // write is only logged: the run then ends by the reply timeout.
    m_step = Step::AwaitingReply;
    m_replyTimer.start(m_bounds.replyMs);
    m_log.appendSent(command);
    if (!m_channel->write(command.toLatin1() + FirmwareUpload::kLineEnd))
        qCWarning(lcFirmware) << "update command not written:" << m_channel->errorString();
}

// Sorts incoming bytes by the current step. A read may hold part of a reply, or a reply together
// with what follows it, so bytes are gathered until the reply is complete and the surplus goes on
// to the next step.
void FirmwareUpdate::received(const QByteArray &bytes)
{
    switch (m_step) {
    case Step::AwaitingReply:
        // Skipped only when it arrives alone; within a longer read it is kept as part of the
        // reply.
        if (m_ethernet && bytes == QByteArray(1, kWakeUp))
            return; // the terminal's wake-up is not its reply
        m_pending += bytes;
        if (m_ethernet) {
            // Over Ethernet the reply ends at the line end, on the serial line after a fixed
            // number of bytes. If "AB" and then "C", line end, "D" arrive, "ABC" is logged and "D"
            // is passed on.
            const qsizetype end = m_pending.indexOf(FirmwareUpload::kLineEnd);
            if (end < 0)
                return;
            m_log.appendReceived(TrafficLog::receivedStamp(m_clock.now())
                + QString::fromLatin1(m_pending.left(end)));
            replyReceived(m_pending.mid(end + 1));
        } else if (m_pending.size() >= kSerialReplyBytes) {
            replyReceived(m_pending.mid(kSerialReplyBytes));
        }
        return;
    case Step::AwaitingLoaderStart:
        m_step = Step::Probing;
        m_channel->write(QByteArray(1, kProbe));
        ++m_probes;
        // The first byte only marks the loader's start, whatever its value; further ones in the
        // same read already count as answers to the probe.
        for (const char byte : bytes.mid(1)) {
            if (m_step == Step::Probing)
                probeAnswered(byte);
        }
        return;
    case Step::Probing:
        for (const char byte : bytes) {
            // An answer can end the probing in the middle of a read; the bytes after it are then
            // dropped.
            if (m_step == Step::Probing)
                probeAnswered(byte);
        }
        return;
    case Step::Idle:
    case Step::Connecting:
    case Step::Pausing:
    case Step::Uploading:
        return; // the upload reads its own answers
    }
}

void FirmwareUpdate::replyReceived(const QByteArray &rest)
{
    m_replyTimer.stop();
    m_pending.clear();
    m_probes = 0;
    // One limit covers the whole probing, the wait for the serial start byte included; it is not
    // restarted for each probe.
    m_probeTimer.start(m_bounds.probeMs);
    if (m_ethernet) {
        m_step = Step::Probing;
        m_channel->write(QByteArray(1, kProbe));
        ++m_probes;
    } else {
        // On the serial line one more byte follows the reply before the loader listens.
        m_step = Step::AwaitingLoaderStart;
    }
    // The step has already changed, so this nested call handles the surplus under the new step and
    // cannot come back here.
    if (!rest.isEmpty())
        received(rest);
}

// Each byte other than the ready mark brings one more probe. The count includes the first probe,
// so at most kMaxProbes are sent and the answer to the last one decides. Silence brings no new
// probe; the probe timer ends that case.
void FirmwareUpdate::probeAnswered(char byte)
{
    if (byte == kLoaderReady) {
        probingEnded(true);
        return;
    }
    if (m_probes >= kMaxProbes) {
        probingEnded(false);
        return;
    }
    m_channel->write(QByteArray(1, kProbe));
    ++m_probes;
}

void FirmwareUpdate::probingEnded(bool ready)
{
    m_probeTimer.stop();
    // While pausing, received() ignores what comes in, so late answers cannot end the probing a
    // second time.
    m_step = Step::Pausing;
    QTimer::singleShot(kAfterProbingMs, this, [this, ready] {
        if (!ready) {
            attention(kNotSent);
            closeChannel();
            finalStep();
            return;
        }
        // Ethernet waits a second time, on top of the pause after probing that both kinds of
        // connection share.
        if (m_ethernet)
            QTimer::singleShot(kBeforeEthernetUploadMs, this, &FirmwareUpdate::upload);
        else
            upload();
    });
}

void FirmwareUpdate::upload()
{
    // From this step on received() leaves incoming bytes to the upload, which is built on the same
    // channel.
    m_step = Step::Uploading;
    m_upload = std::make_unique<FirmwareUpload>(*m_channel, m_log);
    m_upload->setAnswerTimeoutMs(m_bounds.answerMs);
    connect(m_upload.get(), &FirmwareUpload::progress, this, &FirmwareUpdate::progressChanged);
    // Queued: the outcome's message waits for the operator, and must not do so inside the
    // channel's handler that read the last answer.
    connect(m_upload.get(), &FirmwareUpload::finished, this, &FirmwareUpdate::uploadFinished,
        Qt::QueuedConnection);
    // For a file of 100 lines this announces 99. The count covers the whole file, lines after the
    // end record included, although those are not sent; an empty count stays at 0.
    emit uploadStarted(qMax(0, m_file.lineCount() - 1));
    emit progressChanged(0);
    m_upload->start(m_file.lines());
}

void FirmwareUpdate::uploadFinished(FirmwareUpload::Outcome outcome)
{
    emit uploadEnded();
    const int line = m_upload->lineNumber();
    switch (outcome) {
    case FirmwareUpload::Outcome::Sent:
        // Success is said as plainly as failure: the operator must know the terminal has it.
        attention(QStringLiteral("Firmware atualizado: %1 linhas enviadas.").arg(m_file.lines().size()));
        break;
    case FirmwareUpload::Outcome::Cancelled:
        attention(kNotSent + QStringLiteral("\nO envio foi cancelado na linha %1.").arg(line));
        break;
    case FirmwareUpload::Outcome::NoAnswer:
        attention(kNotSent + QStringLiteral("\nO terminal não respondeu à linha %1.").arg(line));
        break;
    case FirmwareUpload::Outcome::TooManyResends:
        attention(kNotSent
            + QStringLiteral("\nO terminal pediu a linha %1 de novo mais de %2 vezes.")
                  .arg(line)
                  .arg(FirmwareUpload::kMaxResends));
        break;
    case FirmwareUpload::Outcome::LineLost:
        attention(kNotSent
            + QStringLiteral("\nA comunicação com o terminal caiu na linha %1.").arg(line));
        break;
    }
    closeChannel();
    finalStep();
}

void FirmwareUpdate::attention(const QString &text)
{
    m_operator.inform(kAtencao, text, MessageIcon::Information);
}

void FirmwareUpdate::closeChannel()
{
    // What the line reports from here on is our own closing of it, not the terminal's doing.
    if (m_channel)
        m_channel->disconnect();
    if (m_ethernet)
        m_clientSocket.disconnectFromTerminal();
    else
        m_comPort3->close();
}

// The common end of a run, whether it succeeded, failed or was refused. It does not close the
// line, so paths that opened one call closeChannel() first.
void FirmwareUpdate::finalStep()
{
    m_replyTimer.stop();
    m_probeTimer.stop();
    // Set before the signals below, so a listener that reacts to them finds the update idle again.
    m_step = Step::Idle;
    // The channel and the upload may be what called us: they go once their signal returns.
    if (m_upload)
        m_upload.release()->deleteLater();
    // release() empties the pointer at once, so a new run can create its own channel while the old
    // one still waits to be deleted. The upload was queued for deletion first, as it was built on
    // this channel.
    if (m_channel)
        m_channel.release()->deleteLater();
    emit progressChanged(0);
    emit runningChanged(false);
}
