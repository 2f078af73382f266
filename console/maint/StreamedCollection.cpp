#include "maint/StreamedCollection.h"

#include "Win1252.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "maint/CollectionLines.h"
#include "operator/Operator.h"

#include "Clock.h"
#include "RecordsText.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCollection, "zpt.collection", QtWarningMsg)

namespace
{

const QString kAtencao = QStringLiteral("Atenção");
const QString kCollectionTitle = QStringLiteral("Coleta de Registros");
const QString kReadError = QStringLiteral(
    "Erro Durante a Leitura dos dados, tente efetuar a recuperação dos registros.");

} // namespace

StreamedCollection::StreamedCollection(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
{
    TerminalLink &link = m_parts.link;
    connect(&link, &TerminalLink::transferDropped, this,
        [this](int channel, Reception, const QString &why) { stopped(channel, why); });
    connect(&link, &TerminalLink::channelReset, this, [this](int channel) {
        stopped(channel, QStringLiteral("a conexão com o terminal foi reiniciada"));
    });
    connect(&link, &TerminalLink::channelRemoved, this, &StreamedCollection::channelRemoved);
}

std::optional<int> StreamedCollection::channel() const
{
    return m_running ? std::optional<int>(m_running->channel) : std::nullopt;
}

bool StreamedCollection::start(int channel, const QString &fileName)
{
    if (m_running && m_running->channel != channel) {
        m_parts.op.notify(kAtencao,
            QStringLiteral("Coleta em andamento em outro terminal.\n"
                           "Aguarde o fim dela e peça a coleta deste terminal novamente."));
        m_parts.log.appendSent(
            QStringLiteral("Info: coleta do canal %1 recusada: coleta do canal %2 em andamento")
                .arg(channel)
                .arg(m_running->channel));
        return false;
    }
    // The same terminal asking again has given up its last collection and starts over.
    if (m_running)
        finish(QStringLiteral("o terminal começou outra coleta"));
    m_running = Running();
    m_running->channel = channel;
    const QString path = QDir(m_parts.dataFolder).filePath(fileName);
    if (!keepAside(path)) {
        m_parts.op.notify(QStringLiteral("Erro"),
            QStringLiteral("Não foi possível guardar o arquivo da coleta anterior \"%1\".\n"
                           "A coleta foi recusada e os registros continuam no terminal.")
                .arg(QDir::toNativeSeparators(path)),
            MessageIcon::Error);
        m_running.reset();
        return false;
    }
    if (!m_file.create(path)) {
        m_parts.op.notify(QStringLiteral("Erro"),
            QStringLiteral("Não foi possível criar o arquivo de coleta \"%1\".\n%2")
                .arg(QDir::toNativeSeparators(path), m_file.errorString()),
            MessageIcon::Error);
    }
    return true;
}

bool StreamedCollection::keepAside(const QString &path)
{
    const QFileInfo existing(path);
    if (!existing.exists() || existing.size() == 0)
        return true;
    const QString stamp = m_parts.clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = existing.dir().filePath(
        QStringLiteral("%1-%2.%3").arg(existing.completeBaseName(), stamp, existing.suffix()));
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        aside = existing.dir().filePath(QStringLiteral("%1-%2-%3.%4")
                                            .arg(existing.completeBaseName(), stamp)
                                            .arg(n)
                                            .arg(existing.suffix()));
    }
    if (!QFile::rename(path, aside))
        return false;
    m_running->keptAside = aside;
    m_parts.log.appendSent(QStringLiteral("Info: a coleta anterior foi guardada em %1")
                               .arg(QDir::toNativeSeparators(aside)));
    return true;
}

void StreamedCollection::RecebeColeta(int channel, const QByteArray &unit)
{
    if (!m_running || m_running->channel != channel) {
        qCWarning(lcCollection) << "record on channel" << channel
                                << "outside its collection:" << unit;
        return;
    }
    const QString line = CollectionLines::secondGeneration(Win1252::decode(unit));
    // The append must come before EnviaAck(), since the acknowledgement tells the terminal that
    // the record has been taken. The count follows the append too, so written holds only lines
    // that reached the file.
    if (!m_file.append(Win1252::encode(line) + "\r\n")) {
        // Unacknowledged, the record stays in the terminal for a later collection.
        reportUnwritable();
        return;
    }
    ++m_running->written;
    m_parts.link.EnviaAck(channel);
}

void StreamedCollection::reportUnwritable()
{
    qCWarning(lcCollection) << "cannot write to" << m_file.path() << ":" << m_file.errorString();
    // Every failed unit is logged above, but the operator is told only once; start() makes a new
    // Running, which clears the flag for the next collection.
    if (m_running->errorShown)
        return;
    m_running->errorShown = true;
    m_parts.op.notify(kAtencao, kReadError);
}

void StreamedCollection::ended(int channel)
{
    if (!m_running || m_running->channel != channel)
        return;
    m_parts.log.appendSent(QStringLiteral("Info: coleta do canal %1 concluída: %2 registro(s) gravado(s) em %3%4")
                               .arg(m_running->channel)
                               .arg(m_running->written)
                               .arg(QDir::toNativeSeparators(m_file.path()), keptAsideNote()));
    m_parts.op.notify(kCollectionTitle,
        QStringLiteral("%1 em %2.%3").arg(recordsText(m_running->written, QStringLiteral("gravado")),
            QDir::toNativeSeparators(m_file.path()), keptAsideSentence()));
    m_file.close();
    m_running.reset();
}

void StreamedCollection::stopped(int channel, const QString &why)
{
    if (!m_running || m_running->channel != channel)
        return;
    finish(why);
}

void StreamedCollection::channelRemoved(int channel)
{
    if (!m_running)
        return;
    if (m_running->channel == channel)
        finish(QStringLiteral("o terminal se desconectou"));
    else if (m_running->channel > channel)
        --m_running->channel; // the connections after the one that left move down
}

QString StreamedCollection::keptAsideNote() const
{
    if (m_running->keptAside.isEmpty())
        return {};
    return QStringLiteral(" (a coleta anterior está em %1)").arg(QDir::toNativeSeparators(m_running->keptAside));
}

QString StreamedCollection::keptAsideSentence() const
{
    if (m_running->keptAside.isEmpty())
        return {};
    return QStringLiteral("\nA coleta anterior está em %1.").arg(QDir::toNativeSeparators(m_running->keptAside));
}

void StreamedCollection::finish(const QString &why)
{
    m_parts.log.appendSent(QStringLiteral(
        "Info: coleta do canal %1 encerrada sem a marca de fim: %2 registro(s) gravado(s) em %3%4; %5")
                               .arg(m_running->channel)
                               .arg(m_running->written)
                               .arg(QDir::toNativeSeparators(m_file.path()), keptAsideNote(), why));
    // Each record written was acknowledged, and the terminal keeps those it was not.
    m_parts.op.notify(kCollectionTitle,
        QStringLiteral("Coleta interrompida: %1.\n%2 em %3; os demais registros continuam no terminal.%4")
            .arg(why, recordsText(m_running->written, QStringLiteral("gravado")), QDir::toNativeSeparators(m_file.path()),
                keptAsideSentence()),
        MessageIcon::Warning);
    m_file.close();
    m_running.reset();
}
