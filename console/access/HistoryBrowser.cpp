#include "access/HistoryBrowser.h"

#include "RecordsText.h"
#include "history/HistoryJournal.h"
#include "operator/Operator.h"
#include "store/Table.h"

#include <QDir>
#include <QLocale>

namespace {

const QString kExportTitle = QStringLiteral("Exportar CSV");

// The page's fields, with the name stored: a result shows the name of the moment of access.
QList<FieldDef> resultFields(const Table &recent)
{
    QList<FieldDef> fields = recent.fields();
    for (FieldDef &field : fields)
        field.calculated = false;
    return fields;
}

QString thousands(int n)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n);
}

// recordsText's words with the number written as a Brazilian reads it: "12.000 registros".
QString countedRecords(int n, const QString &participle = {})
{
    return thousands(n) + recordsText(n, participle).mid(QString::number(n).size());
}

} // namespace

HistoryBrowser::HistoryBrowser(Table &recent, HistoryJournal &journal, Operator &op, QObject *parent)
    : QObject(parent), m_recent(recent), m_journal(journal), m_operator(op)
{
    m_results = new Table(QStringLiteral("cdsPesquisa"), resultFields(recent), this);
    m_results->setOrder(QStringLiteral("DataHora"), Qt::DescendingOrder);
    m_results->createEmpty();
    m_results->open();
    const Table &r = *m_results;
    m_fields = { r.fieldIndex(QStringLiteral("DataHora")), r.fieldIndex(QStringLiteral("Cracha")),
        r.fieldIndex(QStringLiteral("Estado")), r.fieldIndex(QStringLiteral("Terminal")),
        r.fieldIndex(QStringLiteral("funcionario")), r.fieldIndex(QStringLiteral("Sentido")),
        r.fieldIndex(QStringLiteral("TipoTerminal")) };
    connect(&m_search, &HistorySearch::found, this, &HistoryBrowser::searchFound);
    connect(&m_search, &HistorySearch::finished, this, &HistoryBrowser::searchEnded);
    connect(&m_export, &TableCsvExport::progress, this, [this](int done, int total) {
        setStatus(QStringLiteral("Exportando… %1 de %2").arg(thousands(done), countedRecords(total)));
        emit progress(done, total);
    });
    connect(&m_export, &TableCsvExport::finished, this, &HistoryBrowser::exportEnded);
}

HistoryBrowser::~HistoryBrowser() = default;

void HistoryBrowser::search(const HistoryQuery &query)
{
    if (!m_journal.isOpen()) {
        m_operator.inform(QStringLiteral("Pesquisar"),
            QStringLiteral("Não há histórico gravado nesta sessão (o arquivo %1 não pôde ser aberto); "
                           "a pesquisa não está disponível.")
                .arg(QDir::toNativeSeparators(m_journal.path())),
            MessageIcon::Warning);
        return;
    }
    m_search.cancel();
    m_export.cancel();
    m_results->emptyTable();
    if (!m_showingResults) {
        m_showingResults = true;
        emit shownChanged();
    }
    setStatus(QStringLiteral("Pesquisando…"));
    emit progress(0, 0);
    m_search.start(m_journal.path(), query);
}

void HistoryBrowser::searchFound(const QList<HistoryRow> &rows)
{
    // Added together, the chunk reaches the grid as one change.
    m_results->disableControls();
    const ResultFields &f = m_fields;
    for (const HistoryRow &row : rows) {
        m_results->addRecord({ { f.dataHora, row.at }, { f.cracha, row.badge }, { f.estado, row.outcome },
            { f.terminal, row.terminal }, { f.funcionario, row.employee }, { f.sentido, row.direction },
            { f.tipoTerminal, row.terminalKind } });
    }
    m_results->enableControls();
    const int found = m_results->storedRowCount();
    setStatus(QStringLiteral("Pesquisando… %1").arg(countedRecords(found)));
    emit progress(found, 0);
}

void HistoryBrowser::searchEnded(const HistorySearch::Outcome &outcome)
{
    const int shown = m_results->storedRowCount();
    if (!outcome.error.isEmpty()) {
        setStatus(QStringLiteral("Erro na pesquisa em %1: %2")
                      .arg(QDir::toNativeSeparators(m_journal.path()), outcome.error));
    } else if (outcome.cancelled) {
        setStatus(QStringLiteral("Pesquisa cancelada: %1 mostrados.").arg(recordsText(shown)));
    } else if (outcome.more) {
        setStatus(QStringLiteral("Mais de %1 registros: mostrando os %1 mais recentes. Refine a pesquisa.")
                      .arg(thousands(HistorySearch::kMaxRows)));
    } else {
        setStatus(QStringLiteral("%1 em %2 ms.").arg(countedRecords(shown, QStringLiteral("encontrado"))).arg(outcome.elapsedMs));
    }
    emit progress(shown, shown);
}

void HistoryBrowser::showRecent()
{
    m_search.cancel();
    if (!m_showingResults)
        return;
    m_export.cancel();
    m_showingResults = false;
    m_results->emptyTable();
    setStatus({});
    emit shownChanged();
}

void HistoryBrowser::exportShown(const QList<TableCsvExport::Column> &columns, const QString &folder)
{
    if (isBusy())
        return;
    const QString proposed = QDir(folder).filePath(
        m_showingResults ? QStringLiteral("Pesquisa.csv") : QStringLiteral("Historico.csv"));
    const auto path = m_operator.chooseSaveFile(kExportTitle, proposed,
        QStringLiteral("Planilha CSV (*.csv)"), QStringLiteral("csv"));
    if (!path)
        return;
    QString error;
    if (!m_export.start(shown(), columns, *path, &error))
        m_operator.inform(kExportTitle, error, MessageIcon::Error);
}

void HistoryBrowser::exportEnded(const TableCsvExport::Outcome &outcome)
{
    const QString path = QDir::toNativeSeparators(outcome.path);
    setStatus({});
    emit progress(outcome.rows, outcome.rows);
    if (outcome.cancelled) {
        m_operator.inform(kExportTitle,
            QStringLiteral("Exportação cancelada; o arquivo %1 não foi gravado.").arg(path));
    } else if (!outcome.error.isEmpty()) {
        m_operator.inform(kExportTitle,
            QStringLiteral("Não foi possível gravar o arquivo %1: %2.").arg(path, outcome.error),
            MessageIcon::Error);
    } else {
        m_operator.inform(kExportTitle,
            QStringLiteral("%1 para %2.").arg(recordsText(outcome.rows, QStringLiteral("exportado")), path));
    }
}

void HistoryBrowser::cancel()
{
    m_search.cancel();
    m_export.cancel();
}

void HistoryBrowser::setStatus(const QString &text)
{
    if (m_status == text)
        return;
    m_status = text;
    emit statusChanged();
}
