// Every table grid of the main window, offscreen, as the operator uses it: a click on a column
// title sorts the grid (then descending, then the table's own order again) with the title's
// arrow, the text box above the grid keeps the rows holding what is typed, both leave the
// table itself as it was, and the CSV buttons and filter boxes have room on their pages.
#include "Clock.h"
#include "MemorySerialPort.h"
#include "ScriptedOperator.h"
#include "WidgetRoom.h"
#include "access/AccessList.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"
#include "store/Table.h"
#include "tables/TableTransfers.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

// Runs the real console and main window against a temporary folder, a scripted operator, a fixed
// clock and in-memory serial ports, all set up again before each test. init() ends by calling
// fill(), whose few rows are the source of the orders, texts and counts the tests expect, so a
// change there has to be carried into them. A test brings its page forward with showPage(), works
// the grid with mouse and keys, and reads the result through the view's own model. Several then
// look at the Table behind it, to tell what changed in the grid from what changed in the data.
class TestGridSearch : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last: the folder outlives the console that was given its
    // path.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;

    // The lookup needs both the object name and the type T to match. A miss ends the whole run
    // through qFatal, so callers use the pointer without testing it.
    template<typename T> T *control(const QString &name)
    {
        auto *found = m_window->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    // The page by the settings element of an offline table's page, or by one of its grids.
    QWidget *showPage(const QString &name)
    {
        QWidget *page = control<QWidget>(name);
        QTabWidget *pages = m_window->pages();
        // indexOf() gives -1 for anything that is not itself a page, so the loop climbs from a
        // grid or settings element to the page that holds it. It ends with null if the climb
        // passes the top widget.
        while (page && pages->indexOf(page) < 0)
            page = page->parentWidget();
        if (!page)
            qFatal("%s is on no page", qPrintable(name));
        pages->setTabVisible(pages->indexOf(page), true);
        pages->setCurrentWidget(page);
        // Delivers pending layout and show events now, so that click positions worked out next
        // come from the page's settled geometry.
        QCoreApplication::sendPostedEvents();
        return page;
    }
    QAbstractItemView *grid(const QString &name) { return control<QAbstractItemView>(name); }
    // A QTableView has a vertical header too, and findChild() could return that one, so the
    // horizontal header is asked for by name. Other views are searched for the header they
    // contain.
    static QHeaderView *header(QAbstractItemView *view)
    {
        if (auto *table = qobject_cast<QTableView *>(view))
            return table->horizontalHeader();
        return view->findChild<QHeaderView *>();
    }
    // Reads the view's model, not the Table, so the texts come in the order and number the grid
    // shows after sorting and filtering. Numbers arrive as text: 5 becomes "5".
    static QStringList shown(QAbstractItemView *view, int column)
    {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts.append(view->model()->index(row, column).data().toString());
        return texts;
    }
    static void clickTitle(QAbstractItemView *view, int column)
    {
        QHeaderView *titles = header(view);
        // The position is relative to the viewport and takes scrolling into account: a section
        // starting at 40 and 100 wide is clicked at x = 90. The middle keeps clear of the section
        // edges, where a press would resize the column.
        const QPoint middle(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
            titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, middle);
    }
    // The values go into the record opened by insert() and the row is complete only after post().
    // A failed QVERIFY marks the test as failed but returns from this helper alone.
    void addListRow(const QString &badge, const QString &name, const QString &state)
    {
        Table &t = m_console->tables().lista();
        QVERIFY(t.insert());
        t.setValue("Cracha", badge);
        t.setValue("Nome", name);
        t.setValue("Estado", state);
        QVERIFY(t.post());
    }
    // A few rows in every table the grids show.
    void fill()
    {
        // Added as 30, 10, 20, yet the table is ordered by Cracha, so its own order reads carla,
        // Álvaro, Bruno. That differs from the order by name, which lets a test tell the two
        // apart.
        addListRow(u"30"_s, u"Bruno"_s, u"Liberado"_s);
        addListRow(u"10"_s, u"carla"_s, u"Bloqueado"_s);
        addListRow(u"20"_s, u"Álvaro"_s, u"Liberado"_s);
        TableTransfers &tables = m_console->tableTransfers();
        // Asking for 3 gives badges 1 to 3, shown with 16 digits. Asking for 2 time tables gives
        // numbers 1 and 2, each with seven days, such as 2.1 to 2.7.
        tables.satList().generate(u"3"_s);
        tables.offlineList().generate(u"3"_s);
        tables.timeTables().generate(u"2"_s);
        Table &bells = m_console->tables().sinaleiros();
        // The durations are out of order on purpose of the sort tests, and the same number serves
        // as the minute: the bell of 5 seconds rings at 08:05, which the filter test types.
        for (const int seconds : { 20, 5, 10 }) {
            QVERIFY(bells.append());
            bells.setValue("Duracao", seconds);
            bells.setValue("DiaSemana", 1);
            bells.setValue("Hora", QTime(8, seconds));
            QVERIFY(bells.post());
        }
        AccessList &access = m_console->accessList();
        const QDateTime at(QDate(2024, 12, 14), QTime(8, 0));
        // Badge 30 belongs to Bruno in the access list, so this row can be found by a looked-up
        // name; 99 belongs to nobody there. The times are a minute apart, so "08:01" picks out the
        // second row alone.
        access.GravaHistorico(u"0000000000000030"_s, u"Liberado"_s, at, 1, u"E"_s, u"Catraca"_s);
        access.GravaHistorico(u"0000000000000010"_s, u"Bloqueado"_s, at.addSecs(60), 2, u"S"_s, u"Catraca"_s);
        access.GravaHistorico(u"0000000000000099"_s, u"Não Cadastrado"_s, at.addSecs(120), 3, u"E"_s, u"Catraca"_s);
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Drops any file names and answers an earlier test left in the queues.
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock,
            [] { return std::make_unique<MemorySerialPort>(); });
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        fill();
    }

    void cleanup()
    {
        // The window was built on a reference to the console, so it has to go first.
        m_window.reset();
        m_console.reset();
    }

    void titleClicksSort_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        QTest::addColumn<QStringList>("own");

        // Expects an order that ignores case and places accented letters beside their base letter.
        // Comparing character codes would give Bruno, carla, Álvaro instead.
        QTest::newRow("access list by name")
            << u"DBGrid1"_s << u"DBGrid1"_s << 1 << QStringList { u"Álvaro"_s, u"Bruno"_s, u"carla"_s }
            << QStringList { u"carla"_s, u"Álvaro"_s, u"Bruno"_s };
        QTest::newRow("history by badge")
            << u"DBGrid2"_s << u"DBGrid2"_s << 1
            << QStringList { u"0000000000000010"_s, u"0000000000000030"_s, u"0000000000000099"_s }
            << QStringList { u"0000000000000099"_s, u"0000000000000010"_s, u"0000000000000030"_s };
        // The table's own order equals the descending one here, so after the third click only the
        // missing arrow shows that the sort was dropped.
        QTest::newRow("offline list by badge")
            << u"tsListaOffline"_s << u"dbgListaCad"_s << 0
            << QStringList { u"0000000000000001"_s, u"0000000000000002"_s, u"0000000000000003"_s }
            << QStringList { u"0000000000000003"_s, u"0000000000000002"_s, u"0000000000000001"_s };
        // Numbers sort as numbers, not as their texts ("10" < "20" < "5").
        QTest::newRow("bells by duration")
            << u"tsSinaleiros"_s << u"DBGrid4"_s << 2 << QStringList { u"5"_s, u"10"_s, u"20"_s }
            << QStringList { u"20"_s, u"5"_s, u"10"_s };
        // Here the own order equals the ascending one, so the first click is told by the arrow and
        // not by the rows.
        QTest::newRow("SAT list by badge")
            << u"tsSAT"_s << u"dbgListaSAT"_s << 0
            << QStringList { u"0000000000000001"_s, u"0000000000000002"_s, u"0000000000000003"_s }
            << QStringList { u"0000000000000001"_s, u"0000000000000002"_s, u"0000000000000003"_s };
    }
    void titleClicksSort()
    {
        QFETCH(QString, page);
        QFETCH(QString, gridName);
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        QFETCH(QStringList, own);
        showPage(page);
        QAbstractItemView *view = grid(gridName);
        QCOMPARE(shown(view, column), own);
        // Section -1 means that no column is sorted and the rows stand in the table's order.
        QCOMPARE(header(view)->sortIndicatorSection(), -1);

        clickTitle(view, column);
        QCOMPARE(shown(view, column), ascending);
        QCOMPARE(header(view)->sortIndicatorSection(), column);
        QCOMPARE(header(view)->sortIndicatorOrder(), Qt::AscendingOrder);
        QVERIFY(header(view)->isSortIndicatorShown());

        clickTitle(view, column);
        // Reversing gives the right expectation only while the column's values all differ; equal
        // rows may keep their relative order in both directions.
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(shown(view, column), descending);
        QCOMPARE(header(view)->sortIndicatorOrder(), Qt::DescendingOrder);

        clickTitle(view, column);
        QCOMPARE(shown(view, column), own);
        QCOMPARE(header(view)->sortIndicatorSection(), -1);
    }

    // The grid's order is the grid's: what is sent, saved and looked up keeps the table's.
    void sortingLeavesTheTableInItsOrder()
    {
        showPage(u"tsHorarios"_s);
        QAbstractItemView *view = grid(u"DBGridEh1"_s);
        Table &times = m_console->tables().horarios();
        QCOMPARE(shown(view, 0).first(), u"2.1"_s);
        clickTitle(view, 0);
        clickTitle(view, 0);
        QCOMPARE(shown(view, 0).first(), u"2.7"_s);
        // Two clicks turned the grid to descending, 2.7 on top, while row 0 of the table is still
        // 2.1.
        QCOMPARE(times.textAt(0, times.fieldIndex("NumTabela")), u"2.1"_s);
        QCOMPARE(times.orderField(), u"NumTabela"_s);
        // A click on the badge of the ordered access list does not reorder the list either.
        showPage(u"DBGrid1"_s);
        clickTitle(grid(u"DBGrid1"_s), 1);
        QCOMPARE(m_console->tables().lista().orderField(), u"Cracha"_s);
        QVERIFY(m_console->accessList().locate(u"0000000000000010"_s));
    }

    // "column" is the one read to identify the rows left, not the one searched: "BLOQ" is found in
    // the state, and the name in column 1 tells which row it was.
    void typedTextFilters_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("access list, any column, any case")
            << u"DBGrid1"_s << u"DBGrid1"_s << u"BLOQ"_s << 1 << QStringList { u"carla"_s };
        // Matches because badges are shown padded to 16 digits: 10 ends in "010", while 20 and 30
        // end in "020" and "030".
        QTest::newRow("access list, badge digits")
            << u"DBGrid1"_s << u"DBGrid1"_s << u"010"_s << 1 << QStringList { u"carla"_s };
        // The history's name is looked up when shown, and filtered as shown.
        QTest::newRow("history, looked-up name")
            << u"DBGrid2"_s << u"DBGrid2"_s << u"brun"_s << 1 << QStringList { u"0000000000000030"_s };
        QTest::newRow("history, date as shown")
            << u"DBGrid2"_s << u"DBGrid2"_s << u"14/12/2024 08:01"_s << 1 << QStringList { u"0000000000000010"_s };
        QTest::newRow("offline list, name")
            << u"tsListaOffline"_s << u"dbgListaCad"_s << u"nome 00000000002"_s << 0 << QStringList { u"0000000000000002"_s };
        QTest::newRow("bells, time") << u"tsSinaleiros"_s << u"DBGrid4"_s << u"08:05"_s << 2 << QStringList { u"5"_s };
        QTest::newRow("SAT, nothing") << u"tsSAT"_s << u"dbgListaSAT"_s << u"9"_s << 0 << QStringList {};
    }
    void typedTextFilters()
    {
        QFETCH(QString, page);
        QFETCH(QString, gridName);
        QFETCH(QString, typed);
        QFETCH(int, column);
        QFETCH(QStringList, rows);
        showPage(page);
        QAbstractItemView *view = grid(gridName);
        const int all = view->model()->rowCount();
        // The box is found by the grid's name plus "Filtro", so renaming a grid means renaming its
        // box.
        auto *box = control<QLineEdit>(gridName + u"Filtro"_s);
        QVERIFY(box->isVisible());
        QTest::keyClicks(box, typed);
        // Polls until the rows match, so the filter may take effect a little after the last key.
        QTRY_COMPARE(shown(view, column), rows);
        box->clear();
        QTRY_COMPARE(view->model()->rowCount(), all);
    }

    // The time tables page shows one table through a filter of its own: the typed text keeps
    // some of that table's days and never brings back another table's.
    void typedTextAddsToTheProgramsFilter()
    {
        showPage(u"tsHorarios"_s);
        QAbstractItemView *view = grid(u"DBGridEh1"_s);
        Table &times = m_console->tables().horarios();
        QCOMPARE(view->model()->rowCount(), 7);
        auto *box = control<QLineEdit>(u"DBGridEh1Filtro"_s);
        QTest::keyClicks(box, u"2.3"_s);
        QTRY_COMPARE(shown(view, 0), QStringList { u"2.3"_s });
        // Day 1.3 exists, but in table 1, and the program's filter lets through only table 2, so
        // the two conditions together leave no row.
        box->setText(u"1.3"_s);
        QTRY_COMPARE(view->model()->rowCount(), 0);
        QCOMPARE(times.filterText(), u"NumTabela like '2.%'"_s);
        QCOMPARE(times.recordCount(), 7);
        control<QToolButton>(u"BitBtn5"_s)->click(); // the previous table
        // The typed "1.3" stays in force when the page changes tables, and now finds its day.
        QTRY_COMPARE(shown(view, 0), QStringList { u"1.3"_s });
        box->clear();
        QTRY_COMPARE(view->model()->rowCount(), 7);
        QCOMPARE(shown(view, 0).first(), u"1.1"_s);
    }

    // The record shown current is one the grid shows; the navigator steps through the grid
    // as it is sorted, and a new record stays in sight while it is typed.
    void navigatorFollowsTheGrid()
    {
        showPage(u"tsSinaleiros"_s);
        QAbstractItemView *view = grid(u"DBGrid4"_s);
        Table &bells = m_console->tables().sinaleiros();
        clickTitle(view, 2); // 5, 10, 20
        // The variable holds the navPróximo button, which moves one grid row down at each click.
        auto *first = control<QWidget>(u"DBNavigator5"_s)->findChild<QToolButton *>(u"navPróximo"_s);
        bells.moveTo(1); // the row of 5 seconds
        QCOMPARE(view->currentIndex().row(), 0);
        // In the table the rows stand 20, 5, 10, so going from 5 to 10 and then to 20 means table
        // rows 1, 2 and 0. Stepping in table order would have ended at 10.
        first->click();
        QCOMPARE(bells.integer("Duracao"), 10);
        QCOMPARE(view->currentIndex().row(), 1);
        first->click();
        QCOMPARE(bells.integer("Duracao"), 20);
        QVERIFY(!first->isEnabled());

        showPage(u"DBGrid1"_s);
        QAbstractItemView *list = grid(u"DBGrid1"_s);
        Table &lista = m_console->tables().lista();
        auto *box = control<QLineEdit>(u"DBGrid1Filtro"_s);
        QTest::keyClicks(box, u"bruno"_s);
        QTRY_COMPARE(list->model()->rowCount(), 1);
        // The current record became the one the grid shows.
        QCOMPARE(lista.text("Nome"), u"Bruno"_s);
        control<QWidget>(u"DBNavigator1"_s)->findChild<QToolButton *>(u"navInserir"_s)->click();
        QCOMPARE(lista.state(), Table::State::Insert);
        // The new, still empty record does not contain "bruno" but is shown beside the row that
        // does; cancelling it leaves one row again.
        QCOMPARE(list->model()->rowCount(), 2);
        lista.cancel();
        QTRY_COMPARE(list->model()->rowCount(), 1);
    }

    // History rows keep arriving while the operator filters it: each new row is judged as it
    // comes, and rows that lack the text stay out.
    void historyFilterTakesNewRows()
    {
        showPage(u"DBGrid2"_s);
        QAbstractItemView *view = grid(u"DBGrid2"_s);
        auto *box = control<QLineEdit>(u"DBGrid2Filtro"_s);
        QTest::keyClicks(box, u"bloq"_s);
        QTRY_COMPARE(view->model()->rowCount(), 1);
        AccessList &access = m_console->accessList();
        const QDateTime at(QDate(2024, 12, 14), QTime(9, 0));
        for (int i = 0; i < 1000; ++i)
            access.GravaHistorico(u"%1"_s.arg(i, 16, 10, QLatin1Char('0')), i % 10 ? u"Liberado"_s : u"Bloqueado"_s,
                at.addSecs(i), 1, u"E"_s, u"Catraca"_s);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(view->model()->rowCount(), 101);
        // Newest first, as the history keeps them.
        QCOMPARE(view->model()->index(0, 1).data().toString(), u"0000000000000990"_s);
        QCOMPARE(m_console->tables().historico().recordCount(), 1003);
    }

    void csvButtonsImportAndExport_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<QString>("importButton");
        QTest::addColumn<QString>("exportButton");
        QTest::addColumn<QByteArray>("file");

        QTest::newRow("access list") << u"DBGrid1"_s << u"DBGrid1"_s << u"btImportarCsvLista"_s
                                     << u"btExportarCsvLista"_s
                                     << QByteArray("Cracha;Nome;Estado;Linha1;Linha2;Cracha e Digital;Retem\r\n"
                                                   "77;Lia;Liberado;Acesso;Liberado;NAO;NAO\r\n");
        // The literal is split after \xB3 because a hex escape takes in every hex digit that
        // follows, and the "d" of "digo" is one.
        QTest::newRow("offline list") << u"tsListaOffline"_s << u"dbgListaCad"_s << u"btnImportarCsvLstOff"_s
                                      << u"btnExportarCsvLstOff"_s
                                      << QByteArray("C\xC3\xB3" "digo;Nome;Hor\xC3\xA1rio;Leitores;Liberado\r\n77;Lia;01;03;01\r\n");
        QTest::newRow("SAT list") << u"tsSAT"_s << u"dbgListaSAT"_s << u"btnImportarCsvListaSAT"_s
                                  << u"btnExportarCsvListaSAT"_s << QByteArray("Crach\xC3\xA1\r\n77\r\n");
    }
    void csvButtonsImportAndExport()
    {
        QFETCH(QString, page);
        QFETCH(QString, gridName);
        QFETCH(QString, importButton);
        QFETCH(QString, exportButton);
        QFETCH(QByteArray, file);
        showPage(page);
        QAbstractItemView *view = grid(gridName);
        const int before = view->model()->rowCount();
        const QString in = m_dir->filePath(u"in.csv"_s);
        QFile write(in);
        QVERIFY(write.open(QIODevice::WriteOnly));
        write.write(file);
        write.close();
        // The file name and the yes must be queued before the click, since the import asks for
        // them while the click is being handled and the row count is checked right after it.
        m_operator.files.enqueue(in);
        m_operator.answers.enqueue(true);
        QTest::mouseClick(control<QPushButton>(importButton), Qt::LeftButton);
        QCOMPARE(view->model()->rowCount(), before + 1);
        QVERIFY(shown(view, 0).contains(u"0000000000000077"_s));

        const QString out = m_dir->filePath(u"out.csv"_s);
        m_operator.files.enqueue(out);
        QTest::mouseClick(control<QPushButton>(exportButton), Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(out));
        QFile read(out);
        QVERIFY(read.open(QIODevice::ReadOnly));
        // One line end for the heading and one for each row, the imported one included: 3 rows
        // before make 4 now, so 5 line ends.
        QCOMPARE(read.readAll().count("\r\n"), before + 2);
    }

    // The table pages at the window's size: the filter boxes and the CSV buttons have room.
    void tablePagesHaveRoom()
    {
        QCOMPARE(m_window->size(), QSize(776, 455));
        for (const QString &name : { u"DBGrid1"_s, u"DBGrid2"_s, u"tsListaOffline"_s, u"tsHorarios"_s,
                 u"tsSinaleiros"_s, u"tsSAT"_s }) {
            QWidget *page = showPage(name);
            // Passing no receiver handles the layout requests of all widgets, so squeezed()
            // measures final sizes.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QStringList problems = squeezed(page);
            QVERIFY2(problems.isEmpty(), qPrintable(name + u": "_s + problems.join(u"; "_s)));
        }
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGridSearch)
#include "tst_gridsearch.moc"
