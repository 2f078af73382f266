#pragma once

#include "settings/SettingKey.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Operator;
class Settings;
class Table;

// The numbered time tables (cdsHorarios), seven rows each (days 1 to 7), shown one table at a
// time: the table count and the current table the page believes in, the view (the filter on
// one table), the page's operations and the 336-character packet of one table.
class TimeTables : public QObject {
    Q_OBJECT

public:
    static constexpr int kDays = 7;
    static constexpr int kTimesPerDay = 12;
    static constexpr int kDayLength = 4 * kTimesPerDay;
    static constexpr int kPacketLength = kDays * kDayLength;
    static constexpr SettingKey kLabel = Key::lbNumTabela;

    TimeTables(Table &horarios, Settings &settings, Operator &op, QObject *parent = nullptr);

    Table &table() const { return m_table; }
    int tableCount() const { return m_count; }
    int currentTable() const { return m_current; }
    // The number label's text (lbNumTabela).
    QString label() const;
    // The twelve time fields in their order ("1PerEntIni" ... "3PerSaiFim").
    static QStringList timeFields();

    // After the tables are loaded: filter off, the count from the rows, the view on table 1.
    void startUp();
    void previous();
    void next();
    // "Nova Tabela": seven rows with empty times after the last table.
    void newTable();
    // "Gerar": that many tables with the default times after the counted ones.
    void generate(const QString &quantity);
    // "Copiar para Toda a Semana": the first row of the view into the next six.
    void copyToWeek();
    // "Apagar Tabelas", after its question.
    void deleteAll();

    // Sets the view to one table (filter off, its filter text, filter on).
    void setView(int number);
    // Filter off: every table in view.
    void showAll();
    // The packet of the table in view, without the carriage return.
    QString MontaPacoteHorarios();
    // The packet of one table (the view is set to it), or nothing when it has no rows.
    std::optional<QString> packetOf(int number);
    // Why the tables cannot be sent as they are (a table with fewer than seven rows or an
    // empty time): the text to show, or nothing when they can.
    std::optional<QString> sendProblem();

    // The terminal's tables are about to replace ours: the rows are gone already.
    void receptionStarting();
    // One 336-character unit, stored as the next table. False (and nothing stored) when a
    // time does not convert; *error then says which.
    bool receive(const QByteArray &unit, QString *error);
    // The terminal's rows of this table are about to be stored: a row the operator is
    // entering or editing is posted, or given back in a message (OperatorsRow).
    void settleOperatorsRow();

signals:
    void labelChanged(const QString &text);

private:
    void showNumber(int number);
    void showLabel(const QString &text);
    void addTable(int number);

    Table &m_table;
    Settings &m_settings;
    Operator &m_operator;
    int m_count = 0;
    int m_current = 0;
};
