#pragma once

class QWidget;
class TableTransfers;
struct TablePageTools;

// "Horários": the numbered time tables, one in view at a time.
QWidget *buildTimeTablesPage(TableTransfers &transfers, const TablePageTools &tools);
