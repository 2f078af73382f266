#pragma once

#include <QString>

// A bound of whole mebibytes in the traffic log's words: 1048576 gives "1 MiB".
inline QString mebibyteText(qsizetype bytes)
{
    return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
}
