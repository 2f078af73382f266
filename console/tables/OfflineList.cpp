#include "tables/OfflineList.h"

#include "Packets.h"
#include "Win1252.h"
#include "operator/ListCsv.h"
#include "operator/Operator.h"
#include "store/Table.h"
#include "tables/OperatorsRow.h"
#include "tables/Quantity.h"

#include <algorithm>

namespace {

const QString kCodigo = QStringLiteral("Codigo");
const QString kNome = QStringLiteral("Nome");
const QString kHorario = QStringLiteral("Horario");
const QString kLibterminal = QStringLiteral("Libterminal");
const QString kLeitores = QStringLiteral("Leitores");
constexpr int kNameWidth = 16;
const QString kNoCodigo = QStringLiteral("Informe o Código!");
const QString kListName = QStringLiteral("Lista Offline");

// A two-character code of the record; a lone digit is how a spreadsheet shows "01".
std::optional<QString> codeProblem(const QString &title, QString &code)
{
    QString typed = code.trimmed();
    if (typed.size() == 1 && typed.front().isDigit())
        typed.prepend(u'0');
    if (typed.size() != 2)
        return QStringLiteral("%1 \"%2\" deve ter 2 caracteres, como 01.").arg(title, code.trimmed());
    if (auto problem = TableCsv::textProblem(title, typed, 2))
        return problem;
    code = typed;
    return std::nullopt;
}

std::optional<QString> maskProblem(const QString &title, QString &mask)
{
    QString typed = mask.trimmed().toUpper();
    if (typed.size() == 1)
        typed.prepend(u'0');
    bool hex = false;
    const int value = typed.toInt(&hex, 16);
    if (typed.size() != 2 || !hex || value > 0x7F)
        return QStringLiteral("%1 \"%2\" não é uma máscara de 00 a 7F.").arg(title, mask.trimmed());
    mask = typed;
    return std::nullopt;
}

std::optional<QString> csvRowProblem(QStringList &values)
{
    const QList<TableCsv::Column> columns = OfflineList::columns();
    if (auto problem = TableCsv::badgeProblem(columns.at(0).title, values[0]))
        return problem;
    if (auto problem = TableCsv::textProblem(columns.at(1).title, values.at(1), kNameWidth))
        return problem;
    if (auto problem = codeProblem(columns.at(2).title, values[2]))
        return problem;
    if (auto problem = maskProblem(columns.at(3).title, values[3]))
        return problem;
    return codeProblem(columns.at(4).title, values[4]);
}

} // namespace

OfflineList::OfflineList(Table &listaCad, Operator &op, QObject *parent)
    : QObject(parent)
    , m_table(listaCad)
    , m_operator(op)
{
    m_table.setAfterScroll([this] { afterScroll(); });
}

void OfflineList::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    emit modeChanged();
}

void OfflineList::novo()
{
    if (m_table.state() == Table::State::Edit || m_table.state() == Table::State::Insert)
        return;
    // When the table refuses the insertion, the mode stays as it was and no signal goes out.
    if (!m_table.insert())
        return;
    // The caption and the other buttons stay as they were: an insertion is left with
    // "Gravar", or with "Editar" and then "Cancelar".
    m_mode = Mode::Inserting;
    emit modeChanged();
}

void OfflineList::editarCancelar()
{
    // While inserting, the first press only switches to Editing and the second one cancels.
    if (m_mode != Mode::Editing) {
        m_table.edit();
        setMode(Mode::Editing);
        return;
    }
    m_table.cancel();
    setMode(Mode::Browsing);
}

bool OfflineList::gravar(const Entry &entry)
{
    // An empty badge input leaves as sixteen zeros: nobody's badge, which no terminal could
    // tell apart from a missing one.
    if (isNoBadge(entry.codigo)) {
        m_operator.inform(QStringLiteral("Atenção"), kNoCodigo);
        return false;
    }
    store(entry);
    return true;
}

void OfflineList::store(const Entry &entry)
{
    // As leaving the badge input fills it; the row may be stored before the input is left.
    m_table.setText(kCodigo, CompletaCracha(entry.codigo));
    m_table.setText(kNome, entry.nome);
    m_table.setText(kHorario, entry.horario);
    m_table.setText(kLibterminal, entry.libterminal);
    m_table.setText(kLeitores,
        QStringLiteral("%1").arg(CalculaLeitoresLiberados(entry.readers).toInt(), 2, 16,
                                QLatin1Char('0')).toUpper());
    m_table.post();
    setMode(Mode::Browsing);
}

void OfflineList::settleOperatorsRow()
{
    if (m_mode == Mode::Browsing)
        return;
    const Entry entry = m_typed ? m_typed() : Entry {};
    const int row = m_table.recNo();
    if (!isNoBadge(entry.codigo))
        return store(entry);
    const bool typed = !entry.nome.isEmpty() || !entry.horario.isEmpty()
        || !entry.libterminal.isEmpty()
        || std::any_of(entry.readers.begin(), entry.readers.end(), [](bool on) { return on; });
    m_table.cancel();
    setMode(Mode::Browsing);
    if (typed) {
        OperatorsRow::giveBack(m_operator, QStringLiteral("Lista Offline"), row, kNoCodigo,
            { { QStringLiteral("Código"), entry.codigo }, { QStringLiteral("Nome"), entry.nome },
                { QStringLiteral("Horário"), entry.horario },
                { QStringLiteral("Liberado"), entry.libterminal } });
    }
}

void OfflineList::excluir()
{
    if (m_operator.ask(QStringLiteral("Atenção"), QStringLiteral("Deseja realmente excluir o registro?"),
            MessageIcon::Question, DefaultAnswer::No))
        m_table.deleteRecord();
}

void OfflineList::limpar()
{
    if (m_operator.ask(QStringLiteral("Atenção"), QStringLiteral("Deseja realmente apagar a tabela?"),
            MessageIcon::Question, DefaultAnswer::No))
        m_table.emptyTable();
}

void OfflineList::generate(const QString &quantity)
{
    const std::optional<int> count = readQuantity(quantity, m_operator);
    if (!count)
        return;
    m_table.disableControls();
    for (int i = 1; i <= *count; ++i) {
        m_table.insert();
        m_table.setText(kCodigo, QStringLiteral("%1").arg(i, kBadgeWidth, 10, QLatin1Char('0')));
        // "Nome " and 11 digits fill the 16 characters of the name field exactly: row 12 becomes
        // "Nome 00000000012".
        m_table.setText(kNome, QStringLiteral("Nome %1").arg(i, 11, 10, QLatin1Char('0')));
        m_table.setText(kHorario, QStringLiteral("01"));
        // Mask 03 allows readers 0 and 1.
        m_table.setText(kLeitores, QStringLiteral("03"));
        m_table.setText(kLibterminal, QStringLiteral("01"));
        m_table.post();
    }
    m_table.enableControls();
}

QString OfflineList::record(const QString &codigo, const QString &nome, const QString &horario,
    const QString &leitores, const QString &libterminal)
{
    // Only the name is padded here, so the other fields must arrive at full width: 16 + 16 + 2 + 2
    // + 2 = 38. The order must match the offsets in receive().
    return codigo + RPad(nome, kNameWidth) + horario + leitores + libterminal;
}

QList<TableCsv::Column> OfflineList::columns()
{
    return { { kCodigo, QStringLiteral("Código") }, { kNome, QStringLiteral("Nome") },
        { kHorario, QStringLiteral("Horário") }, { kLeitores, QStringLiteral("Leitores") },
        { kLibterminal, QStringLiteral("Liberado") } };
}

void OfflineList::exportCsv()
{
    settleOperatorsRow();
    ListCsv::exportList(m_operator, m_table, columns(), kListName, QStringLiteral("ListaOffline.csv"));
}

void OfflineList::importCsv()
{
    settleOperatorsRow();
    ListCsv::importList(m_operator, m_table, { columns(), csvRowProblem }, kListName);
}

std::optional<QString> OfflineList::sendProblem() const
{
    if (m_table.state() == Table::State::Edit || m_table.state() == Table::State::Insert) {
        return QStringLiteral("A linha %1 da Lista Offline está em edição: grave-a ou cancele a edição antes de enviar.")
            .arg(m_table.recNo());
    }
    const int rows = m_table.recordCount();
    for (int row = 0; row < rows; ++row) {
        const qsizetype length = record(row).size();
        if (length != kRecordLength) {
            return QStringLiteral("A linha %1 da Lista Offline tem %2 caracteres em vez de %3: confira o Código, o Horário e a Liberação.")
                .arg(row + 1)
                .arg(length)
                .arg(kRecordLength);
        }
    }
    return std::nullopt;
}

QString OfflineList::record(int visibleRow) const
{
    auto field = [&](const QString &name) {
        return m_table.textAt(visibleRow, m_table.fieldIndex(name));
    };
    return record(field(kCodigo), field(kNome), field(kHorario), field(kLeitores),
        field(kLibterminal));
}

void OfflineList::receive(const QByteArray &unit)
{
    settleOperatorsRow();
    // Added after the others, in the order they come, without moving the operator's current
    // row: the list goes back to a terminal as it came.
    const QString text = Win1252::decode(unit);
    m_table.addRecord({ { m_table.fieldIndex(kCodigo), text.mid(0, 16) },
        { m_table.fieldIndex(kNome), text.mid(16, 16) },
        { m_table.fieldIndex(kHorario), text.mid(32, 2) },
        { m_table.fieldIndex(kLeitores), text.mid(34, 2) },
        { m_table.fieldIndex(kLibterminal), text.mid(36, 2) } });
}

QString OfflineList::CalculaLeitoresLiberados(const Readers &checked)
{
    int mask = 0;
    for (int bit = 0; bit < kReaderCount; ++bit) {
        if (checked[bit])
            mask |= 1 << bit;
    }
    return QString::number(mask);
}

std::optional<OfflineList::Readers> OfflineList::MarcaLeitoresLiberados(const QString &mask)
{
    bool ok = false;
    const qlonglong value = mask.toLongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    int remaining = int(value & 0xFF);
    Readers readers {};
    for (int bit = kReaderCount - 1; bit >= 0; --bit) {
        const int weight = 1 << bit;
        // For "0B" (11), 64, 32 and 16 give 0, 8 gives 1 and leaves 3, 4 gives 0, then 2 and 1
        // each give 1: boxes 3, 1 and 0. With bit 7 set, as in "80" (128), the first quotient is
        // already 2 or more, nothing is taken off and no box is checked.
        if (remaining / weight == 1) {
            readers[bit] = true;
            remaining -= weight;
        }
    }
    return readers;
}

void OfflineList::afterScroll()
{
    const QString mask = m_table.text(kLeitores);
    // A row without a mask sends no signal, so the boxes are not told to change. The same holds
    // for a mask that cannot be read, which brings up the error instead.
    if (mask.isEmpty())
        return;
    if (const std::optional<Readers> readers = MarcaLeitoresLiberados(mask)) {
        emit readersShown(*readers);
        return;
    }
    m_operator.notify(QStringLiteral("Erro"),
        QStringLiteral("'$%1' is not a valid integer value").arg(mask), MessageIcon::Error);
}
