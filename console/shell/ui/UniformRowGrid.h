#pragma once

#include <QAbstractItemView>
#include <QTimer>

class QHeaderView;

// A read-only grid of rows that all have one height, for tables that grow without end (the
// access history). Rows cost nothing until they are on screen: an insertion or a removal
// moves the scroll position by arithmetic and repaints what is shown, since the grid keeps no
// state per row (QTableView's row header keeps one entry per row and shifts them all when a
// row goes in at the top, and works out every row's position again before it can select one).
// Scrolling is by whole rows. When rows go in above the first row shown while the operator has
// scrolled down, the same rows stay in view; at the top, the new rows come into view. A grid
// opens where it was left (at first, the top), not at a current row that moved while it was
// hidden.
class UniformRowGrid : public QAbstractItemView {
    Q_OBJECT

public:
    explicit UniformRowGrid(QWidget *parent = nullptr);

    QHeaderView *horizontalHeader() const { return m_header; }
    void setColumnWidth(int column, int width);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    // The model row shown first (at the top of the viewport).
    int firstVisibleRow() const;
    // Whole or partly shown rows the viewport has room for.
    int rowsInView() const;

    void setModel(QAbstractItemModel *model) override;
    QRect visualRect(const QModelIndex &index) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex &index) const override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void reset() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void rowsRemoved(const QModelIndex &parent, int start, int end);
    int rowCount() const;
    int columnCount() const;
    int fullRowsInView() const;
    int rowAt(int y) const;
    int rowTop(int row) const;
    void updateScrollRange();
    // Rows arriving while the rows in view stay put leave the scroll range behind until the
    // next repaint; anything that reads or moves the scroll position brings it up to date.
    void ensureScrollRange();

    QHeaderView *m_header = nullptr;
    int m_rowHeight = 0;
    // Rows arriving at thousands a second repaint the grid at most this often.
    static constexpr int kInsertRepaintMs = 40;
    QTimer m_insertRepaint;
    bool m_scrollRangeStale = false;
};
