#pragma once

#include <QPushButton>

// A push button named after the system's control, so its handler can find it by name.
inline QPushButton *namedButton(const QString &caption, const QString &name)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    return button;
}
