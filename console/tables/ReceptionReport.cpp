#include "tables/ReceptionReport.h"

#include "RecordsText.h"
#include "link/TerminalLink.h"
#include "operator/Operator.h"

namespace {

const QString kTitle = QStringLiteral("Recepção de Tabela");

} // namespace

ReceptionReport::ReceptionReport(TerminalLink &link, Operator &op, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_operator(op)
{
    connect(&link, &TerminalLink::receptionStarted, this, &ReceptionReport::started);
    connect(&link, &TerminalLink::transferEnded, this, &ReceptionReport::ended);
    connect(&link, &TerminalLink::transferDropped, this, &ReceptionReport::dropped);
    connect(&link, &TerminalLink::channelRemoved, this, &ReceptionReport::channelRemoved);
}

QString ReceptionReport::tableName(Reception mode)
{
    const bool table = mode == Reception::List || mode == Reception::TimeTables
        || mode == Reception::Bells || mode == Reception::Sat;
    return table ? receptionName(mode) : QString();
}

void ReceptionReport::started(int channel, Reception mode)
{
    if (tableName(mode).isEmpty())
        return;
    // Where the terminal is, while it is still connected on this channel.
    m_receiving.insert(channel, Receiving { 0, m_link.whereIs(channel) });
}

void ReceptionReport::stored(int channel)
{
    auto receiving = m_receiving.find(channel);
    if (receiving != m_receiving.end())
        ++receiving->rows;
}

QString ReceptionReport::keptText(int rows)
{
    if (rows == 0)
        return QStringLiteral("Nenhum registro foi recebido; os registros continuam no terminal.");
    if (rows == 1)
        return QStringLiteral("1 registro recebido foi mantido na tabela; os demais continuam no terminal.");
    return QStringLiteral("%1 registros recebidos foram mantidos na tabela; os demais continuam no terminal.")
        .arg(rows);
}

void ReceptionReport::ended(int channel, Reception mode)
{
    const QString table = tableName(mode);
    if (table.isEmpty())
        return;
    const Receiving receiving = m_receiving.take(channel);
    m_operator.notify(kTitle,
        QStringLiteral("%1 do terminal %2 em \"%3\".")
            .arg(recordsText(receiving.rows, QStringLiteral("recebido")), receiving.where, table));
}

void ReceptionReport::dropped(int channel, Reception mode, const QString &why)
{
    const QString table = tableName(mode);
    if (table.isEmpty())
        return;
    const Receiving receiving = m_receiving.take(channel);
    m_operator.notify(kTitle,
        QStringLiteral("Recepção de \"%1\" do terminal %2 interrompida: %3.\n%4")
            .arg(table, receiving.where, why, keptText(receiving.rows)),
        MessageIcon::Warning);
}

void ReceptionReport::channelRemoved(int channel)
{
    // The connections after the one that left move down, and what they are sending with them.
    QHash<int, Receiving> moved;
    for (auto it = m_receiving.cbegin(); it != m_receiving.cend(); ++it) {
        if (it.key() != channel)
            moved.insert(it.key() > channel ? it.key() - 1 : it.key(), it.value());
    }
    m_receiving = std::move(moved);
}
