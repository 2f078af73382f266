#pragma once

class QWidget;
class TableTransfers;

// "SAT": the SAT list of badges.
QWidget *buildSatListPage(TableTransfers &transfers);
