#pragma once

class QWidget;
class TableTransfers;
struct TablePageTools;

// "Lista Offline": the registration list a second-generation terminal keeps.
QWidget *buildOfflineListPage(TableTransfers &transfers, const TablePageTools &tools);
