#include "tables/TableTransfers.h"

#include "Packets.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "operator/Operator.h"
#include "store/ConsoleTables.h"
#include "store/RepeatedBadges.h"
#include "store/Table.h"

TableTransfers::TableTransfers(ConsoleTables &tables, Settings &settings, TerminalLink &link,
    TrafficLog &log, Operator &op, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_link(link)
    , m_log(log)
    , m_operator(op)
    , m_offlineList(tables.listaCad(), op)
    , m_timeTables(tables.horarios(), settings, op)
    , m_bells(tables.sinaleiros(), op)
    , m_sat(tables.listaSAT(), op)
    , m_sender(link, op)
    , m_report(link, op)
    , m_sendReport(m_sender, link, op)
{
}

QString TableTransfers::tableName(int code)
{
    switch (code) {
    case SendList:
        return ReceptionReport::tableName(Reception::List);
    case SendTimeTables:
        return ReceptionReport::tableName(Reception::TimeTables);
    case SendBells:
        return ReceptionReport::tableName(Reception::Bells);
    case SendSatList:
        return ReceptionReport::tableName(Reception::Sat);
    default:
        return {};
    }
}

QString TableTransfers::announcement(const QString &terminal, int code, int count)
{
    // Terminal "01", code 40 and 7 records give "01;40;00007;". The count is padded to five digits
    // but not cut, so 100000 would take six.
    return QStringLiteral("%1;%2;%3;")
        .arg(terminal, twoDigits(code))
        .arg(count, kCountDigits, 10, QLatin1Char('0'));
}

void TableTransfers::announce(int code, int count)
{
    m_link.sendToAddressed(CompletaPacote(announcement(m_link.terminalPrefix(), code, count)));
}

void TableTransfers::request(int code)
{
    m_link.sendToAddressed(CompletaPacote(m_link.terminalPrefix() + u';' + twoDigits(code) + u';'));
}

bool TableTransfers::goesWithRepeatedBadges(const Table &table, const QString &field, const QString &listName)
{
    const QList<RepeatedBadge> repeated = repeatedBadges(table, field);
    if (repeated.isEmpty())
        return true;
    return m_operator.ask(QStringLiteral("Atenção"),
        QStringLiteral("A %1 tem crachás repetidos: %2.\nO terminal guardará mais de um registro "
                       "para o mesmo crachá. Enviar assim mesmo?")
            .arg(listName, describeRepeatedBadges(repeated)),
        MessageIcon::Question, DefaultAnswer::No);
}

bool TableTransfers::refuse(const std::optional<QString> &problem)
{
    // True means the caller must stop: the operator has been told the problem and nothing was
    // written to the link.
    if (!problem)
        return false;
    m_operator.inform(QStringLiteral("Atenção"), *problem + QStringLiteral("\nNada foi enviado."));
    return true;
}

void TableTransfers::btnEnviarListaClick()
{
    if (m_sender.isRunning() || refuse(m_offlineList.sendProblem()))
        return;
    if (goesWithRepeatedBadges(m_offlineList.table(), QStringLiteral("Codigo"), QStringLiteral("Lista Offline")))
        announce(SendList, m_offlineList.table().recordCount());
}

void TableTransfers::btnReceberListaClick()
{
    request(ReceiveList);
}

void TableTransfers::btnEnviarHorClick()
{
    if (m_sender.isRunning())
        return;
    // The running check comes first because sendProblem() moves the table's filter while it looks
    // at each table.
    if (refuse(m_timeTables.sendProblem()))
        return;
    // recordCount() follows the view, so the filter must be off for the count to cover every
    // table. The terminal is told tables, not rows: 21 rows are announced as 3.
    m_timeTables.showAll();
    announce(SendTimeTables, m_timeTables.table().recordCount() / TimeTables::kDays);
}

void TableTransfers::btnReceberHorClick()
{
    request(ReceiveTimeTables);
}

void TableTransfers::btnEnvSinaleirosClick()
{
    if (m_sender.isRunning() || refuse(m_bells.sendProblem()))
        return;
    announce(SendBells, m_bells.table().recordCount());
}

void TableTransfers::btnRecSinaleirosClick()
{
    request(ReceiveBells);
}

void TableTransfers::btnEnviarListaSATClick()
{
    if (!m_sender.isRunning()
        && goesWithRepeatedBadges(m_sat.table(), QStringLiteral("Cracha"), QStringLiteral("Lista SAT")))
        announce(SendSatList, m_sat.table().recordCount());
}

void TableTransfers::btnReceberListaSATClick()
{
    request(ReceiveSatList);
}

void TableTransfers::readyForRows(int code, int channel)
{
    if (m_sender.isRunning()) {
        // One send at a time: the progress window and the buttons follow a single transfer.
        m_log.appendSent(QStringLiteral("Código %1 do terminal ignorado: um envio de tabela já está em andamento.")
                             .arg(twoDigits(code)));
        return;
    }
    RowSender::Source source;
    RowSender::Pacing pacing = RowSender::Pacing::EachRecord;
    switch (code) {
    case SendList:
        // The terminal asked by itself: what cannot go is said without holding anything up.
        if (const std::optional<QString> problem = m_offlineList.sendProblem()) {
            m_log.appendSent(QStringLiteral("Erro: lista offline não enviada: ") + *problem);
            m_operator.notify(QStringLiteral("Atenção"), *problem + QStringLiteral("\nNada foi enviado."));
            return;
        }
        source = { [this] { return m_offlineList.table().recordCount(); },
            [this](int row) { return std::optional<QString>(m_offlineList.record(row)); } };
        break;
    case SendBells:
        source = { [this] { return m_bells.table().recordCount(); },
            [this](int row) { return std::optional<QString>(m_bells.record(row)); } };
        break;
    case SendSatList:
        source = { [this] { return m_sat.table().recordCount(); },
            [this](int row) { return std::optional<QString>(m_sat.record(row)); } };
        break;
    case SendTimeTables: {
        pacing = RowSender::Pacing::AcknowledgedOnly;
        // The tables in view when the terminal is ready; those after them are never reached.
        const int tables = m_timeTables.table().recordCount() / TimeTables::kDays;
        source = { [tables] { return tables; },
            [this](int index) { return m_timeTables.packetOf(index + 1); } };
        break;
    }
    default:
        return;
    }
    // Named first: a table with nothing to send is over before start() returns.
    m_sendReport.started(tableName(code), channel);
    m_sender.start(channel, pacing, std::move(source));
}

void TableTransfers::tableFollows(int code)
{
    switch (code) {
    case ReceiveList:
        m_offlineList.settleOperatorsRow();
        break;
    case ReceiveTimeTables:
        m_timeTables.settleOperatorsRow();
        break;
    case ReceiveBells:
        m_bells.settleOperatorsRow();
        break;
    case ReceiveSatList:
        m_sat.settleOperatorsRow();
        break;
    default:
        break;
    }
}

void TableTransfers::timeTablesFollow()
{
    m_timeTables.receptionStarting();
}

void TableTransfers::RecebeLista(int channel, const QByteArray &unit)
{
    m_offlineList.receive(unit);
    stored(channel);
}

void TableTransfers::RecebeHorarios(int channel, const QByteArray &unit)
{
    QString error;
    if (!m_timeTables.receive(unit, &error)) {
        m_log.appendSent(error);
        return;
    }
    stored(channel);
}

void TableTransfers::RecebeSinaleiros(int channel, const QByteArray &unit)
{
    QString error;
    if (!m_bells.receive(unit, &error)) {
        m_log.appendSent(error);
        return;
    }
    stored(channel);
}

void TableTransfers::RecebeListaSAT(int channel, const QByteArray &unit)
{
    m_sat.receive(unit);
    stored(channel);
}

void TableTransfers::stored(int channel)
{
    m_report.stored(channel);
    m_link.EnviaAck(channel);
}
