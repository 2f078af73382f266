#include "operator/ListCsv.h"

#include "RecordsText.h"
#include "operator/Operator.h"
#include "store/Table.h"

#include <QDir>

namespace ListCsv {

namespace {

const QString kExportTitle = QStringLiteral("Exportar CSV");
const QString kImportTitle = QStringLiteral("Importar CSV");
const QString kFilter = QStringLiteral("Planilhas CSV (*.csv);;Todos os arquivos (*)");

QString linesText(int count)
{
    return count == 1 ? QStringLiteral("1 linha") : QStringLiteral("%1 linhas").arg(count);
}

} // namespace

QString refusalLines(const QList<TableCsv::Refusal> &refused)
{
    QStringList lines;
    const qsizetype shown = qMin<qsizetype>(refused.size(), kShownRefusals);
    for (qsizetype i = 0; i < shown; ++i)
        lines.append(QStringLiteral("linha %1: %2").arg(refused.at(i).line).arg(refused.at(i).reason));
    if (refused.size() > shown)
        lines.append(QStringLiteral("... e mais %1.").arg(linesText(int(refused.size() - shown))));
    return lines.join(u'\n');
}

void exportList(Operator &op, Table &table, const QList<TableCsv::Column> &columns,
    const QString &listName, const QString &proposedFile)
{
    const std::optional<QString> path = op.chooseSaveFile(kExportTitle, proposedFile, kFilter,
        QStringLiteral("csv"));
    if (!path)
        return;
    auto *job = new TableCsvExport(&table);
    QObject::connect(job, &TableCsvExport::finished, job,
        [&op, job, listName](const TableCsvExport::Outcome &outcome) {
            const QString file = QDir::toNativeSeparators(outcome.path);
            if (outcome.error.isEmpty()) {
                op.inform(kExportTitle, QStringLiteral("%1 exportada: %2 em %3.")
                                            .arg(listName, recordsText(outcome.rows), file));
            } else {
                op.inform(kExportTitle,
                    QStringLiteral("Não foi possível gravar o arquivo %1: %2.").arg(file, outcome.error),
                    MessageIcon::Error);
            }
            job->deleteLater();
        });
    QString error;
    if (!job->start(table, columns, *path, &error)) {
        op.inform(kExportTitle, error, MessageIcon::Error);
        delete job;
    }
}

int importList(Operator &op, Table &table, const TableCsv::Rules &rules, const QString &listName)
{
    const std::optional<QString> path = op.chooseFile(kImportTitle, QString(), kFilter);
    if (!path)
        return 0;
    QString error;
    const std::optional<TableCsv::Import> import = TableCsv::read(*path, table, rules, &error);
    if (!import) {
        op.inform(kImportTitle, error, MessageIcon::Error);
        return 0;
    }
    const QString file = QDir::toNativeSeparators(*path);
    const int count = int(import->rows.size());
    const QString refused = import->refused.isEmpty()
        ? QString()
        : QStringLiteral("\n\n%1 %2:\n%3")
              .arg(linesText(int(import->refused.size())),
                  import->refused.size() == 1 ? QStringLiteral("recusada") : QStringLiteral("recusadas"),
                  refusalLines(import->refused));
    if (count == 0) {
        op.inform(kImportTitle,
            QStringLiteral("Nenhum registro de %1 pode ser importado na %2.%3")
                .arg(file, listName,
                    refused.isEmpty() ? QStringLiteral(" O arquivo só tem a linha dos títulos.") : refused),
            MessageIcon::Warning);
        return 0;
    }
    const QString question = QStringLiteral("Importar %1 de %2 na %3?\n\nOs registros são acrescentados aos que a lista já tem; nenhum é substituído.%4")
                                 .arg(recordsText(count), file, listName, refused);
    if (!op.ask(kImportTitle, question, MessageIcon::Question, DefaultAnswer::Yes))
        return 0;
    TableCsv::add(table, rules.columns, import->rows);
    return count;
}

} // namespace ListCsv
