#pragma once

class AccessList;
class Operator;
class QWidget;
class Table;

// The pages that show a table in a grid. Their editing tools arrive with the Parts that
// own each table; the grids already show what the files hold.
QWidget *buildAccessListPage(AccessList &list, Operator &op);
QWidget *buildHistoryPage(AccessList &list, Operator &op);
QWidget *buildOfflineListPage(Table &listaCad);
QWidget *buildTimeTablesPage(Table &horarios);
QWidget *buildBellSchedulesPage(Table &sinaleiros);
QWidget *buildSatListPage(Table &listaSAT);
