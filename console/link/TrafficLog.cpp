#include "link/TrafficLog.h"

#include <QDateTime>

QString TrafficLog::receivedStamp(const QDateTime &at)
{
    // Fixed digits, independent of the desktop's locale: technicians compare these lines
    // across machines.
    return QStringLiteral("<[") + at.toString(QStringLiteral("dd/MM/yy hh:mm:ss zzz"))
        + QStringLiteral("] ");
}
