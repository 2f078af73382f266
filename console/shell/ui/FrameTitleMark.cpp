/*
 * Puts a red, bold label right after a group box's caption and keeps it there. The label is a
 * child of the frame, and this object filters the frame's events: a resize, a show, or a change of
 * font or style makes place() work out the position again.
 */
#include "shell/ui/FrameTitleMark.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>

FrameTitleMark::FrameTitleMark(QGroupBox *frame, const QString &mark, const QString &name)
    : QObject(frame)
    , m_frame(frame)
    , m_label(new QLabel(mark, frame))
{
    m_label->setObjectName(name);
    QFont bold = m_label->font();
    bold.setBold(true);
    m_label->setFont(bold);
    QPalette red = m_label->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_label->setPalette(red);
    frame->installEventFilter(this);
    place();
}

bool FrameTitleMark::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        place();
        break;
    default:
        break;
    }
    // The event is only observed; the base class returns false, so the frame still handles it.
    return QObject::eventFilter(watched, event);
}

void FrameTitleMark::place()
{
    // QGroupBox keeps its own filling of this option protected, so an equal one is put together
    // here to ask the style where the caption lies.
    QStyleOptionGroupBox option;
    option.initFrom(m_frame);
    option.text = m_frame->title();
    option.textAlignment = m_frame->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    const QRect caption = m_frame->style()->subControlRect(
        QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, m_frame);
    // The caption's own width, not the label area's: the style pads the area around it.
    const int textRight = caption.left() + m_frame->fontMetrics().horizontalAdvance(option.text);
    m_label->adjustSize();
    // Centred on the caption's height: a 16 pixel caption and a 12 pixel label give an offset of
    // 2.
    m_label->move(textRight, caption.top() + (caption.height() - m_label->height()) / 2);
    m_label->raise();
}
