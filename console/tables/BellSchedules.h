#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Operator;
class Table;

// The bell schedule (cdsSinaleiros): moments at which the terminal sounds its signal, the day
// codes shown and typed by name, and the 8-character record that travels both ways.
class BellSchedules : public QObject {
    Q_OBJECT

public:
    static constexpr int kRecordLength = 8;
    static constexpr int kLastDay = 10;

    BellSchedules(Table &sinaleiros, Operator &op, QObject *parent = nullptr);

    Table &table() const { return m_table; }

    // The eleven day names in code order ("Domingo" ... "Todos os Dias").
    static const QStringList &dayNames();
    // The code of a name, compared exactly; -1 when none matches.
    static int fLocateInArray(const QString &name);

    // "Gerar": that many rows at "00:00", 5 seconds, "Todos os Dias".
    void generate(const QString &quantity);
    // "Limpar", after its question.
    void limpar();

    // The wire record of a visible row, without the carriage return.
    QString record(int visibleRow) const;
    // Why the schedule cannot be sent as it is (a row without its time, a day code outside
    // 0 to 10): the text to show, or nothing when it can.
    std::optional<QString> sendProblem() const;
    // One 8-character unit added as a row. False (and nothing stored) when its time or a
    // number does not convert; *error then says which.
    bool receive(const QByteArray &unit, QString *error);
    // The terminal's rows of this table are about to be stored: a row the operator is
    // entering or editing is posted, or given back in a message (OperatorsRow).
    void settleOperatorsRow();

private:
    Table &m_table;
    Operator &m_operator;
};
