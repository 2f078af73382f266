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
    , m_streamed({ parts.link, parts.op, parts.log, parts.clock, parts.dataFolder })
{
}

bool RecordCollection::communicationRuns()
{
    if (m_link.isRunning())
        return true;
    m_operator.inform(QStringLiteral("Atenção"),
        QStringLiteral("É necessário iniciar a comunicação com o terminal antes de efetuar a coleta."));
    return false;
}

void RecordCollection::send(const QString &code)
{
    if (communicationRuns())
        m_link.sendToAddressed(CompletaPacote(m_link.terminalPrefix() + u';' + code + u';'));
}

void RecordCollection::btColetarClick()
{
    send(QStringLiteral("13"));
}

void RecordCollection::btnTotalZPT2Click()
{
    send(QStringLiteral("45"));
    // Only the save chooser for code-13 messages proposes this name; a streamed file is named
    // through collectionStarted().
    m_stored.setProposedName(StreamedCollection::kAllRecordsFile);
}

void RecordCollection::btnParcialZPT2Click()
{
    send(QStringLiteral("46"));
    m_stored.setProposedName(StreamedCollection::kNewRecordsFile);
}

void RecordCollection::btnFormatarZPT2Click()
{
    if (!communicationRuns())
        return;
    const std::optional<int> channel = m_link.operatorChannel();
    if (!channel)
        return;
    // The terminal lets its records go for good: the operator confirms which terminal it is.
    const QString prefix = m_link.terminalPrefix();
    if (!m_operator.ask(QStringLiteral("Atenção"),
            QStringLiteral("Apagar todos os registros do terminal %1 (%2)?")
                .arg(prefix, m_link.whereIs(*channel)),
            MessageIcon::Warning, DefaultAnswer::No))
        return;
    m_link.EscrevePorta(CompletaPacote(prefix + QStringLiteral(";44;")), *channel);
}

void RecordCollection::collectRecords(const QString &terminal, const QStringList &fields)
{
    // The records are the message's text after its code, which the dispatcher has cut at
    // ";". A final ";" only closes the message's last field: it is not part of a record.
    m_stored.collectRecords(terminal, fields.join(u';'));
}

bool RecordCollection::collectionStarted(int channel, const QString &fileName)
{
    // True even when the file could not be created; only a collection running on another channel
    // gives false.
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
