#pragma once

#include "tables/ui/TablePageTools.h"

class AccessList;
class Mnemonics;
class Operator;
class QWidget;

// The access list and the access history, each a grid with its navigator.
QWidget *buildAccessListPage(AccessList &list, Operator &op);
QWidget *buildHistoryPage(AccessList &list, Operator &op);

// The window's data navigator and its way of showing captions, for the offline tables' pages.
TablePageTools tablePageTools(Operator &op, Mnemonics &mnemonics);
