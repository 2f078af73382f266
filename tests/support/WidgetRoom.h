/*
 * Measures a laid-out page and returns one line of text per lack of room, or an empty list when
 * everything fits. One pass over the child widgets compares sizes, positions and texts, and a
 * second pass does the same for the titles of horizontal headers. It reads the sizes of the moment
 * and changes none, so the page must have its final size and layout before the call. One control
 * can add several lines.
 */
#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>

// What on the page (or window) lacks room at its present size: each control whose size is
// below what its text needs, that reaches past the page, or whose text is cut.
inline QStringList squeezed(QWidget *page)
{
    QStringList problems;
    const QRect pageRect = page->rect();
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        // Asks whether the widget would show if the page did, so the page itself may still be
        // hidden.
        if (!widget->isVisibleTo(page))
            continue;
        const bool control = qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget)
            || qobject_cast<QGroupBox *>(widget) || qobject_cast<QLineEdit *>(widget)
            || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget);
        // The editors inside lists and number boxes are the boxes' business.
        QWidget *parent = widget->parentWidget();
        if (!control || qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent))
            continue;
        // Without an object name, the class and the text or title identify the control, as in
        // QLabel "Nome".
        const QString name = widget->objectName().isEmpty()
            ? QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"")
                + widget->property("text").toString() + widget->property("title").toString()
                + u'"'
            : widget->objectName();
        const QSize need = widget->minimumSizeHint();
        if (widget->width() < need.width() || widget->height() < need.height())
            problems << QStringLiteral("%1 is %2x%3 of %4x%5").arg(name).arg(widget->width())
                            .arg(widget->height()).arg(need.width()).arg(need.height());
        // A wrapped label breaks its lines to its width, so measuring them unwrapped would report
        // false cuts.
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->wordWrap()) {
            // A label may be given a fixed width smaller than its text: the text is then cut.
            for (const QString &line : label->text().split(u'\n')) {
                if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width())
                    problems << QStringLiteral("%1 cuts \"%2\"").arg(name, line);
            }
        }
        // A nested widget's position is relative to its parent, hence the mapping to the page
        // before comparing.
        if (!pageRect.contains(QRect(widget->mapTo(page, QPoint(0, 0)), widget->size())))
            problems << name + QStringLiteral(" reaches past the page");
        if (auto *list = qobject_cast<QComboBox *>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.editable = list->isEditable();
            option.frame = list->hasFrame();
            // The style says what frame and arrow leave for the text.
            const int room = list->style()
                                 ->subControlRect(QStyle::CC_ComboBox, &option,
                                     QStyle::SC_ComboBoxEditField, list)
                                 .width();
            // Each entry is measured, not just the current one, since the operator may pick a
            // longer one.
            for (int i = 0; i < list->count(); ++i) {
                if (list->fontMetrics().horizontalAdvance(list->itemText(i)) > room)
                    problems << QStringLiteral("%1 cuts \"%2\" %3 %4 %5").arg(name, list->itemText(i)).arg(list->width()).arg(list->minimumSizeHint().width()).arg(room);
            }
        }
    }
    // The column titles of the grids, each whole in its column.
    for (QHeaderView *header : page->findChildren<QHeaderView *>()) {
        if (!header->isVisibleTo(page) || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        // The margin counts on both sides: with a margin of 4, a title 60 px wide needs a section
        // of 68.
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
        for (int section = 0; section < header->count(); ++section) {
            const QString title = header->model()->headerData(section, Qt::Horizontal).toString();
            // A hidden section has size 0 and would otherwise be reported.
            if (header->isSectionHidden(section) || title.isEmpty())
                continue;
            if (header->fontMetrics().horizontalAdvance(title) + margin > header->sectionSize(section))
                problems << QStringLiteral("column \"%1\" is %2 px for its title").arg(title).arg(header->sectionSize(section));
        }
    }
    return problems;
}
