#pragma once

#include "tables/BellSchedules.h"
#include "tables/OfflineList.h"
#include "tables/ReceptionReport.h"
#include "tables/RowSender.h"
#include "tables/SatList.h"
#include "tables/SendReport.h"
#include "tables/TimeTables.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class ConsoleTables;
class Operator;
class Settings;
class Table;
class TerminalLink;
class TrafficLog;

// The offline tables and their transfers between the console and a second-generation
// terminal: the buttons' announcing and request commands, the terminal's readiness that
// starts the one send loop, and the records it sends back, each stored and acknowledged.
class TableTransfers : public QObject {
    Q_OBJECT

public:
    // The codes that announce and that request each table.
    enum Code {
        SendList = 40,
        ReceiveList = 41,
        SendTimeTables = 42,
        ReceiveTimeTables = 43,
        SendBells = 48,
        ReceiveBells = 49,
        SendSatList = 60,
        ReceiveSatList = 61,
    };
    static constexpr int kCountDigits = 5;

    TableTransfers(ConsoleTables &tables, Settings &settings, TerminalLink &link, TrafficLog &log,
        Operator &op, QObject *parent = nullptr);

    OfflineList &offlineList() { return m_offlineList; }
    TimeTables &timeTables() { return m_timeTables; }
    BellSchedules &bellSchedules() { return m_bells; }
    SatList &satList() { return m_sat; }
    RowSender &sender() { return m_sender; }

    // The pages' "Enviar" and "Receber" buttons. A send button does nothing while a send loop
    // runs (its page disables it meanwhile).
    void btnEnviarListaClick();
    void btnReceberListaClick();
    void btnEnviarHorClick();
    void btnReceberHorClick();
    void btnEnvSinaleirosClick();
    void btnRecSinaleirosClick();
    void btnEnviarListaSATClick();
    void btnReceberListaSATClick();

    // The terminal is ready for the rows of a table (codes 40, 42, 48, 60), asked for or not.
    void readyForRows(int code, int channel);
    // Codes 41, 43, 49, 61: that table's rows follow. A row the operator is entering or
    // editing in it is settled first (OperatorsRow).
    void tableFollows(int code);
    // Code 43: the terminal's time tables follow and the rows have been emptied.
    void timeTablesFollow();

    void RecebeLista(int channel, const QByteArray &unit);
    void RecebeHorarios(int channel, const QByteArray &unit);
    void RecebeSinaleiros(int channel, const QByteArray &unit);
    void RecebeListaSAT(int channel, const QByteArray &unit);

    // The announcing command of a table with this many records, without its carriage return.
    static QString announcement(const QString &terminal, int code, int count);
    // The table a send code (40, 42, 48, 60) carries, in the operator's words.
    static QString tableName(int code);

private:
    void announce(int code, int count);
    void request(int code);
    bool refuse(const std::optional<QString> &problem);
    // True when the list has no badge twice, or the operator wants it sent all the same.
    bool goesWithRepeatedBadges(const Table &table, const QString &field, const QString &listName);
    // The received row is in its table: the terminal may send the next one.
    void stored(int channel);

    Settings &m_settings;
    TerminalLink &m_link;
    TrafficLog &m_log;
    Operator &m_operator;
    OfflineList m_offlineList;
    TimeTables m_timeTables;
    BellSchedules m_bells;
    SatList m_sat;
    RowSender m_sender;
    ReceptionReport m_report;
    SendReport m_sendReport;
};
