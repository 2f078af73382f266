#pragma once

#include "tables/ui/TablePageTools.h"

#include <QString>

class AccessList;
class HistoryBrowser;
class Mnemonics;
class Operator;
class QWidget;

// The access list and the access history, each a grid with its navigator.
QWidget *buildAccessListPage(AccessList &list, Operator &op);
// The history page: the newest rows, or a search's results, and their export to exportFolder.
QWidget *buildHistoryPage(AccessList &list, HistoryBrowser &browser, Operator &op, const QString &exportFolder);

// The window's data navigator and its way of showing captions, for the offline tables' pages.
TablePageTools tablePageTools(Operator &op, Mnemonics &mnemonics);
