// The pages "Lista de Acesso" and "Historico de Acessos" offscreen: the navigator, the
// list's rules as the operator meets them, and the history grid.
#include "Clock.h"
#include "ScriptedOperator.h"
#include "WidgetRoom.h"
#include "shell/Console.h"
#include "store/TableModel.h"
#include "shell/ui/TFormPrincipal.h"
#include "shell/ui/UniformRowGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// Drives the real main window over a console that writes to a temporary folder, then compares what
// the grids show with what the tables hold. QtTest calls init() before and cleanup() after each
// test, so a test starts from an empty list, an empty history and the access list page. Tests act
// through navigator buttons, focused keys, the grid models or the tables themselves; questions
// take their answers from a queue filled beforehand, and messages collect in the same scripted
// operator. History rows reach their grid later than their table, so those tests let events run
// before they count rows.
class TestAccessPages : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last: members go in reverse order, which takes down the
    // window, then the console built on the folder, operator and clock, and only then the folder
    // itself.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;

    // The button's object name is "nav" followed by its hint. The hint is read as UTF-8 because
    // some have accents, such as "Último". A missing button aborts the whole run through qFatal,
    // as QVERIFY cannot be used in a function that returns a value.
    QToolButton *navButton(const char *navigator, const char *hint)
    {
        auto *button = m_window->findChild<QWidget *>(QLatin1String(navigator))
                           ->findChild<QToolButton *>(QStringLiteral("nav") + QString::fromUtf8(hint));
        if (!button)
            qFatal("no button %s", hint);
        return button;
    }

    QTableView *grid(const char *name) { return m_window->findChild<QTableView *>(QLatin1String(name)); }
    UniformRowGrid *historyGrid() { return m_window->findChild<UniformRowGrid *>(QStringLiteral("DBGrid2")); }
    // The two grids share only QAbstractItemView as a base that fits both, and that class has no
    // horizontal header, so each is cast to its own type. A view that is not a QTableView must be
    // a UniformRowGrid, since the static_cast checks nothing.
    static QHeaderView *columnsOf(QAbstractItemView *view)
    {
        if (auto *table = qobject_cast<QTableView *>(view))
            return table->horizontalHeader();
        return static_cast<UniformRowGrid *>(view)->horizontalHeader();
    }

private slots:
    void init()
    {
        // Assigning a new folder removes the previous test's one with its files. That is fine here
        // because cleanup() has already destroyed the console that used it.
        m_dir = std::make_unique<QTemporaryDir>();
        // Drops messages and unused answers left by the test before, so checks such as
        // shown.size() == 1 count this test's messages alone.
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Page 3 holds the access list; the history tests switch to page 4 themselves.
        m_window->pages()->setCurrentIndex(3);
    }

    void cleanup()
    {
        // The window goes first because it was built on a reference to the console.
        m_window.reset();
        m_console.reset();
    }

    void insertShowsTheDefaultsAndPostApplies()
    {
        QTableView *list = grid("DBGrid1");
        navButton("DBNavigator1", "Inserir")->click();
        QAbstractItemModel *model = list->model();
        // The model already counts the row being inserted, though it has not been posted.
        // recordCount() of the table leaves such a row out, so the two differ by one during an
        // insert.
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Liberado"));
        QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Acesso"));
        QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("Liberado"));
        QCOMPARE(model->index(0, 5).data().toString(), QStringLiteral("NAO"));
        QCOMPARE(model->index(0, 6).data().toString(), QStringLiteral("NAO"));

        // Post without a badge: refused with the message, the row stays.
        navButton("DBNavigator1", "Gravar")->click();
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Informe o Crachá!!!"));

        // The refused post left the table inserting, so the same row can still be filled in and
        // posted again.
        QVERIFY(model->setData(model->index(0, 0), QStringLiteral("42")));
        QVERIFY(model->setData(model->index(0, 1), QStringLiteral("ANA")));
        navButton("DBNavigator1", "Gravar")->click();
        // The badge typed as 42 is stored as sixteen digits with leading zeros. Code that looks up
        // or compares stored badges has to use the padded form.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("0000000000000042"));
        QCOMPARE(m_console->tables().lista().state(), Table::State::Browse);
    }

    void deleteAsksFirst()
    {
        Table &lista = m_console->tables().lista();
        for (const char *badge : { "1", "2" }) {
            QVERIFY(lista.insert());
            lista.setValue("Cracha", QString::fromLatin1(badge));
            lista.setValue("Nome", QStringLiteral("X"));
            QVERIFY(lista.post());
        }
        // The answer has to be waiting before the click, because click() returns only after the
        // handler has run. Here a "no" keeps both records; the "yes" queued further down removes
        // one.
        m_operator.answers.enqueue(false);
        navButton("DBNavigator1", "Excluir")->click();
        QCOMPARE(lista.recordCount(), 2);
        QCOMPARE(m_operator.shown.last().text, QStringLiteral("Deseja realmente excluir o registro?"));
        m_operator.answers.enqueue(true);
        navButton("DBNavigator1", "Excluir")->click();
        QCOMPARE(lista.recordCount(), 1);
    }

    void gridAndTableMoveTogether()
    {
        Table &lista = m_console->tables().lista();
        // Entered out of order on purpose: the table keeps rows by badge, so 1 ends up in row 0
        // and 3 in row 2, whatever the order of entry.
        for (const char *badge : { "3", "1", "2" }) {
            QVERIFY(lista.insert());
            lista.setValue("Cracha", QString::fromLatin1(badge));
            lista.setValue("Nome", QStringLiteral("X"));
            QVERIFY(lista.post());
        }
        QTableView *list = grid("DBGrid1");
        navButton("DBNavigator1", "Primeiro")->click();
        QCOMPARE(list->currentIndex().row(), 0);
        QCOMPARE(lista.text("Cracha"), QStringLiteral("0000000000000001"));
        // Moving the grid's selection moves the table's record, the opposite direction to the
        // button click above. Row 2 is the last one, which is also why the "Último" button is
        // disabled afterwards.
        list->setCurrentIndex(list->model()->index(2, 0));
        QCOMPARE(lista.text("Cracha"), QStringLiteral("0000000000000003"));
        QVERIFY(!navButton("DBNavigator1", "Último")->isEnabled());
    }

    // The operator's keys go where the focus is: the grid, or the editor it opened.
    void type(const QString &text)
    {
        // The first key opens the cell's editor and the focus moves into it.
        for (const QChar c : text) {
            // Looked up anew for each character. Kept from before the loop, the target would still
            // be the grid, and the characters after the first would not be sent to the editor.
            QWidget *target = QApplication::focusWidget();
            QVERIFY(target);
            QTest::keyClicks(target, QString(c));
        }
    }

    void key(Qt::Key which)
    {
        // Keys are sent to whichever widget has the focus now, so the window must be active and
        // the grid focused beforehand, as startNewRow() arranges. A failed QVERIFY in a helper
        // leaves only the helper; the calling test goes on with the failure recorded.
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, which);
    }

    // The list holds one row; a new one is being inserted before it, with the grid's focus.
    void startNewRow()
    {
        // QtTest runs private slots that return void and take no parameters, so this helper also
        // runs once as a test of its own. The posted row with badge 5 gives the new one a
        // neighbour to be sorted against.
        Table &lista = m_console->tables().lista();
        QVERIFY(lista.insert());
        lista.setValue("Cracha", QStringLiteral("5"));
        lista.setValue("Nome", QStringLiteral("ZE"));
        QVERIFY(lista.post());
        // QApplication::focusWidget() is null while no window of the application is active, so
        // activation has to come before the focus and before any call to type() or key().
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        grid("DBGrid1")->setFocus();
        navButton("DBNavigator1", "Inserir")->click();
        QCOMPARE(lista.state(), Table::State::Insert);
    }

    // The view returns the editor open on the current cell, or null when there is none, so the
    // result serves both to check the editor's type and to check that it has closed.
    QWidget *openEditor()
    {
        QTableView *list = grid("DBGrid1");
        return list->indexWidget(list->currentIndex());
    }

    void postWhileTheStateEditorIsOpen()
    {
        // Badge, Tab, name, Tab: the "Estado" drop-down is open when the post button is
        // pressed, and the new row moves below the first.
        startNewRow();
        type(QStringLiteral("123"));
        key(Qt::Key_Tab);
        type(QStringLiteral("ANA"));
        key(Qt::Key_Tab);
        QVERIFY(qobject_cast<QComboBox *>(openEditor()));
        // click() runs the button's handler without a mouse press or a change of focus. Nothing
        // has closed the editor by then, so the navigator itself has to take in its contents
        // before posting.
        navButton("DBNavigator1", "Gravar")->click();
        Table &lista = m_console->tables().lista();
        QCOMPARE(lista.state(), Table::State::Browse);
        QVERIFY(m_operator.shown.isEmpty());
        QCOMPARE(lista.recordCount(), 2);
        // The order follows the padded badges: 0000000000000005 comes before 0000000000000123,
        // although as bare text "123" would sort before "5". The current record stays with the
        // posted row as it moves from row 0 to row 1.
        QCOMPARE(lista.currentRow(), 1);
        QCOMPARE(lista.text("Cracha"), QStringLiteral("0000000000000123"));
        QCOMPARE(lista.text("Nome"), QStringLiteral("ANA"));
        QCOMPARE(lista.text("Estado"), QStringLiteral("Liberado"));
        QVERIFY(!openEditor());
        QCOMPARE(grid("DBGrid1")->currentIndex().row(), 1);
    }

    void navigatorWithAnEditorOpen_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored"); // the field afterwards; empty: the row is gone

        // One entry per field, in the table's field order, since the index serves as both the grid
        // column and the field number. Each pairs the typed text with the text stored after
        // posting; only the badge differs, by its padding. Seven columns with four buttons give 28
        // cases.
        const QList<QPair<QString, QString>> columns { { "123", "0000000000000123" },
            { "ANA", "ANA" }, { "Bloqueado", "Bloqueado" }, { "Bem vindo", "Bem vindo" },
            { "Ate logo", "Ate logo" }, { "Sim", "Sim" }, { "SIM", "SIM" } };
        for (int column = 0; column < columns.size(); ++column) {
            const auto &[typed, stored] = columns.at(column);
            const QByteArray name = "column " + QByteArray::number(column);
            QTest::newRow(name + ", post") << column << typed << "Gravar" << stored;
            // Cancel discards the new row with whatever is in the editor, so nothing is expected
            // to be stored.
            QTest::newRow(name + ", cancel") << column << typed << "Cancelar" << QString();
            QTest::newRow(name + ", insert") << column << typed << "Inserir" << stored;
            QTest::newRow(name + ", next") << column << typed << QString::fromUtf8("Próximo") << stored;
        }
    }

    void navigatorWithAnEditorOpen()
    {
        // Every field but the one typed into is filled already; the typed text is all the
        // table gets of its own field, through an editor still open.
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, stored);
        startNewRow();
        Table &lista = m_console->tables().lista();
        const QString field = lista.fields().at(column).name;
        // Without a badge the post is refused, so the badge and the name are set directly unless
        // they are the field under test. In column 0 the badge therefore comes only from the
        // editor, and a lost edit would show up as a refusal.
        if (field != QLatin1String("Cracha"))
            lista.setValue("Cracha", QStringLiteral("9"));
        if (field != QLatin1String("Nome"))
            lista.setValue("Nome", QStringLiteral("BIA"));
        QTableView *list = grid("DBGrid1");
        // The new row sits at row 0, before the one already posted. Selecting its cell makes the
        // first typed character open the editor in the column under test.
        list->setCurrentIndex(list->model()->index(0, column));
        type(typed);
        QVERIFY(openEditor());

        navButton("DBNavigator1", button.toUtf8().constData())->click();
        QVERIFY(!openEditor());
        // value(0) yields an empty entry when no message was shown, so the failure text can be
        // built in either case; indexing with [0] would need an entry to exist.
        QVERIFY2(m_operator.shown.isEmpty(), qPrintable(m_operator.shown.value(0).text));
        // Cancel leaves just the row from startNewRow(). The other three buttons post the new one,
        // which makes two, and after "Inserir" the further blank row is not counted.
        const int rows = stored.isEmpty() ? 1 : 2;
        QCOMPARE(lista.recordCount(), rows);
        QCOMPARE(lista.state(), button == QLatin1String("Inserir") ? Table::State::Insert : Table::State::Browse);
        lista.cancel(); // a new row after "+"
        // The typed badge identifies the row when the badge is the column under test; otherwise it
        // is the 9 set above, in padded form. After a cancel the lookup must fail. When it
        // succeeds, the field check below relies on the found row being the current one.
        const QString badge = field == QLatin1String("Cracha") ? stored : QStringLiteral("0000000000000009");
        QCOMPARE(m_console->accessList().locate(badge), !stored.isEmpty());
        if (!stored.isEmpty())
            QCOMPARE(lista.text(field), stored);
    }

    void downFromTheLastRowAppends()
    {
        Table &lista = m_console->tables().lista();
        QVERIFY(lista.insert());
        lista.setValue("Cracha", QStringLiteral("5"));
        lista.setValue("Nome", QStringLiteral("ZE"));
        QVERIFY(lista.post());
        QTableView *list = grid("DBGrid1");
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        list->setFocus();
        // The only row is also the last one, which is what makes Down append instead of move.
        list->setCurrentIndex(list->model()->index(0, 1));

        key(Qt::Key_Down);
        QCOMPARE(lista.state(), Table::State::Insert);
        QCOMPARE(list->model()->rowCount(), 2);
        // Down puts the new row after the last one, whereas "Inserir" puts it before the current
        // one.
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(list->model()->index(1, 2).data().toString(), QStringLiteral("Liberado"));

        // Nothing typed: stepping on asks for the badge and the row stays.
        key(Qt::Key_Down);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Informe o Crachá!!!"));
        QCOMPARE(list->model()->rowCount(), 2);

        // Typed, the row is posted and the next new one follows it.
        list->setCurrentIndex(list->model()->index(1, 0));
        type(QStringLiteral("77"));
        key(Qt::Key_Tab);
        type(QStringLiteral("LIA"));
        // Pressed while the name editor is still open, so one key has to take in "LIA", post the
        // row and start the next. That leaves two records, 5 and 77, and three rows in the model
        // with the blank one. The message count stays at one, from the earlier refusal.
        key(Qt::Key_Down);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(lista.recordCount(), 2);
        QCOMPARE(lista.state(), Table::State::Insert);
        QCOMPARE(list->model()->rowCount(), 3);
        QCOMPARE(list->currentIndex().row(), 2);
        QCOMPARE(list->model()->index(1, 0).data().toString(), QStringLiteral("0000000000000077"));
        QCOMPARE(list->model()->index(1, 1).data().toString(), QStringLiteral("LIA"));

        // Down elsewhere just moves.
        navButton("DBNavigator1", "Cancelar")->click();
        list->setCurrentIndex(list->model()->index(0, 0));
        key(Qt::Key_Down);
        QCOMPARE(lista.state(), Table::State::Browse);
        QCOMPARE(lista.currentRow(), 1);
    }

    void closingTakesInTheOpenEditor()
    {
        startNewRow();
        type(QStringLiteral("42"));
        key(Qt::Key_Tab);
        type(QStringLiteral("ANA"));
        QVERIFY(openEditor());
        // Queued before close(), which runs to its end before the test regains control. The name
        // has not been posted or even left its editor at this point, so closing has to take in the
        // editor's text, post the row and write the file.
        m_operator.answers.enqueue(true);
        QVERIFY(m_window->close());
        QFile file(m_dir->filePath(QStringLiteral("Lista.xml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Matched against the raw bytes, so the attribute order and the single space between them
        // matter as well as the values.
        QVERIFY(file.readAll().contains("Cracha=\"0000000000000042\" Nome=\"ANA\""));
    }

    void columnsShowTheirTexts()
    {
        // Names as long as most are, every state and outcome, and display lines in full.
        Table &lista = m_console->tables().lista();
        const QStringList names { "ANA BEATRIZ DE OLIVEIRA", "JOSE" };
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY(lista.insert());
            // Gives badges 1000 and 1001. The history rows below use 1001 in padded form, so their
            // name column has a name, "JOSE", to show.
            lista.setValue("Cracha", QString::number(1000 + i));
            lista.setValue("Nome", names[i]);
            lista.setValue("Estado", i ? QStringLiteral("Bloqueado") : QStringLiteral("Liberado"));
            lista.setValue("Linha1", QStringLiteral("Acesso Liberado!"));
            QVERIFY(lista.post());
        }
        AccessList &list = m_console->accessList();
        const QDateTime at(QDate(2024, 12, 14), QTime(10, 31, 5));
        int second = 0;
        for (const QString &outcome : { QStringLiteral("Liberado"), QStringLiteral("Bloqueado"),
                 QStringLiteral("Não Cadastrado"), QStringLiteral("Digital Invalida"),
                 QStringLiteral("Digital não CONFERE"), QStringLiteral("Digital não ENCONTRA") })
            list.GravaHistorico(QStringLiteral("0000000000001001"), outcome, at.addSecs(++second), 255,
                QStringLiteral("E"), QStringLiteral("Catraca ZPT II"));
        // The badge column can hold words instead of digits, so its width is checked with such a
        // row too.
        list.GravaHistorico(QStringLiteral("Sentido Livre"), QStringLiteral("Liberado"), at, 1,
            QStringLiteral("S"), QStringLiteral("Fechadura"));

        for (const char *name : { "DBGrid1", "DBGrid2" }) {
            auto *view = m_window->findChild<QAbstractItemView *>(QLatin1String(name));
            // Each grid is a direct child of its page. The page has to be in front before
            // measuring: on a hidden page the scroll bar would count as not visible and the last
            // check would pass without proving anything.
            m_window->pages()->setCurrentWidget(view->parentWidget());
            QVERIFY(QTest::qWaitForWindowExposed(view));
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                const int needed = view->sizeHintForColumn(c);
                const int width = columnsOf(view)->sectionSize(c);
                QVERIFY2(width >= needed,
                    qPrintable(QStringLiteral("%1 column %2: %3 < %4")
                                   .arg(QLatin1String(name)).arg(c).arg(width).arg(needed)));
            }
            // Everything fits the window: no scrolling sideways.
            QVERIFY(!view->horizontalScrollBar()->isVisible());
        }
    }

    // The operator searches the journal from the page: the results take the grid's place,
    // the line below says what was found, and "Recentes" brings the newest rows back.
    void historySearchThroughThePage()
    {
        AccessList &list = m_console->accessList();
        const QDateTime at(QDate(2024, 12, 14), QTime(10, 31, 5));
        // Badges run through 0, 1, 2 and terminals through 1, 2, so each pair of the two comes
        // back every six rows and a search on both has five hits among the 30.
        for (int i = 0; i < 30; ++i)
            list.GravaHistorico(QStringLiteral("%1").arg(i % 3, 16, 10, QLatin1Char('0')), QStringLiteral("Liberado"),
                at.addSecs(i), 1 + i % 2, QStringLiteral("E"), QStringLiteral("Catraca"));
        // The search starts only after the journal reports its rows as written. wait() runs the
        // event loop meanwhile and fails if no signal comes within three seconds.
        QSignalSpy written(&m_console->historyJournal(), &HistoryJournal::written);
        QVERIFY(written.wait(3000));
        m_window->pages()->setCurrentIndex(4);
        QWidget *page = m_window->pages()->currentWidget();
        auto *badge = page->findChild<QLineEdit *>(QStringLiteral("edPesquisaCracha"));
        auto *terminal = page->findChild<QLineEdit *>(QStringLiteral("edPesquisaTerminal"));
        QTest::keyClicks(badge, QStringLiteral("2x"));
        QCOMPARE(badge->text(), QStringLiteral("2")); // digits only
        QTest::keyClicks(terminal, QStringLiteral("1"));
        page->findChild<QPushButton *>(QStringLiteral("btPesquisarHistorico"))->click();

        auto *results = page->findChild<UniformRowGrid *>(QStringLiteral("DBGridPesquisa"));
        auto *status = page->findChild<QLabel *>(QStringLiteral("lbPesquisaHistorico"));
        // The answer does not come with the click, so the status line is polled until it reports
        // the outcome; the row count is polled as well.
        QTRY_VERIFY(status->text().contains(QStringLiteral("encontrados")));
        QVERIFY(results->isVisible());
        QVERIFY(!historyGrid()->isVisible());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("DBNavigator2"))->isVisible());
        QTRY_COMPARE(results->model()->rowCount(), 5); // badge 2 on terminal 1: i = 2, 8, 14, 20, 26
        // Newest first: the last hit is i = 26, and 10:31:05 plus 26 seconds is 10:31:31.
        QCOMPARE(results->model()->index(0, 0).data().toString(), QStringLiteral("14/12/2024 10:31:31"));
        QCOMPARE(results->model()->index(0, 1).data().toString(), QStringLiteral("0000000000000002"));
        // Delivers the pending layout requests, so that the check for squeezed widgets measures
        // the page as it is laid out with the results showing.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(squeezed(page).isEmpty(), qPrintable(squeezed(page).join(u'\n')));
        // Pictures are saved only when the variable names a folder. The folder must exist already,
        // as saving does not create it and a failed save fails the test.
        if (const QString folder = qEnvironmentVariable("ZPT_SCREENSHOTS"); !folder.isEmpty())
            QVERIFY(m_window->grab().save(folder + QStringLiteral("/historico-pesquisa.png")));

        page->findChild<QPushButton *>(QStringLiteral("btHistoricoRecente"))->click();
        QVERIFY(historyGrid()->isVisible());
        QVERIFY(!results->isVisible());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("DBNavigator2"))->isVisible());
        QTRY_COMPARE(historyGrid()->model()->rowCount(), 30);
        QVERIFY2(squeezed(page).isEmpty(), qPrintable(squeezed(page).join(u'\n')));
        if (const QString folder = qEnvironmentVariable("ZPT_SCREENSHOTS"); !folder.isEmpty())
            QVERIFY(m_window->grab().save(folder + QStringLiteral("/historico-recentes.png")));
    }

    void historyPage()
    {
        AccessList &list = m_console->accessList();
        Table &lista = m_console->tables().lista();
        QVERIFY(lista.insert());
        lista.setValue("Cracha", QStringLiteral("7"));
        lista.setValue("Nome", QStringLiteral("BIA"));
        QVERIFY(lista.post());
        const QDateTime at(QDate(2024, 12, 14), QTime(10, 31, 5));
        // Terminal 300 is shown as 44 further down: only the low byte is kept, and 300 - 256 = 44.
        list.GravaHistorico(QStringLiteral("0000000000000007"), QStringLiteral("Liberado"), at, 300, QStringLiteral("E"), QStringLiteral("Catraca"));
        list.GravaHistorico(QStringLiteral("0000000000000009"), QStringLiteral("Não Cadastrado"), at.addSecs(5), 1, QStringLiteral("S"), QStringLiteral("Catraca"));
        m_window->pages()->setCurrentIndex(4);
        UniformRowGrid *history = historyGrid();
        QAbstractItemModel *model = history->model();
        // The second row reaches the grid on the next turn of the event loop.
        QTRY_COMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Funcionário"));
        // Newest first; the name is looked up in the list when shown.
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("0000000000000009"));
        // Badge 9 is not in the access list, so its name stays empty; badge 7 in the row below
        // finds "BIA".
        QCOMPARE(model->index(0, 5).data().toString(), QString());
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("14/12/2024 10:31:05"));
        QCOMPARE(model->index(1, 4).data().toString(), QStringLiteral("44"));
        QCOMPARE(model->index(1, 5).data().toString(), QStringLiteral("BIA"));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));

        auto *clear = m_window->findChild<QPushButton *>(QStringLiteral("btLimparHistorico"));
        m_operator.answers.enqueue(false);
        clear->click();
        // Refusing the question keeps both rows. After the "yes" the grid must be empty at once,
        // with no turn of the event loop in between, unlike rows that arrive.
        QCOMPARE(model->rowCount(), 2);
        m_operator.answers.enqueue(true);
        clear->click();
        QCOMPARE(model->rowCount(), 0);
    }

    // Rows keep arriving while the operator reads the history: the row selected stays
    // selected, and a grid scrolled down keeps showing the same rows; at the top the newest
    // rows come into view.
    void historyGridKeepsItsPlace()
    {
        AccessList &list = m_console->accessList();
        const QDateTime at(QDate(2024, 12, 14), QTime(10, 0, 0));
        int second = 0;
        // The badge of a row is its running number, so it identifies a record however far the rows
        // shift. With n rows added, grid row r shows badge n - r: after 203 rows, row 0 shows 203
        // and the last row shows 1.
        const auto arrive = [&](int rows) {
            for (int i = 0; i < rows; ++i) {
                ++second;
                list.GravaHistorico(QStringLiteral("%1").arg(second, 16, 10, QLatin1Char('0')),
                    QStringLiteral("Liberado"), at.addSecs(second), 1, QStringLiteral("E"),
                    QStringLiteral("Catraca"));
            }
            // They reach the grid on the next turn of the event loop.
            QCoreApplication::sendPostedEvents();
        };
        arrive(200);
        m_window->pages()->setCurrentIndex(4);
        UniformRowGrid *history = historyGrid();
        QVERIFY(QTest::qWaitForWindowExposed(history));
        QAbstractItemModel *model = history->model();
        const auto badgeAt = [model](int row) { return model->index(row, 1).data().toString(); };

        QCOMPARE(history->firstVisibleRow(), 0);
        arrive(3);
        QCOMPARE(history->firstVisibleRow(), 0);
        QCOMPARE(badgeAt(0), QStringLiteral("0000000000000203"));
        // The scroll bar catches up with rows that came while the grid stayed at the top.
        QTRY_VERIFY(history->verticalScrollBar()->maximum() >= 203 - history->rowsInView());

        history->setFocus();
        QTest::keyClick(history, Qt::Key_Home);
        QCOMPARE(badgeAt(history->currentIndex().row()), QStringLiteral("0000000000000203"));
        QTest::keyClick(history, Qt::Key_End);
        const QString chosen = badgeAt(history->currentIndex().row());
        QCOMPARE(chosen, QStringLiteral("0000000000000001"));
        // After End the grid is scrolled away from the top, the case in which arriving rows must
        // not move what is on view.
        const int first = history->firstVisibleRow();
        QVERIFY(first > 0);
        const QString topShown = badgeAt(first);
        arrive(5);
        QCOMPARE(badgeAt(history->currentIndex().row()), chosen);
        QCOMPARE(history->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(badgeAt(history->selectionModel()->selectedRows().first().row()), chosen);
        // Five rows came in above, so the same records now have numbers five higher; the first
        // visible row has to rise by five to keep showing them.
        QCOMPARE(history->firstVisibleRow(), first + 5);
        QCOMPARE(badgeAt(history->firstVisibleRow()), topShown);
        QCOMPARE(m_console->tables().historico().text(QStringLiteral("Cracha")), chosen);

        // A click picks the row under the mouse, and the table follows.
        const QRect second5 = history->visualRect(model->index(history->firstVisibleRow() + 1, 0));
        QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, second5.center());
        QCOMPARE(m_console->tables().historico().currentRow(), history->firstVisibleRow() + 1);
        QCOMPARE(history->indexAt(second5.center()).row(), history->firstVisibleRow() + 1);

        // Rows that came in this very turn are not in the grid yet; a click meanwhile still
        // picks the record it shows under the mouse.
        for (int i = 0; i < 3; ++i) {
            // Added without arrive(), so no events are delivered: the table is three records ahead
            // and grid row r stands for table row r + 3. That is why the click is checked by badge
            // and not by row number.
            ++second;
            list.GravaHistorico(QStringLiteral("%1").arg(second, 16, 10, QLatin1Char('0')),
                QStringLiteral("Liberado"), at.addSecs(second), 1, QStringLiteral("E"),
                QStringLiteral("Catraca"));
        }
        const QRect third = history->visualRect(model->index(history->firstVisibleRow() + 2, 0));
        const QString clicked = badgeAt(history->firstVisibleRow() + 2);
        QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(m_console->tables().historico().text(QStringLiteral("Cracha")), clicked);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(badgeAt(history->currentIndex().row()), clicked);
        // The counter stands at 200 + 3 + 5 + 3 = 211, the newest badge, now at the top.
        QCOMPARE(badgeAt(0), QStringLiteral("%1").arg(second, 16, 10, QLatin1Char('0')));

        // A row deleted above the rows in view, while the page is away, leaves them in view:
        // the grid opens where it was left.
        const QString stillShown = badgeAt(history->firstVisibleRow());
        m_window->pages()->setCurrentIndex(0);
        // The first record is the newest, badge 211, far above the rows in view. Deleting it
        // lowers their numbers by one, so the place is compared by badge again.
        m_console->tables().historico().first();
        QVERIFY(m_console->tables().historico().deleteRecord());
        m_window->pages()->setCurrentIndex(4);
        QVERIFY(QTest::qWaitForWindowExposed(history));
        QCOMPARE(badgeAt(history->firstVisibleRow()), stillShown);
    }
};

// Supplies main() with a QApplication. Because the class with Q_OBJECT is declared in a .cpp file,
// its moc output has to be included after it.
QTEST_MAIN(TestAccessPages)
#include "tst_accesspages.moc"
