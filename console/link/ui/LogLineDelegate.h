#pragma once

#include <QStyledItemDelegate>

// Paints a row of a traffic log pane: one line in a fixed-pitch font, of which only the
// characters inside the pane are laid out. A row may hold thousands of characters, and
// shaping them all on every paint would cost more than the rest of the window's work.
class LogLineDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width of `characters` characters in `font`, with the row's margins.
    static int textWidth(qsizetype characters, const QFont &font, const QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
