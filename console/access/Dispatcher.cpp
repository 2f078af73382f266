#include "access/Dispatcher.h"

#include "Clock.h"
#include "access/DispatchRoutes.h"
#include "access/MessageFields.h"
#include "access/MessageWidths.h"
#include "config/DirectCommands.h"
#include "config/TicketNumber.h"
#include "config/TicketText.h"
#include "Packets.h"
#include "link/TerminalCode.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "operator/Operator.h"
#include "settings/Settings.h"
#include "store/Table.h"

namespace {

QString C(const QString &text)
{
    return Centraliza(text);
}

} // namespace

// m_access is built from m_replies, so m_replies must stay declared before it in the class. Parts
// holds references, so the objects it names must outlive the dispatcher.
Dispatcher::Dispatcher(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_parts(parts)
    , m_replies(parts.link, parts.log)
    , m_access({ parts.settings, parts.link, parts.accessList, parts.clock }, m_replies)
{
}

void Dispatcher::ProcessaMensagem(const QString &text, int channel)
{
    const TerminalMessage message = readMessage(text);
    if (const std::optional<QString> refusal = MessageWidths::refusal(message)) {
        m_parts.log.appendSent(QStringLiteral("Erro: mensagem %1 de %2 recusada: %3.")
                                   .arg(twoDigits(message.code), m_parts.link.endpoint(channel), *refusal));
        return;
    }
    Settings &settings = m_parts.settings;
    switch (TerminalCode(message.code)) {
    case TerminalCode::AccessRequest:
        m_access.accessRequest(message, channel);
        break;
    case TerminalCode::PassageCompleted:
        m_access.passageCompleted(message, channel);
        break;
    case TerminalCode::FingerprintFollows:
        m_access.fingerprintFollows(message, channel);
        break;
    case TerminalCode::ExitRequest:
        m_access.exitRequest(message, channel);
        break;
    case TerminalCode::ExitButton:
        m_access.exitButton();
        break;
    case TerminalCode::ModuleStepDone:
        m_moduleStepDone = true;
        emit moduleStepReported();
        break;
    case TerminalCode::DoorStatus:
        doorStatus(message);
        break;
    case TerminalCode::StoredRecords:
        m_parts.routes.collectRecords(message.terminal, message.fields, channel);
        break;
    case TerminalCode::TestAnswer:
        settings.setText(Key::lbOnline, QStringLiteral("ON-LINE"));
        break;
    case TerminalCode::DisplayCounters:
        settings.setText(Key::lbLCD,
            QStringLiteral("<-") + fieldAt(message.fields, 0) + QStringLiteral("  ")
                + fieldAt(message.fields, 1) + QStringLiteral("->"));
        break;
    case TerminalCode::TicketRequest:
        ticketRequest();
        break;
    case TerminalCode::PrinterStatus:
        printerStatus(message);
        break;
    case TerminalCode::ParameterBlock:
        m_parts.routes.RecebeParametros(message.fields);
        break;
    case TerminalCode::FirmwareVersion:
        settings.setText(Key::lblVerFirmware, fieldAt(message.fields, 0));
        break;
    case TerminalCode::ReadyForList:
    case TerminalCode::ReadyForTimeTables:
    case TerminalCode::ReadyForBells:
    case TerminalCode::ReadyForSatList:
        m_parts.routes.readyForRows(message.code, channel);
        break;
    case TerminalCode::ListFollows:
        m_parts.routes.tableFollows(message.code);
        m_parts.link.startReception(channel, Reception::List);
        break;
    case TerminalCode::TimeTablesFollow: {
        m_parts.routes.tableFollows(message.code);
        // The terminal's time tables replace ours, whole.
        Table &horarios = m_parts.horarios;
        horarios.emptyTable();
        horarios.setFiltered(false);
        horarios.setFilterText(QString());
        m_parts.link.startReception(channel, Reception::TimeTables);
        m_parts.routes.timeTablesFollow();
        break;
    }
    case TerminalCode::MemoryFormatted:
        m_parts.op.notify(QStringLiteral("Ação Concluída"), QStringLiteral("Memória Formatada!"));
        break;
    case TerminalCode::AllRecordsFollow:
    case TerminalCode::NewRecordsFollow:
        if (m_parts.routes.collectionStarted(channel,
                TerminalCode(message.code) == TerminalCode::AllRecordsFollow
                    ? QStringLiteral("ColetaTotalZPT2.txt")
                    : QStringLiteral("ColetaParcialZPT2.txt")))
            m_parts.link.startReception(channel, Reception::Collection);
        break;
    case TerminalCode::BellsFollow:
        m_parts.routes.tableFollows(message.code);
        m_parts.link.startReception(channel, Reception::Bells);
        break;
    case TerminalCode::SatListFollows:
        m_parts.routes.tableFollows(message.code);
        m_parts.link.startReception(channel, Reception::Sat);
        break;
    }
}

void Dispatcher::doorStatus(const TerminalMessage &message)
{
    Settings &s = m_parts.settings;
    if (!s.isVisible(Key::gbStatusPorta))
        return;
    s.setText(Key::lbNumTerminal, message.terminal);
    const QString door = fieldAt(message.fields, 0).left(1);
    if (door == QLatin1String("D"))
        s.setText(Key::lbPorta, QStringLiteral("Duas"));
    else if (door == QLatin1String("P"))
        s.setText(Key::lbPorta, QStringLiteral("Principal"));
    else if (door == QLatin1String("S"))
        s.setText(Key::lbPorta, QStringLiteral("Secundária"));
    const QString state = fieldAt(message.fields, 1).left(1);
    if (state == QLatin1String("A"))
        s.setText(Key::lbStatusPorta, QStringLiteral("Porta Aberta"));
    else if (state == QLatin1String("F"))
        s.setText(Key::lbStatusPorta, QStringLiteral("Porta Fechada"));
}

void Dispatcher::ticketRequest()
{
    Settings &s = m_parts.settings;
    const QString number = s.text(TicketNumber::kField);
    m_replies.replyToSelected(m_replies.prefix() + QStringLiteral(";26;") + C(s.text(Key::edMsg1))
        + QLatin1Char(';') + C(s.text(Key::edMsg2)) + QLatin1Char(';') + number
        + QLatin1Char(';') + dateTimeFields(m_parts.clock.now()) + m_parts.ticket.body() + QLatin1Char(';'));
    const auto value = TicketNumber::read(number);
    if (!value || *value == std::numeric_limits<int>::max()) {
        m_replies.conversionError(number);
        return;
    }
    s.setText(TicketNumber::kField, TicketNumber::sixteenDigits(*value + 1));
}

void Dispatcher::printerStatus(const TerminalMessage &message)
{
    // The fields are joined again, each closed with a semicolon, and compared as a whole. A lone
    // "00" gives "00;" and matches, while "00" followed by "1" gives "00;1;" and does nothing.
    QString rest;
    for (const QString &f : message.fields)
        rest += f + QLatin1Char(';');
    const QString title = QStringLiteral("ZPT2 Configuração");
    // Unlike the other codes, this one tells the operator nothing here and instead runs a command
    // on the terminal.
    if (rest == QLatin1String("00;"))
        m_parts.commands.liberarTerminal();
    else if (rest == QLatin1String("01;"))
        m_parts.op.notify(title, QStringLiteral("Impressora Não Responde!"));
    else if (rest == QLatin1String("02;"))
        m_parts.op.notify(title, QStringLiteral("Impressora Destravada!"));
    else if (rest == QLatin1String("03;"))
        m_parts.op.notify(title, QStringLiteral("Impressora Sem Papel!"));
    else if (rest == QLatin1String("04;"))
        m_parts.op.notify(title, QStringLiteral("Impressora OK!"));
}
