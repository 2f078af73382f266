#include "access/UnhandledTraffic.h"

#include <QLoggingCategory>

// The category is only declared here; its single definition has to be linked in from another
// source file. With informational output off for it, qCInfo skips the whole line, arguments
// included.
Q_DECLARE_LOGGING_CATEGORY(lcLink)

void UnhandledTraffic::ProcessaMensagem(const QString &message, int channel)
{
    qCInfo(lcLink) << "message on channel" << channel << "not handled:" << message;
}

// The unit is logged whole. QDebug prints a byte array quoted, with unprintable bytes escaped, so
// binary records stay on one readable line.
void UnhandledTraffic::RecebeColeta(int channel, const QByteArray &unit)
{
    qCInfo(lcLink) << "collection record on channel" << channel << "not handled:" << unit;
}

void UnhandledTraffic::RecebeLista(int channel, const QByteArray &unit)
{
    qCInfo(lcLink) << "offline list record on channel" << channel << "not handled:" << unit;
}

void UnhandledTraffic::RecebeSinaleiros(int channel, const QByteArray &unit)
{
    qCInfo(lcLink) << "bell schedule record on channel" << channel << "not handled:" << unit;
}

void UnhandledTraffic::RecebeHorarios(int channel, const QByteArray &unit)
{
    qCInfo(lcLink) << "time table record on channel" << channel << "not handled:" << unit;
}

void UnhandledTraffic::RecebeListaSAT(int channel, const QByteArray &unit)
{
    qCInfo(lcLink) << "SAT list record on channel" << channel << "not handled:" << unit;
}

// The image parameter has no name because it is not used: only its size is logged, which keeps the
// fingerprint itself out of this line.
void UnhandledTraffic::VerificaDigital(int terminal, int channel, const QByteArray &,
    quint16 byteCount)
{
    qCInfo(lcLink) << "fingerprint data of terminal" << terminal << "on channel" << channel
                   << "not handled:" << byteCount << "bytes";
}

void UnhandledTraffic::GravaDigitalTerminal(int channel, const QString &badge, const QString &hex)
{
    qCInfo(lcLink) << "fingerprint enrolment for" << badge << "on channel" << channel << "not handled:" << hex.size() / 2 << "bytes";
}

void UnhandledTraffic::collectionEnded(int channel)
{
    qCInfo(lcLink) << "end of a record collection on channel" << channel;
}

void UnhandledTraffic::collectRecords(const QString &terminal, const QStringList &fields, int channel)
{
    // Only the number of fields is logged, as one message carries all the stored records.
    qCInfo(lcLink) << "record collection of terminal" << terminal << "on channel" << channel
                   << "not handled:" << fields.size() << "fields";
}

void UnhandledTraffic::RecebeParametros(const QStringList &fields)
{
    qCInfo(lcLink) << "parameter block not handled:" << fields;
}

void UnhandledTraffic::readyForRows(int code, int channel)
{
    qCInfo(lcLink) << "terminal on channel" << channel << "ready for rows of" << code << "(no send loop yet)";
}

bool UnhandledTraffic::collectionStarted(int channel, const QString &fileName)
{
    qCInfo(lcLink) << "collection on channel" << channel << "into" << fileName << "not handled";
    // The records are still taken off the line as records, not read as messages.
    return true;
}
