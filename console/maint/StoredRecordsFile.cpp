/*
 * Adds the records of queued messages to a text file, one message after the other.
 * collectRecords() only queues; handleNext() runs from a zero timer, takes one message and lets
 * write() read the old lines, add the new ones and replace the file. A message that arrives while
 * m_busy is set starts no timer, because handleNext() posts one itself for whatever is left in
 * m_waiting.
 */
#include "maint/StoredRecordsFile.h"

#include "Win1252.h"
#include "maint/CollectionLines.h"
#include "operator/Operator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace
{

const QString kAtencao = QStringLiteral("Atenção");

// The lines of a text file, whatever its line breaks; a final break opens no empty line.
std::optional<QStringList> readLines(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QString text = Win1252::decode(file.readAll());
    if (text.isEmpty())
        return QStringList();
    // The two-character break stands first so that it counts once: "a\r\nb\r\n" splits into "a",
    // "b" and "", and the empty tail is dropped below. Only one tail goes, so a blank line at the
    // end of the file survives.
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(kBreak);
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += Win1252::encode(line) + "\r\n";
    // QSaveFile writes to a temporary file and puts it in the target's place in commit(), so a
    // failed write leaves the old records as they were.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

StoredRecordsFile::StoredRecordsFile(Operator &op, QString dataFolder, QObject *parent)
    : QObject(parent)
    , m_operator(op)
    , m_dataFolder(std::move(dataFolder))
{
}

void StoredRecordsFile::collectRecords(const QString &terminal, const QString &records)
{
    m_waiting.enqueue({ terminal, records });
    if (!m_busy)
        QTimer::singleShot(0, this, &StoredRecordsFile::handleNext);
}

void StoredRecordsFile::handleNext()
{
    // Messages queued before the first timer fires post one timer each, so a timer may find the
    // queue already empty, or fire while write() has the chooser open. Both cases end here.
    if (m_busy || m_waiting.isEmpty())
        return;
    m_busy = true;
    write(m_waiting.dequeue());
    m_busy = false;
    emit handled();
    if (!m_waiting.isEmpty())
        QTimer::singleShot(0, this, &StoredRecordsFile::handleNext);
}

void StoredRecordsFile::write(const Message &message)
{
    const QDir data(m_dataFolder);
    QString target = data.filePath(kDefaultFile);
    if (const auto chosen = m_operator.chooseSaveFile(QStringLiteral("Salvar arquivo de coleta"),
            data.filePath(m_proposedName), QStringLiteral("Arquivo texto (*.txt)"),
            QStringLiteral("txt")))
        target = *chosen;

    QStringList lines;
    QString error;
    if (QFile::exists(target)) {
        // A file we cannot read is not overwritten: its old records would be lost.
        const auto old = readLines(target, &error);
        if (!old) {
            m_operator.inform(QStringLiteral("Erro"),
                QStringLiteral("Não foi possível ler o arquivo de coleta \"%1\".\n%2")
                    .arg(QDir::toNativeSeparators(target), error),
                MessageIcon::Error);
            return;
        }
        lines = *old;
    }
    lines += CollectionLines::firstGeneration(message.records, message.terminal);
    if (!writeLines(target, lines, &error)) {
        m_operator.inform(QStringLiteral("Erro"),
            QStringLiteral("Não foi possível gravar o arquivo de coleta \"%1\".\n%2")
                .arg(QDir::toNativeSeparators(target), error),
            MessageIcon::Error);
        return;
    }
    // Empty only when there were no old lines and the message gave none: the file has been
    // written, but it is neither announced nor opened.
    if (lines.isEmpty())
        return;
    m_operator.inform(kAtencao,
        QStringLiteral("Arquivo de Coleta gerado em \n\"%1\"")
            .arg(QDir::toNativeSeparators(target)));
    m_operator.open(QUrl::fromLocalFile(target));
}
