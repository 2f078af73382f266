#include "link/ui/LogLineDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

#include <cmath>

namespace
{

QStyle *styleOf(const QWidget *view)
{
    return view ? view->style() : QApplication::style();
}

// The gap the style leaves on either side of an item's text.
int textMargin(const QWidget *view)
{
    return styleOf(view)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

qreal characterWidth(const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
}

} // namespace

int LogLineDelegate::textWidth(qsizetype characters, const QFont &font, const QWidget *view)
{
    // Twice the margins: room to spare for a glyph that is a little wider than the rest.
    const qreal width = std::ceil(characters * characterWidth(font)) + 4 * textMargin(view);
    return int(qMin<qreal>(width, std::numeric_limits<int>::max()));
}

void LogLineDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = std::exchange(item.text, QString());
    // Background, selection and focus as the style draws them; the text is ours.
    styleOf(item.widget)->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const auto *view = qobject_cast<const QAbstractItemView *>(item.widget);
    const QRect visible = view ? view->viewport()->rect() : item.rect;
    const qreal width = characterWidth(item.font);
    const qreal left = item.rect.left() + textMargin(item.widget);
    const qsizetype first
        = qBound<qsizetype>(0, qsizetype((visible.left() - left) / width), text.size());
    const qsizetype end = qBound<qsizetype>(
        first, qsizetype(std::ceil((visible.right() + 1 - left) / width)) + 1, text.size());
    if (first == end)
        return;

    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (item.state & QStyle::State_Active)                                ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role
        = (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    painter->drawText(QRectF(left + first * width, item.rect.top(), (end - first + 1) * width,
                          item.rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text.sliced(first, end - first));
    painter->restore();
}

QSize LogLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Every row has the height of one line of this font; the width comes from the length,
    // without laying the line out.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const qsizetype characters = item.text.size();
    item.text = QStringLiteral("M");
    const int height = styleOf(item.widget)
                           ->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), item.widget)
                           .height();
    return { textWidth(characters, item.font, item.widget), height };
}
