#pragma once

#include "history/HistoryRow.h"

// One row of the local journal on its way to the server, with its id there.
struct OutboxRow {
    qint64 id = 0;
    HistoryRow row;
};
