#pragma once

#include "history/HistoryQuery.h"
#include "history/HistorySearch.h"
#include "store/TableCsvExport.h"

#include <QObject>
#include <QString>

class HistoryJournal;
class Operator;
class Table;

// What the history page does besides showing the newest rows: searches of the journal, whose
// results take the page's place until the operator goes back to the newest rows, and the
// export of whatever the page shows as CSV. A search or an export runs without holding the
// window, says how far it got and can be cancelled; statusText() is the line that tells.
class HistoryBrowser : public QObject {
    Q_OBJECT

public:
    HistoryBrowser(Table &recent, HistoryJournal &journal, Operator &op, QObject *parent = nullptr);
    ~HistoryBrowser() override;

    // The rows of the last search, newest first; the holder's name is the one of the moment.
    Table &results() { return *m_results; }
    bool showingResults() const { return m_showingResults; }
    Table &shown() { return m_showingResults ? *m_results : m_recent; }

    void search(const HistoryQuery &query);
    void showRecent();
    // Asks where, then writes what the page shows with these columns.
    void exportShown(const QList<TableCsvExport::Column> &columns, const QString &folder);
    // Gives up the search or the export that runs.
    void cancel();
    bool isBusy() const { return m_search.isRunning() || m_export.isRunning(); }
    QString statusText() const { return m_status; }

signals:
    void shownChanged();
    // done of total rows; total 0 while a search does not know yet how many it will find.
    void progress(int done, int total);
    void statusChanged();

private:
    void searchFound(const QList<HistoryRow> &rows);
    void searchEnded(const HistorySearch::Outcome &outcome);
    void exportEnded(const TableCsvExport::Outcome &outcome);
    void setStatus(const QString &text);

    Table &m_recent;
    HistoryJournal &m_journal;
    Operator &m_operator;
    Table *m_results = nullptr;
    HistorySearch m_search;
    TableCsvExport m_export;
    bool m_showingResults = false;
    QString m_status;
    struct ResultFields {
        int dataHora, cracha, estado, terminal, funcionario, sentido, tipoTerminal;
    } m_fields {};
};
