#pragma once

#include "store/TableCsv.h"

#include <QDateTime>
#include <QString>

class HistoryJournal;
class Operator;
class Table;
struct HistoryRow;

// The online access list (at most ten badges) and the access history, with the rules the
// operator's edits follow and the one routine that appends a history row.
class AccessList {
public:
    static constexpr int kMaxRows = 10;
    // The history page keeps the newest rows; the older ones are in the journal only, for a
    // search. Fifty thousand rows (days of a busy site) cost the console some 5 MB.
    static constexpr int kHistoryPageRows = 50000;

    AccessList(Table &lista, Table &historico, Operator &op);

    Table &lista() { return m_lista; }
    Table &historico() { return m_historico; }

    // Makes current the first row, in badge order, whose badge is exactly the given text: all
    // of it, never cut to the field's 16 characters; an empty badge finds nothing.
    bool locate(const QString &badge);
    // The name listed for a badge, or empty; the list's current row does not move.
    QString nameOf(const QString &badge) const;
    // Who needs a row left in insert or edit state posted. The operator may wait for the
    // message of a refusal; a terminal's request may not.
    enum class PostFor { Operator, Terminal };
    // Posts a row left in insert or edit state, with what the grid's open cell editor holds;
    // false when the rules refuse it (they have told the operator why).
    bool postPending(PostFor who = PostFor::Operator);

    // Every history row written from now on goes to the journal as well (none: the page only).
    void setJournal(HistoryJournal *journal) { m_journal = journal; }
    // Rows read back from the journal, oldest first, shown as the page's oldest.
    void showJournalRows(const QList<HistoryRow> &rows);

    void GravaHistorico(const QString &badge, const QString &outcome, const QDateTime &at,
        int terminal, const QString &direction, const QString &terminalKind);
    // "Limpar Histórico": every row goes, after the operator confirms.
    void limparHistorico();

    // The list's grid columns, with their titles: a CSV file carries the same.
    static QList<TableCsv::Column> columns();
    // "Exportar CSV" and "Importar CSV" (see ListCsv). A row left in insert or edit state is
    // posted first; when the rules refuse it nothing else happens. An imported row follows the
    // rules a posted one does, and the list still holds at most kMaxRows rows; a badge the list
    // or the file already has is refused.
    void exportCsv();
    void importCsv();

private:
    void installListRules();
    void installHistoryRules();
    void refuse(const QString &text);
    void addHistoryRow(const HistoryRow &row);
    void boundHistoryPage();
    std::optional<QString> csvRowProblem(QStringList &values) const;

    Table &m_lista;
    Table &m_historico;
    struct HistoryFields {
        int dataHora = -1;
        int cracha = -1;
        int estado = -1;
        int terminal = -1;
        int sentido = -1;
        int tipoTerminal = -1;
    } m_historyFields;
    Operator &m_operator;
    HistoryJournal *m_journal = nullptr;
    bool m_refusalWaits = true;
};
