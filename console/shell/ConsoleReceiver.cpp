#include "shell/ConsoleReceiver.h"

#include "access/Dispatcher.h"
#include "bio/Fingerprints.h"
#include "link/ConnectedTerminals.h"
#include "maint/RecordCollection.h"
#include "tables/TableTransfers.h"

void ConsoleReceiver::ProcessaMensagem(const QString &message, int channel)
{
    m_parts.terminals.messageHeard(message, channel);
    m_parts.dispatcher.ProcessaMensagem(message, channel);
}

void ConsoleReceiver::RecebeColeta(int channel, const QByteArray &unit)
{
    m_parts.terminals.unitHeard(channel);
    m_parts.collection.RecebeColeta(channel, unit);
}

void ConsoleReceiver::RecebeLista(int channel, const QByteArray &unit)
{
    m_parts.terminals.unitHeard(channel);
    m_parts.transfers.RecebeLista(channel, unit);
}

void ConsoleReceiver::RecebeSinaleiros(int channel, const QByteArray &unit)
{
    m_parts.terminals.unitHeard(channel);
    m_parts.transfers.RecebeSinaleiros(channel, unit);
}

void ConsoleReceiver::RecebeHorarios(int channel, const QByteArray &unit)
{
    m_parts.terminals.unitHeard(channel);
    m_parts.transfers.RecebeHorarios(channel, unit);
}

void ConsoleReceiver::RecebeListaSAT(int channel, const QByteArray &unit)
{
    m_parts.terminals.unitHeard(channel);
    m_parts.transfers.RecebeListaSAT(channel, unit);
}

void ConsoleReceiver::VerificaDigital(
    int terminal, int channel, const QByteArray &image, quint16 byteCount)
{
    m_parts.terminals.heard(channel);
    m_parts.fingerprints.verification().VerificaDigital(terminal, channel, image, byteCount);
}

void ConsoleReceiver::GravaDigitalTerminal(int channel, const QString &badge, const QString &hex)
{
    m_parts.terminals.heard(channel);
    m_parts.fingerprints.verification().GravaDigitalTerminal(channel, badge, hex);
}

void ConsoleReceiver::collectionEnded(int channel)
{
    m_parts.terminals.heard(channel);
    m_parts.collection.collectionEnded(channel);
}
