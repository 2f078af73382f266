// Searching the journal and exporting the page: the criteria find what they say, results come
// newest first and bounded, a search or an export can be cancelled, and the CSV is what a
// spreadsheet in Portuguese opens.
#include "Clock.h"
#include "FixedPeriod.h"
#include "ScriptedOperator.h"
#include "access/AccessList.h"
#include "access/HistoryBrowser.h"
#include "history/HistoryJournal.h"
#include "store/ConsoleTables.h"
#include "store/Table.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Generous: a search of 100,000 rows under AddressSanitizer takes seconds.
constexpr int kWaitMs = 60000;
// The times in the expected CSV lines are counted from here: a row 50 minutes later must read
// 28/12/2026 10:20:00.
const QDateTime kNow(QDate(2026, 12, 28), QTime(9, 30, 0));

// Each pair is the table's field name and the title written for it. Their order is the order of
// the columns in the file, which the export tests compare byte for byte.
const QList<TableCsvExport::Column> kColumns { { "DataHora", "Data Hora" }, { "Cracha", "Crachá" },
    { "Sentido", "Sentido" }, { "Estado", "Estado" }, { "Terminal", "Terminal" },
    { "funcionario", "Funcionário" }, { "TipoTerminal", "TipoTerminal" } };

// The member order matters: the journal is built from the clock and the operator, and the browser
// from the tables, the journal and the operator, so each must come after what it is given.
// Destruction runs the other way, and the browser goes first.
struct Fixture {
    QTemporaryDir dir;
    ScriptedOperator op;
    FixedClock clock { kNow };
    ConsoleTables tables;
    HistoryJournal journal { clock, op };
    HistoryBrowser browser { tables.historico(), journal, op };

    // Only the table in memory is made ready. The journal stays closed until a test calls open(),
    // which the test without a journal and the exports of the live page rely on.
    Fixture()
    {
        tables.historico().createEmpty();
        tables.historico().open();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // The file name is fixed, so calling this again after a close() reopens the same journal with
    // its rows.
    bool open() { return journal.open(path(QStringLiteral("Historico.db"))); }
    // Waits for the search to end; false when it did not within the wait.
    bool searched(const HistoryQuery &query)
    {
        // The search runs on after this call, and qWaitFor keeps the event loop turning until it
        // ends. True means only that the browser is no longer busy, which is also so when a search
        // was refused; what was found is for the caller to check.
        browser.search(query);
        return QTest::qWaitFor([&] { return !browser.isBusy(); }, kWaitMs);
    }
    QStringList resultBadges()
    {
        QStringList badges;
        Table &r = browser.results();
        // Walks the rows in the order the page shows them, so comparing the list checks the
        // sorting as well as the matches.
        for (int row = 0; row < r.visibleRowCount(); ++row)
            badges << r.textAt(row, r.fieldIndex("Cracha"));
        return badges;
    }
};

// A small history: who passed where, and how it went.
void fillHistory(HistoryJournal &journal)
{
    struct Access {
        int minutes;
        const char *badge;
        const char *outcome;
        int terminal;
        const char *name;
    };
    // The rows are chosen to tell near misses apart: badges padded to 16 digits beside a bare
    // "99", names that begin alike in different letter case, and "JOSÉ 100% FIEL" beside "JOSÉ
    // 1000", which a % taken as a wildcard would both match.
    const Access accesses[] = {
        { 0, "0000000000000042", "Liberado", 1, "ANA MARIA" },
        { 10, "0000000000000042", "Liberado", 2, "ANA MARIA" },
        { 20, "0000000000000077", "Bloqueado", 1, "anabela souza" },
        { 30, "99", "Não Cadastrado", 3, "" },
        { 40, "0000000000000005", "Liberado", 1, "JOSÉ 100% FIEL" },
        { 50, "0000000000000006", "Liberado", 1, "JOSÉ 1000" },
    };
    for (const Access &a : accesses) {
        journal.append({ kNow.addSecs(60 * a.minutes), QString::fromLatin1(a.badge), QString::fromUtf8(a.outcome),
            a.terminal, QStringLiteral("E"), QStringLiteral("Catraca"), QString::fromUtf8(a.name) });
    }
    // Closing writes the rows out but also leaves the journal shut, so callers must open it again
    // before they search.
    journal.close();
}

} // namespace

class TestHistorySearch : public QObject {
    Q_OBJECT

private slots:
    void criteriaFindWhatTheySay_data()
    {
        QTest::addColumn<HistoryQuery>("query");
        QTest::addColumn<QStringList>("badges");
        const QStringList all { "0000000000000006", "0000000000000005", "99", "0000000000000077",
            "0000000000000042", "0000000000000042" };
        QTest::newRow("nothing asked: everything, newest first") << HistoryQuery {} << all;
        // 600 to 1800 seconds are minutes 10 to 30. The rows at exactly 10 and 30 belong to the
        // result, and so does the one at 20.
        QTest::newRow("period, both ends included")
            << HistoryQuery { .from = kNow.addSecs(600), .to = kNow.addSecs(1800) } << QStringList { "99", "0000000000000077", "0000000000000042" };
        // The typed "42" has to find the badge stored as 0000000000000042. The next case is the
        // reverse: "99" was stored without zeros, so padding what was typed and comparing only
        // that would miss it.
        QTest::newRow("badge as typed, short")
            << HistoryQuery { .badge = "42" } << QStringList { "0000000000000042", "0000000000000042" };
        QTest::newRow("badge stored short by its terminal") << HistoryQuery { .badge = "99" } << QStringList { "99" };
        // The match is on the start of the name, not on a whole word: "ana" finds both rows of ANA
        // MARIA and the one of anabela souza.
        QTest::newRow("name: start, any letter case")
            << HistoryQuery { .name = "ana" } << QStringList { "0000000000000077", "0000000000000042", "0000000000000042" };
        QTest::newRow("name: % is a character, not a wildcard")
            << HistoryQuery { .name = "JOSÉ 100%" } << QStringList { "0000000000000005" };
        QTest::newRow("name: quote and semicolon are only text")
            << HistoryQuery { .name = "'; DROP TABLE historico; --" } << QStringList {};
        QTest::newRow("terminal") << HistoryQuery { .terminal = 2 } << QStringList { "0000000000000042" };
        QTest::newRow("outcome") << HistoryQuery { .outcome = "Não Cadastrado" } << QStringList { "99" };
        // Both criteria must hold. Terminal 1 alone would add the blocked access at minute 20, and
        // "Liberado" alone the one at minute 10 on terminal 2.
        QTest::newRow("terminal and outcome together")
            << HistoryQuery { .terminal = 1, .outcome = "Liberado" } << QStringList { "0000000000000006", "0000000000000005", "0000000000000042" };
    }

    void criteriaFindWhatTheySay()
    {
        QFETCH(HistoryQuery, query);
        QFETCH(QStringList, badges);
        Fixture f;
        QVERIFY(f.open());
        fillHistory(f.journal);
        QVERIFY(f.open());
        QVERIFY(f.searched(query));
        QCOMPARE(f.resultBadges(), badges);
        QVERIFY(f.browser.showingResults());
        // The wording is checked only when something was expected; a search that finds nothing may
        // say so in other words.
        QVERIFY2(f.browser.statusText().contains(QStringLiteral("encontrado")) || badges.isEmpty(),
            qPrintable(f.browser.statusText()));
        // The journal is still whole afterwards.
        QVERIFY(f.searched({}));
        // A search without criteria must bring back all six rows. This shows that the quoted DROP
        // TABLE was handled as text and that the results of the search before were replaced, not
        // added to.
        QCOMPARE(f.resultBadges().size(), 6);
    }

    // The access list is left empty here, so the name can only come from the journal's own row,
    // where it was stored when the person passed.
    void resultsKeepTheNameOfTheMoment()
    {
        Fixture f;
        QVERIFY(f.open());
        fillHistory(f.journal);
        QVERIFY(f.open());
        QVERIFY(f.searched({ .badge = "77" }));
        Table &r = f.browser.results();
        QCOMPARE(r.textAt(0, r.fieldIndex("funcionario")), QStringLiteral("anabela souza"));
        QCOMPARE(r.valueAt(0, r.fieldIndex("DataHora")).toDateTime(), kNow.addSecs(1200));
        QCOMPARE(r.textAt(0, r.fieldIndex("Terminal")), QStringLiteral("1"));
        f.browser.showRecent();
        QVERIFY(!f.browser.showingResults());
        // The addresses are compared: after showRecent() the page must be the live table itself,
        // not a copy that would miss later accesses.
        QCOMPARE(&f.browser.shown(), &f.tables.historico());
    }

    void resultsAreBounded()
    {
        Fixture f;
        QVERIFY(f.open());
        // Ten rows more than the bound, with badges that count up from 0. The newest is therefore
        // kMaxRows + 9, and it must come first, so the rows left out are the ten oldest.
        for (int i = 0; i < HistorySearch::kMaxRows + 10; ++i)
            f.journal.append({ kNow.addMSecs(i), QString::number(i), QStringLiteral("Liberado"), 1, {}, {}, {} });
        f.journal.close();
        QVERIFY(f.open());
        QVERIFY(f.searched({}));
        Table &r = f.browser.results();
        QCOMPARE(r.storedRowCount(), HistorySearch::kMaxRows);
        QCOMPARE(r.textAt(0, r.fieldIndex("Cracha")), QString::number(HistorySearch::kMaxRows + 9));
        // The text spells out 100.000, so it has to change together with kMaxRows.
        QCOMPARE(f.browser.statusText(),
            QStringLiteral("Mais de 100.000 registros: mostrando os 100.000 mais recentes. Refine a pesquisa."));
    }

    void searchCanBeCancelled()
    {
        Fixture f;
        QVERIFY(f.open());
        // Fewer rows than kMaxRows, so the bound does not cut this search short.
        for (int i = 0; i < 60000; ++i)
            f.journal.append({ kNow.addMSecs(i), QString::number(i), QStringLiteral("Liberado"), 1, {}, {}, {} });
        f.journal.close();
        QVERIFY(f.open());
        f.browser.search({});
        // The event loop does not run between search() and cancel(), so the search is still busy
        // here however fast the machine is. cancel() must take effect before it returns, as the
        // next check does not wait either.
        QVERIFY(f.browser.isBusy());
        f.browser.cancel();
        QVERIFY(!f.browser.isBusy());
        // Taken after the cancel. It need not be zero; it only must not change while the event
        // loop runs on below.
        const int shown = f.browser.results().storedRowCount();
        QVERIFY(f.browser.statusText().startsWith(QStringLiteral("Pesquisa cancelada")));
        // What the cancelled search still had in flight goes nowhere.
        expectQuietFor(300);
        QCOMPARE(f.browser.results().storedRowCount(), shown);
    }

    // The journal was never opened. The search must say so once and leave the live page showing,
    // not switch to an empty result.
    void noJournalNoSearch()
    {
        Fixture f;
        f.browser.search({});
        QVERIFY(!f.browser.showingResults());
        QCOMPARE(f.op.shown.size(), 1);
        QVERIFY(f.op.shown.at(0).text.contains(QStringLiteral("a pesquisa não está disponível")));
    }

    void exportWritesWhatIsShown()
    {
        Fixture f;
        QVERIFY(f.open());
        fillHistory(f.journal);
        QVERIFY(f.open());
        QVERIFY(f.searched({ .name = "JOSÉ" }));
        const QString csv = f.path(QStringLiteral("pesquisa.csv"));
        // The answer is queued first because the export asks for the file name as soon as it
        // starts.
        f.op.files.enqueue(csv);
        f.browser.exportShown(kColumns, f.dir.path());
        QTRY_VERIFY_WITH_TIMEOUT(!f.browser.isBusy(), kWaitMs);
        // For search results the name proposed is Pesquisa.csv in the folder passed in. The
        // operator chose another, and the rows must go to the chosen one.
        QCOMPARE(f.op.saveChoosers.at(0).proposed, f.path(QStringLiteral("Pesquisa.csv")));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file starts with the UTF-8 byte order mark, separates fields with semicolons and
        // ends each line with CR LF. The mark is a literal of its own because a hex escape takes
        // in every hex digit that follows, and the D of "Data" is one.
        QCOMPARE(file.readAll(),
            QByteArray("\xEF\xBB\xBF" "Data Hora;Crachá;Sentido;Estado;Terminal;Funcionário;TipoTerminal\r\n"
                       "28/12/2026 10:20:00;0000000000000006;E;Liberado;1;JOSÉ 1000;Catraca\r\n"
                       "28/12/2026 10:10:00;0000000000000005;E;Liberado;1;JOSÉ 100% FIEL;Catraca\r\n"));
        QCOMPARE(f.op.shown.last().text, QStringLiteral("2 registros exportados para %1.").arg(csv));
    }

    // Rows that arrive while the page is being written are not part of it, and none is
    // written twice.
    void exportOfTheLivePageWhileTerminalsPass()
    {
        // The journal stays closed: GravaHistorico fills the table in memory, and that live page
        // is what gets exported.
        Fixture f;
        AccessList list(f.tables.lista(), f.tables.historico(), f.op);
        f.tables.lista().createEmpty();
        f.tables.lista().open();
        for (int i = 0; i < 12000; ++i)
            list.GravaHistorico(QString::number(i), QStringLiteral("Liberado"), kNow.addSecs(i), 1, {}, {});
        const QString csv = f.path(QStringLiteral("historico.csv"));
        f.op.files.enqueue(csv);
        QSignalSpy progress(&f.browser, &HistoryBrowser::progress);
        f.browser.exportShown(kColumns, f.dir.path());
        int extra = 0;
        // Each turn adds a row and then lets the export go on from the event loop, so new rows
        // really do arrive between its steps. The limit of 1000 turns ends the loop if the export
        // never does, and the check after it then fails.
        while (f.browser.isBusy() && extra < 1000) {
            list.GravaHistorico(QStringLiteral("novo"), QStringLiteral("Liberado"), kNow.addSecs(20000 + extra), 1, {}, {});
            ++extra;
            QCoreApplication::processEvents();
        }
        QVERIFY(!f.browser.isBusy());
        QVERIFY(extra > 0);
        // Several progress signals show that the export works in slices; done in one go, it would
        // leave no room for rows to arrive in between.
        QVERIFY(progress.size() >= 3);
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 1 + 12000 + 1); // titles, rows, and after the last CR LF nothing
        QVERIFY(lines.at(1).startsWith("28/12/2026 12:49:59;11999;"));
        QVERIFY(lines.at(12000).startsWith("28/12/2026 09:30:00;0;"));
    }

    void cancelledExportLeavesTheEarlierFile()
    {
        Fixture f;
        AccessList list(f.tables.lista(), f.tables.historico(), f.op);
        for (int i = 0; i < 30000; ++i)
            list.GravaHistorico(QString::number(i), QStringLiteral("Liberado"), kNow.addSecs(i), 1, {}, {});
        const QString csv = f.path(QStringLiteral("historico.csv"));
        {
            // The block closes the earlier file, so its five bytes are on disk before the export
            // begins.
            QFile earlier(csv);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("antes");
        }
        f.op.files.enqueue(csv);
        f.browser.exportShown(kColumns, f.dir.path());
        // The 30000 rows must not all be written within the call itself, or there would be nothing
        // left to cancel.
        QVERIFY(f.browser.isBusy());
        f.browser.cancel();
        QVERIFY(!f.browser.isBusy());
        QCOMPARE(f.op.shown.last().text, QStringLiteral("Exportação cancelada; o arquivo %1 não foi gravado.").arg(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The old content must survive, so the chosen file may not be emptied or overwritten
        // before an export is complete.
        QCOMPARE(file.readAll(), QByteArray("antes"));
    }

    void exportToAFolderThatRefuses()
    {
        Fixture f;
        // The folder in this path does not exist, so the file cannot be created. The export must
        // fail within the call: not busy afterwards, and a single message that names the full
        // path.
        f.op.files.enqueue(f.path(QStringLiteral("não existe/historico.csv")));
        f.browser.exportShown(kColumns, f.dir.path());
        QVERIFY(!f.browser.isBusy());
        QCOMPARE(f.op.shown.size(), 1);
        QVERIFY(f.op.shown.at(0).text.startsWith(QStringLiteral("Não foi possível criar o arquivo %1").arg(f.path(QStringLiteral("não existe/historico.csv")))));
    }
};

QTEST_GUILESS_MAIN(TestHistorySearch)
#include "tst_historysearch.moc"
