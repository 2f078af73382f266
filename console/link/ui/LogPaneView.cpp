#include "link/ui/LogPaneView.h"

#include "link/LogPaneModel.h"
#include "link/ui/LogLineDelegate.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

LogPaneView::LogPaneView(const QString &name, QWidget *parent)
    : QTreeView(parent)
    , m_lines(new LogPaneModel(this))
    // Qt's own words for a text's menu, so they read as in every other text of the program.
    , m_copy(new QAction(QCoreApplication::translate("QWidgetTextControl", "&Copy"), this))
    , m_selectAll(
          new QAction(QCoreApplication::translate("QWidgetTextControl", "Select All"), this))
{
    setObjectName(name);
    setModel(m_lines);
    setItemDelegate(new LogLineDelegate(this));
    setUniformRowHeights(true);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The one column fills the pane and widens to the longest line, taken from the line's
    // length in this fixed-pitch font: asking the rows for their width would visit every
    // line in the pane.
    header()->setStretchLastSection(true);

    m_copy->setShortcut(QKeySequence::Copy);
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    connect(m_copy, &QAction::triggered, this, [this] {
        // Nothing chosen: what the clipboard held stays.
        if (selectionModel()->hasSelection())
            QGuiApplication::clipboard()->setText(selectedLines());
    });
    m_selectAll->setShortcut(QKeySequence::SelectAll);
    m_selectAll->setShortcutContext(Qt::WidgetShortcut);
    connect(m_selectAll, &QAction::triggered, this, &QAbstractItemView::selectAll);
    addAction(m_copy);
    addAction(m_selectAll);
}

void LogPaneView::publish()
{
    if (!m_lines->hasPending())
        return;
    if (!isVisible()) {
        // Nothing to keep in sight: the place is restored when the window is shown again.
        m_lines->publish();
        return;
    }
    rememberPlace();
    // A current line among the oldest hands its place to the next one, and the view would
    // scroll to that one, laying out every row once more, before the place is restored.
    const bool autoScrolls = hasAutoScroll();
    setAutoScroll(false);
    m_lines->publish();
    setAutoScroll(autoScrolls);
    restorePlace();
}

void LogPaneView::clear()
{
    m_lines->clear();
    m_following = true;
    m_topLine = 0;
    if (isVisible())
        restorePlace();
}

QString LogPaneView::selectedLines() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end());
    QStringList text;
    text.reserve(rows.size());
    for (const QModelIndex &row : rows)
        text << m_lines->line(row.row());
    return text.join(u'\n');
}

void LogPaneView::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    restorePlace();
}

void LogPaneView::hideEvent(QHideEvent *event)
{
    rememberPlace();
    QTreeView::hideEvent(event);
}

void LogPaneView::resizeEvent(QResizeEvent *event)
{
    const bool follow = isVisible() ? atEnd() : m_following;
    QTreeView::resizeEvent(event);
    if (follow && isVisible())
        scrollToBottom();
}

bool LogPaneView::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString line = index.isValid() ? m_lines->line(index.row()) : QString();
    if (textWidth(line.size()) <= viewport()->width()) {
        QToolTip::hideText();
        return true;
    }
    QStringList pieces;
    for (qsizetype at = 0; at < line.size(); at += kToolTipColumns)
        pieces << line.mid(at, kToolTipColumns).toHtmlEscaped();
    QToolTip::showText(help->globalPos(), QStringLiteral("<pre>%1</pre>").arg(pieces.join(u'\n')),
        viewport(), visualRect(index));
    return true;
}

bool LogPaneView::atEnd() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void LogPaneView::rememberPlace()
{
    // The scroll range must be that of the rows the view shows, not of a layout still due.
    executeDelayedItemsLayout();
    m_following = atEnd();
    m_topLine = m_lines->firstSequence() + verticalScrollBar()->value();
}

void LogPaneView::restorePlace()
{
    header()->setMinimumSectionSize(textWidth(m_lines->longestLine()));
    executeDelayedItemsLayout();
    if (m_following)
        scrollToBottom();
    else
        verticalScrollBar()->setValue(int(qMax<qint64>(0, m_topLine - m_lines->firstSequence())));
}

int LogPaneView::textWidth(qsizetype characters) const
{
    return qMin(
        LogLineDelegate::textWidth(characters, font(), this), header()->maximumSectionSize());
}
