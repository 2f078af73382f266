#include "tables/OperatorsRow.h"

#include "operator/Operator.h"
#include "store/Table.h"

#include <QStringList>

namespace OperatorsRow {

namespace {

Typed typedFields(const Table &table)
{
    Typed typed;
    for (const FieldDef &field : table.fields()) {
        if (!field.calculated)
            typed.append({ field.name, table.text(field.name) });
    }
    return typed;
}

} // namespace

void settle(Table &table, Operator &op, const QString &tableName,
    const std::function<std::optional<QString>()> &refusal)
{
    if (table.state() != Table::State::Edit && table.state() != Table::State::Insert)
        return;
    // An open cell editor's text belongs to the row: it is committed before the row is judged.
    table.commitCellEditors();
    if (!table.isModified()) {
        table.cancel();
        return;
    }
    const int row = table.recNo();
    const Typed typed = typedFields(table);
    std::optional<QString> why = refusal ? refusal() : std::nullopt;
    if (!why && table.post())
        return;
    table.cancel();
    giveBack(op, tableName, row, why.value_or(QStringLiteral("as regras da tabela recusaram a linha.")), typed);
}

void giveBack(Operator &op, const QString &tableName, int row, const QString &why,
    const Typed &typed)
{
    QStringList shown;
    for (const auto &[caption, text] : typed)
        shown.append(QStringLiteral("%1 \"%2\"").arg(caption, text));
    op.notify(QStringLiteral("Atenção"),
        QStringLiteral("A linha %1 da tabela \"%2\" estava em edição quando o terminal começou a enviar os seus "
                       "registros e não foi gravada: %3\nO que foi digitado: %4.")
            .arg(row)
            .arg(tableName, why, shown.join(QStringLiteral(", "))));
}

} // namespace OperatorsRow
