#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QWidget>

// What of a window's texts the operator cannot read whole: a label, button, check box or radio
// button whose text is wider (or, wrapped, taller) than its room, a column title wider than its
// column or beyond the grid's edge, and a control that lies outside the window. Each problem
// is one line naming the widget, empty when everything is shown whole.
namespace LayoutChecks
{

// The text as drawn: "&" marks a mnemonic and is not shown, "&&" shows one "&".
inline QString shownText(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown.append(text[i]);
    }
    return shown;
}

inline QString nameOf(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"")
        .arg(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                            : widget->objectName(),
            widget->property("text").toString());
}

inline int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

inline void checkLabel(const QLabel *label, QStringList &problems)
{
    if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
        return;
    // A label shows its mnemonic only when it has a control to give the focus to.
    const QString text = label->buddy() ? shownText(label->text()) : label->text();
    const int room
        = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    if (label->wordWrap()) {
        if (label->heightForWidth(label->width()) > label->height())
            problems.append(nameOf(label) + QStringLiteral(": wrapped text taller than its room"));
        return;
    }
    const int needed = widestLine(label->fontMetrics(), text);
    if (needed > room)
        problems.append(
            nameOf(label) + QStringLiteral(": needs %1 px, has %2").arg(needed).arg(room));
}

inline void checkButton(const QAbstractButton *button, QStringList &problems)
{
    if (button->text().isEmpty())
        return;
    const QStyle *style = button->style();
    int needed = button->fontMetrics().horizontalAdvance(shownText(button->text()));
    if (qobject_cast<const QPushButton *>(button)) {
        needed += 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        if (!button->icon().isNull())
            needed += button->iconSize().width() + 4;
    } else {
        const bool radio = qobject_cast<const QRadioButton *>(button) != nullptr;
        needed += style->pixelMetric(
                      radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth,
                      nullptr, button)
            + style->pixelMetric(
                radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                nullptr, button);
    }
    if (needed > button->width())
        problems.append(nameOf(button)
            + QStringLiteral(": needs %1 px, has %2").arg(needed).arg(button->width()));
}

inline void checkHeader(const QTableView *grid, QStringList &problems)
{
    const QHeaderView *header = grid->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
        const int needed = header->fontMetrics().horizontalAdvance(title) + 2 * margin;
        const QString name = QStringLiteral("%1 column \"%2\"").arg(grid->objectName(), title);
        if (needed > header->sectionSize(column))
            problems.append(name
                + QStringLiteral(": needs %1 px, has %2")
                      .arg(needed)
                      .arg(header->sectionSize(column)));
        const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
        if (header->sectionViewportPosition(column) < 0 || right > header->viewport()->width())
            problems.append(name + QStringLiteral(": beyond the grid's edge"));
    }
}

inline QStringList clipped(QWidget *window)
{
    QStringList problems;
    const QRect inside = window->rect();
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (!inside.contains(place))
            problems.append(nameOf(widget) + QStringLiteral(": outside the window"));
        if (const auto *label = qobject_cast<QLabel *>(widget))
            checkLabel(label, problems);
        else if (qobject_cast<QPushButton *>(widget) || qobject_cast<QCheckBox *>(widget)
            || qobject_cast<QRadioButton *>(widget))
            checkButton(static_cast<QAbstractButton *>(widget), problems);
        else if (const auto *grid = qobject_cast<QTableView *>(widget))
            checkHeader(grid, problems);
    }
    return problems;
}

} // namespace LayoutChecks
