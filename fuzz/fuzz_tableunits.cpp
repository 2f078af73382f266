// The records a terminal sends back of its offline tables, as the four receivers store them.
//
// Input: the first byte chooses the table (low two bits: offline list, time tables, bell
// schedule, SAT list); the rest is the unit as it arrived (on a serial line a unit may be
// longer than its record).
//
// Properties: no sanitizer finding; a time-table or bell unit is stored whole or not at all,
// and a stored one reads back as the same record; a list or SAT unit is always stored and its
// record is the first characters of the unit as the table keeps them.

#include "FuzzSupport.h"
#include "QuietOperator.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"
#include "store/ConsoleTables.h"
#include "store/Table.h"
#include "tables/BellSchedules.h"
#include "tables/OfflineList.h"
#include "tables/SatList.h"
#include "tables/TimeTables.h"

#include <QCoreApplication>

#include <cstdint>

namespace
{

struct World {
    QuietOperator op;
    Settings settings;
    ConsoleTables tables;
    OfflineList list { tables.listaCad(), op };
    TimeTables times { tables.horarios(), (SettingsCatalog::declareAll(settings), settings), op };
    BellSchedules bells { tables.sinaleiros(), op };
    SatList sat { tables.listaSAT(), op };

    World()
    {
        for (Table *table : tables.all()) {
            table->createEmpty();
            table->open();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_tableunits";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static World w;
    quietQtMessages();
    if (size < 1)
        return 0;
    const QByteArray unit(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1);
    for (Table *table : w.tables.all())
        table->emptyTable();
    QString error;
    switch (data[0] & 3) {
    case 0: {
        w.list.receive(unit);
        if (w.tables.listaCad().recordCount() != 1)
            fuzzFail(QStringLiteral("a list unit was not stored"));
        break;
    }
    case 1: {
        w.times.showAll();
        const bool stored = w.times.receive(unit, &error);
        const int rows = w.tables.horarios().recordCount();
        if (stored != (rows == TimeTables::kDays) || stored == !error.isEmpty())
            fuzzFail(QStringLiteral("time-table unit: stored %1, %2 rows, error \"%3\"").arg(stored).arg(rows).arg(error));
        if (stored && w.times.packetOf(1)->toLatin1() != unit.left(TimeTables::kPacketLength))
            fuzzFail(QStringLiteral("time-table unit %1 reads back as %2").arg(debugText(unit), *w.times.packetOf(1)));
        break;
    }
    case 2: {
        const bool stored = w.bells.receive(unit, &error);
        const int rows = w.tables.sinaleiros().recordCount();
        if (stored != (rows == 1) || stored == !error.isEmpty())
            fuzzFail(QStringLiteral("bell unit: stored %1, %2 rows").arg(stored).arg(rows));
        if (stored && w.bells.record(0).toLatin1() != unit.left(BellSchedules::kRecordLength))
            fuzzFail(QStringLiteral("bell unit %1 reads back as %2").arg(debugText(unit), w.bells.record(0)));
        break;
    }
    default:
        w.sat.receive(unit);
        if (w.tables.listaSAT().recordCount() != 1)
            fuzzFail(QStringLiteral("a SAT unit was not stored"));
        break;
    }
    return 0;
}
