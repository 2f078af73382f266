#pragma once

class HistoryBrowser;
class QWidget;

// The history page's search: the criteria above the grid, and below it the line that says
// what a search or an export is doing, with its progress and "Cancelar".
namespace HistorySearchBar {

QWidget *criteria(HistoryBrowser &browser);
QWidget *statusLine(HistoryBrowser &browser);

} // namespace HistorySearchBar
