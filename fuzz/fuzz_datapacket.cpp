// The XML data packets, through the console's own tables. Each input is offered as a file to
// every one of the console's tables, with its field list and order; a file a table accepts is
// saved by that table and loaded again, and must give back the same rows, value for value and
// in the same order. Files the tables refuse only have to be refused without harm.

#include "FuzzSupport.h"
#include "store/ConsoleTables.h"
#include "store/Table.h"

#include <QList>
#include <QVariant>

namespace
{

QList<QVariantList> rowsOf(const Table &table)
{
    QList<QVariantList> rows;
    const int fieldCount = int(table.fields().size());
    for (int row = 0; row < table.visibleRowCount(); ++row) {
        QVariantList values;
        for (int field = 0; field < fieldCount; ++field)
            values.append(table.valueAt(row, field));
        rows.append(values);
    }
    return rows;
}

// The first difference, named by row and field.
QString difference(
    const Table &table, const QList<QVariantList> &before, const QList<QVariantList> &after)
{
    if (before.size() != after.size())
        return QStringLiteral("%1 rows became %2").arg(before.size()).arg(after.size());
    for (qsizetype row = 0; row < before.size(); ++row) {
        for (qsizetype field = 0; field < before.at(row).size(); ++field) {
            const QVariant &was = before.at(row).at(field);
            const QVariant &is = after.at(row).at(field);
            if (was != is)
                return QStringLiteral("row %1, field %2: %3 became %4")
                    .arg(row)
                    .arg(table.fields().at(field).name, debugText(was), debugText(is));
        }
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const ScratchDir scratch;
    static const ConsoleTables tables;
    const QString input = scratch.file(QStringLiteral("input.xml"));
    const QString saved = scratch.file(QStringLiteral("saved.xml"));
    scratch.write(input, data, size);

    for (Table *table : tables.all()) {
        if (!table->loadFromFile(input))
            continue;
        const QList<QVariantList> before = rowsOf(*table);
        QString error;
        if (!table->saveToFile(saved, &error))
            fuzzFail(table->name() + QStringLiteral(": cannot save: ") + error);
        if (!table->loadFromFile(saved, &error))
            fuzzFail(table->name() + QStringLiteral(": refuses the file it saved: ") + error
                + QStringLiteral("\nThe file: ") + debugText(ScratchDir::read(saved)));
        const QString changed = difference(*table, before, rowsOf(*table));
        if (!changed.isEmpty())
            fuzzFail(table->name() + QStringLiteral(": over a save, ") + changed
                + QStringLiteral("\nThe file saved: ") + debugText(ScratchDir::read(saved)));
    }
    return 0;
}
