#include "link/TrafficSaver.h"

#include "Win1252.h"
#include "link/LogPaneModel.h"
#include "operator/Operator.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

namespace
{

CaptureRecord record(const TrafficEntry &entry)
{
    CaptureRecord r;
    r.at = QDateTime::fromMSecsSinceEpoch(entry.msecsSinceEpoch);
    r.channel = entry.channel;
    if (entry.direction == CaptureDirection::Note || !entry.hasWire()) {
        r.direction = CaptureDirection::Note;
        r.data = Win1252::encode(entry.line());
    } else {
        r.direction = entry.direction;
        r.data = entry.wireBytes();
    }
    return r;
}

} // namespace

QList<CaptureRecord> TrafficSaver::records(const LogPaneModel &received, const LogPaneModel &sent)
{
    const QList<TrafficEntry> top = received.entries();
    const QList<TrafficEntry> bottom = sent.entries();
    QList<TrafficEntry> merged;
    merged.reserve(top.size() + bottom.size());
    // Merging needs both lists already ascending by sequence. The numbers come from one counter
    // for both panes: 0, 2, 5 and 1, 3 give 0, 1, 2, 3, 5.
    std::merge(top.cbegin(), top.cend(), bottom.cbegin(), bottom.cend(), std::back_inserter(merged),
        [](const TrafficEntry &a, const TrafficEntry &b) { return a.sequence < b.sequence; });
    QList<CaptureRecord> records;
    records.reserve(merged.size());
    for (const TrafficEntry &entry : std::as_const(merged))
        records.append(record(entry));
    return records;
}

bool TrafficSaver::save(
    const LogPaneModel &received, const LogPaneModel &sent, Operator &op, const QString &folder)
{
    const QList<CaptureRecord> all = records(received, sent);
    if (all.isEmpty()) {
        op.inform(QStringLiteral("Atenção"), QStringLiteral("Não há dados para salvar."));
        return false;
    }
    // Named after the newest record, so last() relies on the empty check above: 14 December 2024,
    // 10:31:05 proposes trafego-20241214-103105.txt.
    const QString proposed = QDir(folder).filePath(QStringLiteral("trafego-")
        + all.last().at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".txt"));
    const std::optional<QString> path = op.chooseSaveFile(QStringLiteral("Salvar dados"), proposed,
        QStringLiteral("Arquivo de texto (*.txt);;Todos os arquivos (*)"), QStringLiteral("txt"));
    if (!path)
        return false;
    QString error;
    if (!TrafficCapture::save(*path, all, &error)) {
        op.inform(QStringLiteral("Erro"),
            QStringLiteral("Não foi possível salvar o arquivo %1:\n%2")
                .arg(QDir::toNativeSeparators(*path), error),
            MessageIcon::Error);
        return false;
    }
    return true;
}
