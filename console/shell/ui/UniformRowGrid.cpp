/*
 * Draws a table whose rows share one height, so a row's place is worked out rather than stored.
 * The vertical scroll bar's value is the number of the first row shown, and rowAt() and rowTop()
 * turn that number and the row height into rows and pixels for painting, hit tests and selection.
 * The header supplies the columns' positions and widths. Insertions may only mark the scroll range
 * stale; painting, scrollTo() and removals settle it through ensureScrollRange() before they use
 * the scroll position.
 */
#include "shell/ui/UniformRowGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

UniformRowGrid::UniformRowGrid(QWidget *parent)
    : QAbstractItemView(parent)
    , m_header(new QHeaderView(Qt::Horizontal, this))
    , m_rowHeight(fontMetrics().height() + 4)
{
    m_header->setSectionsClickable(false);
    m_header->setHighlightSections(false);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Row arithmetic throughout relies on this mode: the vertical value counts rows, the
    // horizontal one pixels.
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    // The base class would scroll to a current row that changed while the grid was hidden as
    // soon as it is shown; currentChanged() scrolls only a grid on screen.
    setAutoScroll(false);
    // A new column width changes the header's total length, and with it the horizontal range, so
    // the layout is redone as well as the picture.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(m_header, &QHeaderView::sectionMoved, viewport(), qOverload<>(&QWidget::update));
    // Started by rowsInserted(); one shot covers all the rows that arrived while it ran.
    m_insertRepaint.setSingleShot(true);
    m_insertRepaint.setInterval(kInsertRepaintMs);
    connect(&m_insertRepaint, &QTimer::timeout, this, [this] {
        ensureScrollRange();
        viewport()->update();
    });
}

void UniformRowGrid::setColumnWidth(int column, int width)
{
    m_header->resizeSection(column, width);
}

void UniformRowGrid::setRowHeight(int height)
{
    // The height is a divisor in rowAt() and both row counts, so it must not reach zero.
    m_rowHeight = qMax(1, height);
    updateGeometries();
    viewport()->update();
}

int UniformRowGrid::firstVisibleRow() const
{
    return verticalScrollBar()->value();
}

// Rounds up, to count a row cut off at the bottom: 105 pixels at 20 a row give (105 + 19) / 20 =
// 6.
int UniformRowGrid::rowsInView() const
{
    return (viewport()->height() + m_rowHeight - 1) / m_rowHeight;
}

// Rounds down, for paging and the scroll range: 105 pixels at 20 a row give 5. It is at least 1,
// so paging still moves in a viewport lower than one row.
int UniformRowGrid::fullRowsInView() const
{
    return qMax(1, viewport()->height() / m_rowHeight);
}

int UniformRowGrid::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int UniformRowGrid::columnCount() const
{
    return model() ? model()->columnCount(rootIndex()) : 0;
}

// With row 10 first and rows of 20 pixels, y = 45 falls in row 10 + 2 = 12. Gives -1 above the
// viewport and below the last row, and also without a model, since rowCount() is then 0.
int UniformRowGrid::rowAt(int y) const
{
    if (y < 0)
        return -1;
    const int row = firstVisibleRow() + y / m_rowHeight;
    return row < rowCount() ? row : -1;
}

// Negative for rows above the first one shown, which lie outside the viewport.
int UniformRowGrid::rowTop(int row) const
{
    return (row - firstVisibleRow()) * m_rowHeight;
}

void UniformRowGrid::setModel(QAbstractItemModel *newModel)
{
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(newModel);
    m_header->setModel(newModel);
    // The base class offers a virtual only for rows about to be removed; the arithmetic in
    // rowsRemoved() needs the signal sent once they are gone.
    if (newModel)
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &UniformRowGrid::rowsRemoved);
    updateGeometries();
}

QRect UniformRowGrid::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || m_header->isSectionHidden(index.column()))
        return {};
    return QRect(m_header->sectionViewportPosition(index.column()), rowTop(index.row()),
        m_header->sectionSize(index.column()), m_rowHeight);
}

void UniformRowGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    // The scroll bar clamps what it is given to its range, so a stale range would stop short of
    // rows that have just arrived.
    ensureScrollRange();
    const int row = index.row();
    const int first = firstVisibleRow();
    const int full = fullRowsInView();
    switch (hint) {
    case PositionAtTop:
        verticalScrollBar()->setValue(row);
        break;
    case PositionAtBottom:
        verticalScrollBar()->setValue(row - full + 1);
        break;
    case PositionAtCenter:
        verticalScrollBar()->setValue(row - full / 2);
        break;
    // Moves as little as possible. With 5 full rows and row 10 first, row 14 is already in view,
    // while row 15 sets the value to 15 - 5 + 1 = 11 and becomes the last full row.
    case EnsureVisible:
        if (row < first)
            verticalScrollBar()->setValue(row);
        else if (row >= first + full)
            verticalScrollBar()->setValue(row - full + 1);
        break;
    }
    // Columns scroll by pixels: bring the cell's left edge in, or its right edge when it fits.
    const int left = m_header->sectionPosition(index.column());
    const int right = left + m_header->sectionSize(index.column());
    QScrollBar *bar = horizontalScrollBar();
    // In a viewport of 350 pixels at value 0, a column from 300 to 380 scrolls to 30, showing its
    // right edge. One from 300 to 700 does not fit, so qMin() picks its left edge, 300, over 350.
    if (left < bar->value())
        bar->setValue(left);
    else if (right > bar->value() + viewport()->width())
        bar->setValue(qMin(left, right - viewport()->width()));
}

QModelIndex UniformRowGrid::indexAt(const QPoint &point) const
{
    const int row = rowAt(point.y());
    const int column = m_header->logicalIndexAt(point.x());
    // Leaving here on a negative row also keeps an absent model from being used below.
    if (row < 0 || column < 0)
        return {};
    return model()->index(row, column, rootIndex());
}

QModelIndex UniformRowGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int rows = rowCount();
    if (rows == 0 || columnCount() == 0)
        return {};
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    int column = current.isValid() ? current.column() : 0;
    int target = row;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        target = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = row + 1;
        break;
    case MovePageUp:
        target = row - fullRowsInView();
        break;
    case MovePageDown:
        target = row + fullRowsInView();
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = rows - 1;
        break;
    case MoveLeft:
        column = qMax(0, column - 1);
        break;
    case MoveRight:
        column = qMin(columnCount() - 1, column + 1);
        break;
    }
    // Targets may overshoot above; they are bounded only here. Page down from row 7 of 10 with 5
    // full rows aims at 12 and lands on row 9.
    return model()->index(qBound(0, target, rows - 1), column, rootIndex());
}

int UniformRowGrid::horizontalOffset() const
{
    return horizontalScrollBar()->value();
}

// The scroll bar counts rows, so its value is converted to the pixels this function must return.
int UniformRowGrid::verticalOffset() const
{
    return firstVisibleRow() * m_rowHeight;
}

bool UniformRowGrid::isIndexHidden(const QModelIndex &index) const
{
    return m_header->isSectionHidden(index.column());
}

// Selects whole rows whatever columns the rectangle covers. One that starts below the last row
// returns before the command is applied, leaving the selection as it was.
void UniformRowGrid::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect area = rect.normalized();
    const int rows = rowCount();
    if (rows == 0 || columnCount() == 0)
        return;
    const int top = rowAt(qMax(0, area.top()));
    int bottom = rowAt(area.bottom());
    if (top < 0)
        return;
    if (bottom < 0)
        bottom = rows - 1;
    const QItemSelection selection(model()->index(top, 0, rootIndex()),
        model()->index(bottom, columnCount() - 1, rootIndex()));
    selectionModel()->select(selection, command);
}

// Clips each range to the rows in view, so a long selection costs one rectangle. Rows 3 to 12 with
// row 10 first give a strip three rows high.
QRegion UniformRowGrid::visualRegionForSelection(const QItemSelection &selection) const
{
    const int first = firstVisibleRow();
    const int last = first + rowsInView() - 1;
    QRegion region;
    for (const QItemSelectionRange &range : selection) {
        const int top = qMax(range.top(), first);
        const int bottom = qMin(range.bottom(), last);
        if (top <= bottom)
            region += QRect(0, rowTop(top), viewport()->width(), (bottom - top + 1) * m_rowHeight);
    }
    return region;
}

void UniformRowGrid::paintEvent(QPaintEvent *event)
{
    ensureScrollRange();
    QPainter painter(viewport());
    const int columns = columnCount();
    const int rows = rowCount();
    if (!model() || columns == 0 || rows == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor gridColor = QColor::fromRgba(
        uint(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const QModelIndex current = currentIndex();
    const QRect exposed = event->rect();
    // When the exposed part starts below the last row, rowAt() gives -1 and the first visible row
    // is used instead; the intersection test then skips its cells.
    const int first = qMax(firstVisibleRow(), rowAt(exposed.top()));
    const int last = qMin(rows - 1, firstVisibleRow() + (exposed.bottom() / m_rowHeight));
    for (int row = first; row <= last && row >= 0; ++row) {
        const int top = rowTop(row);
        for (int visual = 0; visual < m_header->count(); ++visual) {
            const int column = m_header->logicalIndex(visual);
            if (m_header->isSectionHidden(column))
                continue;
            const QModelIndex index = model()->index(row, column, rootIndex());
            QStyleOptionViewItem cell = option;
            // One pixel is left free at the right and bottom for the grid lines: a 20 pixel row at
            // 40 paints its cell on 40 to 58 and its line on 59.
            cell.rect = QRect(m_header->sectionViewportPosition(column), top,
                m_header->sectionSize(column) - 1, m_rowHeight - 1);
            if (!cell.rect.intersects(exposed))
                continue;
            if (selectionModel() && selectionModel()->isSelected(index))
                cell.state |= QStyle::State_Selected;
            if (index == current && hasFocus())
                cell.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, cell, index);
            painter.setPen(gridColor);
            painter.drawLine(cell.rect.topRight() + QPoint(1, 0), cell.rect.bottomRight() + QPoint(1, 1));
            painter.drawLine(cell.rect.bottomLeft() + QPoint(0, 1), cell.rect.bottomRight() + QPoint(1, 1));
        }
    }
}

void UniformRowGrid::ensureScrollRange()
{
    if (m_scrollRangeStale)
        updateScrollRange();
}

void UniformRowGrid::updateScrollRange()
{
    m_scrollRangeStale = false;
    QScrollBar *vertical = verticalScrollBar();
    // The highest value puts the last row at the bottom: 100 rows with 5 full ones in view stop at
    // 95.
    vertical->setRange(0, qMax(0, rowCount() - fullRowsInView()));
    vertical->setPageStep(fullRowsInView());
    vertical->setSingleStep(1);
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, qMax(0, m_header->length() - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(qMax(1, m_rowHeight));
}

void UniformRowGrid::updateGeometries()
{
    const int headerHeight = m_header->isHidden() ? 0 : m_header->sizeHint().height();
    // The margin makes room for the header above the viewport, so it must be set before the
    // viewport's geometry is read.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect area = viewport()->geometry();
    m_header->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);
    // Comes before the header's offset is set, because a shorter range can pull the horizontal
    // value back.
    updateScrollRange();
    m_header->setOffset(horizontalScrollBar()->value());
    QAbstractItemView::updateGeometries();
}

void UniformRowGrid::scrollContentsBy(int dx, int)
{
    if (dx != 0)
        m_header->setOffset(horizontalScrollBar()->value());
    // The vertical distance is in rows, not pixels, so the viewport is repainted instead of
    // shifted.
    viewport()->update();
}

void UniformRowGrid::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex())
        return;
    const int first = firstVisibleRow();
    if (first > 0 && start <= first) {
        // Scrolled down: what the operator reads stays where it is.
        updateScrollRange();
        // With row 10 first, inserting rows 0 to 2 moves the value to 13, the same row's new
        // number. The range has to grow first or the scroll bar could clamp this.
        verticalScrollBar()->setValue(first + (end - start + 1));
    } else {
        // Setting the range at every row wakes the scroll bar each time: once per repaint
        // does, and on a hidden grid the next layout does.
        m_scrollRangeStale = true;
    }
    // A running timer is not restarted; otherwise a steady stream of rows would keep putting the
    // repaint off.
    if (start <= firstVisibleRow() + rowsInView() && !m_insertRepaint.isActive() && isVisible())
        m_insertRepaint.start();
}

void UniformRowGrid::rowsRemoved(const QModelIndex &parent, int start, int end)
{
    if (parent != rootIndex())
        return;
    ensureScrollRange();
    const int first = firstVisibleRow();
    // Only removed rows above the first one shown count. With row 10 first, removing 8 to 12 takes
    // away rows 8 and 9, so the value becomes 8, where the former row 13 now stands.
    if (start < first)
        verticalScrollBar()->setValue(first - (qMin(end, first - 1) - start + 1));
    updateScrollRange();
    viewport()->update();
}

void UniformRowGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (isVisible() && current.isValid())
        scrollTo(current);
}

void UniformRowGrid::reset()
{
    QAbstractItemView::reset();
    verticalScrollBar()->setValue(0);
    updateGeometries();
    viewport()->update();
}
