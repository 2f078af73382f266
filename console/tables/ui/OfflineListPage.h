#pragma once

class QWidget;
class TableTransfers;

// "Lista Offline": the registration list a second-generation terminal keeps.
QWidget *buildOfflineListPage(TableTransfers &transfers);
