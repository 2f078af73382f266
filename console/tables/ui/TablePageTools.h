#pragma once

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QString;
class QWidget;
class Table;

// What the offline tables' pages take from the main window: its data navigator, the row of
// buttons under a grid that the console's other table pages use too, and the way it shows a
// button's changed caption (with the window's keyboard mnemonics).
struct TablePageTools {
    struct NavigatorButtons {
        bool prior = false;
        bool next = false;
        bool insert = false;
        bool remove = false;
        bool edit = false;
        bool post = false;
    };
    std::function<QWidget *(Table &table, QAbstractItemView &grid, NavigatorButtons buttons)> navigator;
    std::function<void(QAbstractButton &button, const QString &caption)> caption;
};
