#include "tables/SatList.h"

#include "Packets.h"
#include "Win1252.h"
#include "operator/ListCsv.h"
#include "operator/Operator.h"
#include "store/Table.h"
#include "tables/OperatorsRow.h"
#include "tables/Quantity.h"

namespace {

const QString kCracha = QStringLiteral("Cracha");
const QString kNoCracha = QStringLiteral("Informe o Crachá!!!");

// Why the operator's badge cannot be stored, if it cannot.
std::optional<QString> badgeRefusal(const QString &badge)
{
    if (isNoBadge(badge))
        return kNoCracha;
    return std::nullopt;
}

} // namespace

SatList::SatList(Table &listaSAT, Operator &op, QObject *parent)
    : QObject(parent)
    , m_table(listaSAT)
    , m_operator(op)
{
    // Every way the operator stores a badge (the grid's own editing included) pads it first;
    // nobody's badge is refused.
    m_table.setBeforePost([this] {
        const QString badge = m_table.text(kCracha);
        if (const std::optional<QString> why = badgeRefusal(badge)) {
            m_operator.inform(QStringLiteral("Atenção"), *why);
            return false;
        }
        const QString padded = CompletaCracha(badge);
        if (padded != badge)
            m_table.setText(kCracha, padded);
        return true;
    });
}

void SatList::add(const QString &badge)
{
    m_table.insert();
    m_table.setText(kCracha, badge);
    // A badge the rules refuse (they said why) is not left behind as a pending row.
    if (!m_table.post())
        m_table.cancel();
}

void SatList::salvar(const QString &badge)
{
    if (!badge.isEmpty())
        add(badge);
}

void SatList::generate(const QString &quantity)
{
    const std::optional<int> count = readQuantity(quantity, m_operator);
    if (!count)
        return;
    // disableControls() and enableControls() must stay paired around the loop. A quantity of 3
    // adds badges 1, 2 and 3; a quantity of 0 adds none.
    m_table.disableControls();
    for (int i = 1; i <= *count; ++i)
        add(QString::number(i));
    m_table.enableControls();
}

void SatList::excluir()
{
    if (m_operator.ask(QStringLiteral("Atenção"), QStringLiteral("Deseja realmente excluir o registro?"),
            MessageIcon::Question, DefaultAnswer::No))
        m_table.deleteRecord();
}

void SatList::limpar()
{
    if (m_operator.ask(QStringLiteral("Atenção"),
            QStringLiteral("Deseja realmente Limpar a lista de registros?"), MessageIcon::Question,
            DefaultAnswer::No))
        m_table.emptyTable();
}

QList<TableCsv::Column> SatList::columns()
{
    return { { kCracha, QStringLiteral("Crachá") } };
}

void SatList::exportCsv()
{
    settleOperatorsRow();
    ListCsv::exportList(m_operator, m_table, columns(), QStringLiteral("Lista SAT"), QStringLiteral("ListaSAT.csv"));
}

void SatList::importCsv()
{
    settleOperatorsRow();
    const QString title = columns().at(0).title;
    ListCsv::importList(m_operator, m_table,
        { columns(), [title](QStringList &values) { return TableCsv::badgeProblem(title, values[0]); } },
        QStringLiteral("Lista SAT"));
}

QString SatList::record(int visibleRow) const
{
    return m_table.textAt(visibleRow, m_table.fieldIndex(kCracha));
}

void SatList::receive(const QByteArray &unit)
{
    settleOperatorsRow();
    // Stored as it comes, past the operator's rules: the terminal holds this badge.
    m_table.addRecord({ { m_table.fieldIndex(kCracha),
        CompletaCracha(Win1252::decode(unit.left(kRecordLength))) } });
}

void SatList::settleOperatorsRow()
{
    OperatorsRow::settle(m_table, m_operator, QStringLiteral("Lista SAT"),
        [this] { return badgeRefusal(m_table.text(kCracha)); });
}
