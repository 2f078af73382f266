/*
 * Fills the badge table from typed input, a generated range and units received from a terminal,
 * and hands rows back as text for sending. New badges from these three go through add(), and the
 * padding sits in the hook run before a row is posted, so none of them has to pad.
 */
#include "tables/SatList.h"

#include "Packets.h"
#include "Win1252.h"
#include "operator/Operator.h"
#include "store/Table.h"
#include "tables/Quantity.h"

namespace {

const QString kCracha = QStringLiteral("Cracha");

} // namespace

SatList::SatList(Table &listaSAT, Operator &op, QObject *parent)
    : QObject(parent)
    , m_table(listaSAT)
    , m_operator(op)
{
    // Every way a badge is stored (the grid's own editing included) pads it first.
    m_table.setBeforePost([this] {
        const QString badge = m_table.text(kCracha);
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
    m_table.post();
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
    if (m_operator.ask(QStringLiteral("Atenção"), QStringLiteral("Deseja realmente excluir o registro?")))
        m_table.deleteRecord();
}

void SatList::limpar()
{
    if (m_operator.ask(QStringLiteral("Atenção"),
            QStringLiteral("Deseja realmente Limpar a lista de registros?")))
        m_table.emptyTable();
}

QString SatList::record(int visibleRow) const
{
    return m_table.textAt(visibleRow, m_table.fieldIndex(kCracha));
}

void SatList::receive(const QByteArray &unit)
{
    // Bytes past the first 16 are dropped. A shorter unit is taken whole and left to the padding
    // hook.
    add(Win1252::decode(unit.left(kRecordLength)));
}
