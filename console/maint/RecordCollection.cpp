#include "maint/RecordCollection.h"

#include "Packets.h"
#include "link/TerminalLink.h"
#include "operator/Operator.h"
#include "settings/Settings.h"

RecordCollection::RecordCollection(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_settings(parts.settings)
    , m_link(parts.link)
    , m_operator(parts.op)
    , m_stored(parts.op, parts.dataFolder)
    , m_streamed({ parts.link, parts.op, parts.log, parts.dataFolder })
{
}

void RecordCollection::send(const QString &code)
{
    if (!m_link.isRunning()) {
        m_operator.inform(QStringLiteral("Atenção"),
            QStringLiteral(
                "É necessário iniciar a comunicação com o terminal antes de efetuar a coleta."));
        return;
    }
    m_link.EscrevePorta(
        CompletaPacote(m_link.terminalPrefix() + u';' + code + u';'), m_link.addressedChannel());
}

void RecordCollection::btColetarClick()
{
    send(QStringLiteral("13"));
}

void RecordCollection::btnTotalZPT2Click()
{
    send(QStringLiteral("45"));
    m_stored.setProposedName(StreamedCollection::kAllRecordsFile);
}

void RecordCollection::btnParcialZPT2Click()
{
    send(QStringLiteral("46"));
    m_stored.setProposedName(StreamedCollection::kNewRecordsFile);
}

void RecordCollection::btnFormatarZPT2Click()
{
    send(QStringLiteral("44"));
}

void RecordCollection::collectRecords(const QString &terminal, const QStringList &fields)
{
    // The records are the message's text after its code, which the dispatcher has cut at
    // ";". A final ";" only closes the message's last field: it is not part of a record.
    m_stored.collectRecords(terminal, fields.join(u';'));
}

bool RecordCollection::collectionStarted(int channel, const QString &fileName)
{
    return m_streamed.start(channel, fileName);
}

void RecordCollection::RecebeColeta(int channel, const QByteArray &unit)
{
    m_streamed.RecebeColeta(channel, unit);
}

void RecordCollection::collectionEnded(int channel)
{
    m_streamed.ended(channel);
}
