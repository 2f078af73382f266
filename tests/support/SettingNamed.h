#pragma once

#include "settings/SettingKey.h"

#include <QtGlobal>

// Test tables name settings as text; this turns a name into its key. A name the table does not
// have is a fault of the test's data and stops the run with the name.
inline SettingKey keyNamed(QStringView name)
{
    const std::optional<SettingKey> key = SettingKey::named(name);
    if (!key)
        qFatal("no setting named %s", qPrintable(name.toString()));
    return *key;
}
