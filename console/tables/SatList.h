#pragma once

#include "store/TableCsv.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class Operator;
class Table;

// The SAT list (cdsListaSAT): badge numbers kept sorted as text, each padded to 16 digits
// before it is stored, and sent or received as 16 characters.
class SatList : public QObject {
    Q_OBJECT

public:
    static constexpr int kRecordLength = 16;

    SatList(Table &listaSAT, Operator &op, QObject *parent = nullptr);

    Table &table() const { return m_table; }

    // "Salvar": the typed badge added when there is one. The input is to be emptied after.
    void salvar(const QString &badge);
    // "Gerar": badges 1 to the quantity added.
    void generate(const QString &quantity);
    // "Excluir" and "Limpar", each after its question.
    void excluir();
    void limpar();

    // The list's grid column, with its title: a CSV file carries the same.
    static QList<TableCsv::Column> columns();
    // "Exportar CSV" and "Importar CSV" (see ListCsv), after the operator's pending row is
    // settled as for the terminal's rows. A badge is up to 16 digits, stored filled to 16; one
    // the list or the file already has is refused.
    void exportCsv();
    void importCsv();

    QString record(int visibleRow) const;
    // A badge from the terminal, stored as it comes (the operator's pending row settled first).
    void receive(const QByteArray &unit);
    // The terminal's rows of this table are about to be stored: a row the operator is
    // entering or editing is posted, or given back in a message (OperatorsRow).
    void settleOperatorsRow();

private:
    void add(const QString &badge);

    Table &m_table;
    Operator &m_operator;
};
