#include "tables/SendReport.h"

#include "RecordsText.h"
#include "link/TerminalLink.h"
#include "operator/Operator.h"

#include <utility>

SendReport::SendReport(RowSender &sender, TerminalLink &link, Operator &op, QObject *parent)
    : QObject(parent)
    , m_sender(sender)
    , m_link(link)
    , m_operator(op)
{
    connect(&sender, &RowSender::finished, this, &SendReport::finished);
}

void SendReport::started(const QString &table, int channel)
{
    m_table = table;
    m_where = m_link.whereIs(channel);
}

void SendReport::finished(RowSender::Outcome outcome)
{
    // Only the sends of a table started through started() are reported, each once.
    const QString table = std::exchange(m_table, {});
    if (table.isEmpty())
        return;
    const int sent = m_sender.sent();
    switch (outcome) {
    case RowSender::Outcome::Completed:
        m_operator.notify(QStringLiteral("Envio de Tabela"),
            QStringLiteral("%1 ao terminal %2 (\"%3\").")
                .arg(recordsText(sent, QStringLiteral("enviado")), m_where, table));
        break;
    case RowSender::Outcome::Cancelled:
        m_operator.notify(QStringLiteral("Envio de Tabela"),
            QStringLiteral("Envio de \"%1\" ao terminal %2 cancelado: %3 de %4 registros "
                           "enviados.\nA tabela do terminal ficou incompleta; envie-a de novo.")
                .arg(table, m_where)
                .arg(sent)
                .arg(m_sender.total()),
            MessageIcon::Warning);
        break;
    case RowSender::Outcome::Failed:
        break;
    }
}
