#pragma once

class QWidget;
class TableTransfers;
struct TablePageTools;

// "Sinaleiros": the moments at which the terminal rings its bell.
QWidget *buildBellSchedulesPage(TableTransfers &transfers, const TablePageTools &tools);
