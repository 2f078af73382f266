#include "shell/ui/DigitKeyFilter.h"

#include <QKeyEvent>
#include <QLineEdit>

DigitKeyFilter::DigitKeyFilter(OtherKeys otherKeys, QObject *parent)
    : QObject(parent), m_otherKeys(otherKeys)
{
}

bool DigitKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Only keys that would type a character are filtered; arrows, Delete, Tab and
    // shortcuts keep their meaning.
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9'))
        return false;
    if (m_otherKeys == OtherKeys::ActAsBackspace) {
        if (auto *line = qobject_cast<QLineEdit *>(watched))
            line->backspace();
    }
    return true;
}
