#include "access/AccessList.h"

#include "Packets.h"
#include "history/HistoryJournal.h"
#include "operator/ListCsv.h"
#include "operator/Operator.h"
#include "store/Table.h"

namespace {

const QString kCracha = QStringLiteral("Cracha");
const QString kNome = QStringLiteral("Nome");

// A negative field index or a width of 0 means no limit, and the text stays whole.
QString cut(const QString &text, const Table &table, int field)
{
    const int width = field >= 0 ? table.fields().at(field).width : 0;
    return width > 0 ? text.left(width) : text;
}

} // namespace

AccessList::AccessList(Table &lista, Table &historico, Operator &op)
    : m_lista(lista), m_historico(historico), m_operator(op)
{
    installListRules();
    installHistoryRules();
}

void AccessList::installListRules()
{
    m_lista.setBeforeInsert([this] {
        if (m_lista.recordCount() < kMaxRows)
            return true;
        m_operator.inform(QStringLiteral("Erro"), QStringLiteral("Número máximo de cadastro atigido!"),
            MessageIcon::Error);
        return false;
    });
    m_lista.setAfterInsert([this] {
        m_lista.setValue(QStringLiteral("Estado"), QStringLiteral("Liberado"));
        m_lista.setValue(QStringLiteral("Linha1"), QStringLiteral("Acesso"));
        m_lista.setValue(QStringLiteral("Linha2"), QStringLiteral("Liberado"));
        m_lista.setValue(QStringLiteral("ExigeDigital"), QStringLiteral("NAO"));
        m_lista.setValue(QStringLiteral("Retem"), QStringLiteral("NAO"));
    });
    m_lista.setBeforePost([this] {
        // Badge 0 is nobody's: an access request for it could only be answered wrongly.
        if (m_lista.isNull(kCracha) || isNoBadge(m_lista.value(kCracha).toString())) {
            refuse(QStringLiteral("Informe o Crachá!!!"));
            return false;
        }
        if (m_lista.isNull(kNome) || m_lista.value(kNome).toString().isEmpty()) {
            refuse(QStringLiteral("Informe o Nome!"));
            return false;
        }
        m_lista.setValue(kCracha, CompletaCracha(m_lista.value(kCracha).toString()));
        return true;
    });
}

void AccessList::installHistoryRules()
{
    // A row is written for every access: its fields are looked up once.
    m_historyFields = { m_historico.fieldIndex(QStringLiteral("DataHora")), m_historico.fieldIndex(kCracha),
        m_historico.fieldIndex(QStringLiteral("Estado")), m_historico.fieldIndex(QStringLiteral("Terminal")),
        m_historico.fieldIndex(QStringLiteral("Sentido")), m_historico.fieldIndex(QStringLiteral("TipoTerminal")) };
    // The page goes one row past its bound before it is trimmed.
    m_historico.reserve(kHistoryPageRows + 1);
    const int crachaField = m_historyFields.cracha;
    m_historico.setGetTextHook(QStringLiteral("funcionario"),
        [this, crachaField](int row, const QVariant &) {
            return nameOf(m_historico.valueAt(row, crachaField).toString());
        });
}

bool AccessList::locate(const QString &badge)
{
    // Rows without a badge come only from a hand-made file; no request stands for them.
    if (badge.isEmpty())
        return false;
    return m_lista.locate(kCracha, badge);
}

// Reads rows by index instead of using locate, which would move the list's current row while the
// history is being shown. The first match wins; an unknown badge gives an empty name.
QString AccessList::nameOf(const QString &badge) const
{
    if (badge.isEmpty())
        return {};
    const int cracha = m_lista.fieldIndex(kCracha);
    const int nome = m_lista.fieldIndex(kNome);
    const int rows = m_lista.visibleRowCount();
    for (int row = 0; row < rows; ++row) {
        if (m_lista.valueAt(row, cracha).toString() == badge)
            return m_lista.valueAt(row, nome).toString();
    }
    return {};
}

void AccessList::refuse(const QString &text)
{
    if (m_refusalWaits)
        m_operator.inform(QStringLiteral("Atenção"), text);
    else
        m_operator.notify(QStringLiteral("Atenção"), text);
}

bool AccessList::postPending(PostFor who)
{
    m_refusalWaits = who == PostFor::Operator;
    // post() first takes in what an open cell editor holds, which may itself start an edit.
    const bool posted = !m_lista.isOpen() || m_lista.post();
    // Back to the default, so that posts made outside this method use the waiting message. The
    // flag has to be set before post(), because the hook that calls refuse runs within it.
    m_refusalWaits = true;
    return posted;
}

void AccessList::GravaHistorico(const QString &badge, const QString &outcome,
    const QDateTime &at, int terminal, const QString &direction, const QString &terminalKind)
{
    const Table &h = m_historico;
    const HistoryFields &f = m_historyFields;
    // Terminal numbers travel as text; the history keeps them as a byte.
    HistoryRow row { at, cut(badge, h, f.cracha), cut(outcome, h, f.estado), ((terminal % 256) + 256) % 256,
        cut(direction, h, f.sentido), cut(terminalKind, h, f.tipoTerminal), {} };
    addHistoryRow(row);
    if (m_journal) {
        row.employee = nameOf(row.badge);
        m_journal->append(row);
    }
    boundHistoryPage();
}

void AccessList::showJournalRows(const QList<HistoryRow> &rows)
{
    for (const HistoryRow &row : rows)
        addHistoryRow(row);
    boundHistoryPage();
}

void AccessList::addHistoryRow(const HistoryRow &row)
{
    const HistoryFields &f = m_historyFields;
    m_historico.addRecord({ { f.dataHora, row.at }, { f.cracha, row.badge }, { f.estado, row.outcome },
        { f.terminal, row.terminal }, { f.sentido, row.direction }, { f.tipoTerminal, row.terminalKind } });
}

void AccessList::boundHistoryPage()
{
    // Trimmed eight thousand rows at a time (a trim looks at every row), the bound costs a
    // row next to nothing.
    constexpr int kTrimRows = 8192;
    const int stored = m_historico.storedRowCount();
    if (stored > kHistoryPageRows)
        m_historico.removeOldest(stored - kHistoryPageRows + kTrimRows);
}

QList<TableCsv::Column> AccessList::columns()
{
    return { { kCracha, QStringLiteral("Cracha") }, { kNome, QStringLiteral("Nome") },
        { QStringLiteral("Estado"), QStringLiteral("Estado") }, { QStringLiteral("Linha1"), QStringLiteral("Linha1") },
        { QStringLiteral("Linha2"), QStringLiteral("Linha2") },
        { QStringLiteral("ExigeDigital"), QStringLiteral("Cracha e Digital") },
        { QStringLiteral("Retem"), QStringLiteral("Retem") } };
}

std::optional<QString> AccessList::csvRowProblem(QStringList &values) const
{
    const QList<TableCsv::Column> list = columns();
    auto width = [this, &list](int column) { return m_lista.fields().at(m_lista.fieldIndex(list.at(column).field)).width; };
    if (auto problem = TableCsv::badgeProblem(list.at(0).title, values[0]))
        return problem;
    if (values.at(1).isEmpty())
        return QStringLiteral("Nome vazio.");
    for (const int text : { 1, 3, 4 }) {
        if (auto problem = TableCsv::textProblem(list.at(text).title, values.at(text), width(text)))
            return problem;
    }
    // Only "Liberado" lets a badge pass, and only "SIM" retains it: those are stored as the grid
    // offers them. "Sim" is read in any letter case, so it keeps the file's.
    if (auto problem = TableCsv::choiceProblem(list.at(2).title, values[2],
            { QStringLiteral("Liberado"), QStringLiteral("Bloqueado") }))
        return problem;
    QString exige = values.at(5);
    if (auto problem = TableCsv::choiceProblem(list.at(5).title, exige, { QStringLiteral("Sim"), QStringLiteral("Nao") }))
        return problem;
    values[5] = values.at(5).trimmed();
    return TableCsv::choiceProblem(list.at(6).title, values[6], { QStringLiteral("NAO"), QStringLiteral("SIM") });
}

void AccessList::exportCsv()
{
    if (postPending())
        ListCsv::exportList(m_operator, m_lista, columns(), QStringLiteral("Lista de Acesso"), QStringLiteral("ListaAcesso.csv"));
}

void AccessList::importCsv()
{
    if (!postPending())
        return;
    ListCsv::importList(m_operator, m_lista,
        { columns(), [this](QStringList &values) { return csvRowProblem(values); }, 0, kMaxRows },
        QStringLiteral("Lista de Acesso"));
}

void AccessList::limparHistorico()
{
    if (m_operator.ask(QStringLiteral("Atenção"), QStringLiteral("Deseja realmente Limpar todo o Histórico?"),
            MessageIcon::Question, DefaultAnswer::No))
        m_historico.emptyTable();
}
