// A large table file has its rows read in two halves at once. Here every input is read both
// ways by every one of the console's tables, cut wherever a row tag after its middle allows
// and in one scan from the start: both must accept or refuse it alike, with the same message
// and the same rows, value for value and in the same order.

#include "FuzzSupport.h"
#include "store/ConsoleTables.h"
#include "store/DataPacketReader.h"
#include "store/Table.h"

#include <QList>
#include <QVariant>

#include <limits>

namespace
{

QList<QVariantList> valuesOf(const DataPacketReader &reader, const QList<FieldDef> &fields)
{
    QList<QVariantList> rows;
    for (const PackedRow &row : reader.rows())
        rows.append(row.values(fields));
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quietQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const ConsoleTables tables;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Table *table : tables.all()) {
        DataPacketReader halves(table->fields(), 1);
        DataPacketReader whole(table->fields(), std::numeric_limits<qsizetype>::max());
        const bool halvesAccept = halves.parse(bytes);
        const bool wholeAccepts = whole.parse(bytes);
        if (halvesAccept != wholeAccepts)
            fuzzFail(table->name() + QStringLiteral(": in halves the file is %1, whole %2: %3")
                .arg(halvesAccept ? u"accepted" : u"refused", wholeAccepts ? u"accepted" : u"refused",
                    halves.errorString() + whole.errorString()));
        if (halves.errorString() != whole.errorString())
            fuzzFail(table->name() + QStringLiteral(": in halves \"%1\", whole \"%2\"")
                .arg(halves.errorString(), whole.errorString()));
        if (valuesOf(halves, table->fields()) != valuesOf(whole, table->fields()))
            fuzzFail(table->name() + QStringLiteral(": the rows read in halves differ"));
        if (halves.packetFields() != whole.packetFields())
            fuzzFail(table->name() + QStringLiteral(": the field lists read in halves differ"));
    }
    return 0;
}
