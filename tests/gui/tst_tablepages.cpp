// The offline tables' pages offscreen, as the operator meets them: digits-only inputs, the
// list's editing states and reader boxes, the time-table number, the bell days by name, the
// SAT badge padding, and the send buttons and progress window during a transfer.
#include "Clock.h"
#include "MemorySerialPort.h"
#include "ScriptedOperator.h"
#include "ShownText.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"
#include "store/Table.h"
#include "tables/TableTransfers.h"
#include "tables/ui/SendProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTableView>
#include <QtTest>

// Drives the main window with simulated clicks and keys, then checks the widgets and the Table
// behind them. Each case, and each data row, gets its own Console and window from init() and loses
// them in cleanup(), so nothing stored by one case reaches the next. A case normally opens its
// page with showPage(), fetches widgets by object name with control(), and reads the outcome from
// the console's tables or from the messages that ScriptedOperator recorded. The transfer cases
// play the terminal instead, by feeding bytes into the in-memory serial port that the console
// opened.
class TestTablePages : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to the console when that is built, so it is declared before it and outlives it.
    // init() assigns a new value to the same object instead of replacing the object.
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)) };
    // Borrowed pointers: the ports themselves are handed to the console's side, so an entry must
    // not be used after cleanup().
    QList<MemorySerialPort *> m_ports;
    std::unique_ptr<Console> m_console;
    // Built on *m_console and declared after it, so that even the implicit destruction of the
    // members takes the window first.
    std::unique_ptr<TFormPrincipal> m_window;

    // Searches all descendants of the window by object name and type, so a widget of another class
    // with the right name counts as missing. qFatal ends the whole run, which lets callers use the
    // result without a null check; QVERIFY would not compile here, because it returns without a
    // value.
    template<typename T> T *control(const char *name)
    {
        auto *found = m_window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // A page by the name of its element in the settings (tsListaOffline, tsHorarios, ...).
    void showPage(const char *name)
    {
        QWidget *page = m_window->findChild<QWidget *>(QLatin1String(name));
        if (!page)
            qFatal("no page %s", name);
        QTabWidget *pages = m_window->pages();
        // The tab is made visible before it is selected, whatever the settings say about it, so
        // that the inputs on the page can take focus and keys.
        pages->setTabVisible(pages->indexOf(page), true);
        pages->setCurrentWidget(page);
    }
    TableTransfers &transfers() { return m_console->tableTransfers(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_operator = ScriptedOperator();
        m_ports.clear();
        // The factory notes the raw pointer before the unique_ptr is handed over; that is the
        // test's only way to feed a port or read what was written to it.
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock, [this] {
            auto port = std::make_unique<MemorySerialPort>();
            m_ports.append(port.get());
            return port;
        });
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_window->show();
        // Simulated input and visibility checks need a window that is really on the screen, so no
        // case begins before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The window goes first because it was built on a reference to the console.
    void cleanup()
    {
        m_window.reset();
        m_console.reset();
    }

    // One row for each input: the page that must be open and the object name of the line edit. Two
    // of the rows share the SAT page.
    void quantitiesTakeDigitsOnly_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("input");
        QTest::newRow("list") << "tsListaOffline" << "Edit1";
        QTest::newRow("time tables") << "tsHorarios" << "Edit2";
        QTest::newRow("bells") << "tsSinaleiros" << "Edit3";
        QTest::newRow("SAT quantity") << "tsSAT" << "edListaQtde";
        QTest::newRow("SAT badge") << "tsSAT" << "edCrachaSAT";
    }
    void quantitiesTakeDigitsOnly()
    {
        QFETCH(QString, page);
        QFETCH(QString, input);
        showPage(qPrintable(page));
        auto *edit = control<QLineEdit>(qPrintable(input));
        edit->setFocus();
        // Of the seven keys only 1, 2 and 3 may stay; letters, the minus sign and the space are
        // dropped one by one without stopping the digits after them. Backspace must still work,
        // taking 123 to 12, so a filter may not swallow editing keys.
        QTest::keyClicks(edit, QStringLiteral("1a2-3 x"));
        QCOMPARE(edit->text(), QStringLiteral("123"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->text(), QStringLiteral("12"));
    }

    // The operator is typing a new row when the terminal's list comes: what is in the inputs
    // is stored as "Gravar" would, and the received row is not written over by it.
    void typingSurvivesAReceivedList()
    {
        showPage("tsListaOffline");
        Table &cad = m_console->tables().listaCad();
        auto *codigo = control<QLineEdit>("dbedtCodigo");
        QTest::mouseClick(control<QPushButton>("btnNovoLstOff"), Qt::LeftButton);
        QTest::keyClicks(codigo, QStringLiteral("777")); // still in the badge input
        control<QLineEdit>("dbedtNome")->setText(QStringLiteral("MARIA"));
        control<QCheckBox>("cbLeitor4")->setChecked(true);

        // The focus has not left the badge input, so the padding that leaving it brings has not
        // run yet. Storing the row at this point must therefore pad 777 to sixteen digits as well.
        transfers().tableFollows(TableTransfers::ReceiveList);
        // The record starts with sixteen badge digits and a name of sixteen characters: PEDRO and
        // eleven spaces. The name is expected in the table with those spaces.
        transfers().offlineList().receive("0000000000000501PEDRO           010301");
        QCOMPARE(cad.recordCount(), 2);
        QVERIFY(cad.locate("Codigo", QStringLiteral("0000000000000777")));
        QCOMPARE(cad.text("Nome"), QStringLiteral("MARIA"));
        // Reader box n adds 2 to the power n-1 and the sum is kept as two hex digits, so box 4
        // alone gives 08.
        QCOMPARE(cad.text("Leitores"), QStringLiteral("08"));
        QVERIFY(cad.locate("Codigo", QStringLiteral("0000000000000501")));
        QCOMPARE(cad.text("Nome"), QStringLiteral("PEDRO           "));
        // The arrival also ends the editing: the inputs are closed again, and the operator is told
        // nothing.
        QVERIFY(!codigo->isEnabled());
        QVERIFY(!control<QPushButton>("btnGravar")->isEnabled());
        QVERIFY(m_operator.shown.isEmpty());
    }

    void listEditingStates()
    {
        showPage("tsListaOffline");
        Table &cad = m_console->tables().listaCad();
        auto *codigo = control<QLineEdit>("dbedtCodigo");
        auto *editar = control<QPushButton>("btnEditarLstOff");
        auto *novo = control<QPushButton>("btnNovoLstOff");
        auto *gravar = control<QPushButton>("btnGravar");
        QVERIFY(!codigo->isEnabled());
        QVERIFY(!gravar->isEnabled());
        QTest::mouseClick(novo, Qt::LeftButton);
        QVERIFY(codigo->isEnabled());
        QVERIFY(codigo->hasFocus());
        QTest::keyClicks(codigo, QStringLiteral("1234"));
        // Moving the focus to the name is what pads the badge, so the sixteen digits are expected
        // before anything is saved.
        control<QLineEdit>("dbedtNome")->setFocus();
        QCOMPARE(codigo->text(), QStringLiteral("0000000000001234"));
        QTest::keyClicks(control<QLineEdit>("dbedtNome"), QStringLiteral("MARIA SILVA"));
        for (const char *box : { "cbLeitor1", "cbLeitor3", "cbLeitor7" })
            control<QCheckBox>(box)->setChecked(true);
        QTest::mouseClick(gravar, Qt::LeftButton);
        QCOMPARE(cad.recordCount(), 1);
        QCOMPARE(cad.text("Codigo"), QStringLiteral("0000000000001234"));
        // Boxes 1, 3 and 7 add up to 1 + 4 + 64 = 69, which is 45 in hex.
        QCOMPARE(cad.text("Leitores"), QStringLiteral("45"));
        QVERIFY(!codigo->isEnabled());

        // This button is a toggle: the first click opens the row and turns it into "Cancelar", the
        // second gives up the editing. In between, "Novo" and "Excluir" are disabled, so no other
        // row can be started or deleted halfway.
        QTest::mouseClick(editar, Qt::LeftButton);
        QCOMPARE(shownText(editar), QStringLiteral("Cancelar"));
        QVERIFY(!novo->isEnabled());
        QVERIFY(!control<QPushButton>("btnExcluirLstOff")->isEnabled());
        QCOMPARE(control<QLineEdit>("dbedtNome")->text(), QStringLiteral("MARIA SILVA"));
        QTest::mouseClick(editar, Qt::LeftButton);
        QCOMPARE(shownText(editar), QStringLiteral("Editar"));
        QVERIFY(novo->isEnabled());
        QVERIFY(!codigo->isEnabled());
    }

    void readerBoxesFollowTheRow()
    {
        showPage("tsListaOffline");
        Table &cad = m_console->tables().listaCad();
        // Seven boxes reach 7F at most. 03 is boxes 1 and 2; C1 lies above 7F, and such a mask is
        // expected to check no box at all, although it contains the bits of boxes 1 and 7.
        for (const char *mask : { "C1", "03" }) {
            cad.append();
            cad.setText("Codigo", QStringLiteral("1"));
            cad.setText("Leitores", QLatin1String(mask));
            cad.post();
        }
        cad.last();
        QVERIFY(control<QCheckBox>("cbLeitor1")->isChecked());
        QVERIFY(control<QCheckBox>("cbLeitor2")->isChecked());
        // Going from the 03 row to the C1 row also shows that boxes left on by the former row are
        // cleared.
        cad.first();
        for (int i = 1; i <= 7; ++i)
            QVERIFY(!control<QCheckBox>(qPrintable(QStringLiteral("cbLeitor%1").arg(i)))->isChecked());
    }

    void timeTableNumber()
    {
        showPage("tsHorarios");
        auto *label = control<QLabel>("lbNumTabela");
        QCOMPARE(label->text(), QStringLiteral(" 0 "));
        QTest::keyClicks(control<QLineEdit>("Edit2"), QStringLiteral("2"));
        QTest::mouseClick(control<QPushButton>("btnGerarHorarios"), Qt::LeftButton);
        // After two tables are generated the label stands on the last one, not on the first.
        QCOMPARE(label->text(), QStringLiteral(" 2 "));
        QTest::mouseClick(control<QToolButton>("BitBtn5"), Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral(" 1 "));
        // The new table takes the number after the highest in use, 3, although table 1 is the one
        // on show.
        QTest::mouseClick(control<QPushButton>("btnNovaTabHorarios"), Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral(" 3 "));
        QCOMPARE(m_console->tables().horarios().recordCount(), 7);
    }

    void bellDayByName()
    {
        showPage("tsSinaleiros");
        transfers().bellSchedules().generate(QStringLiteral("1"));
        auto *day = control<QComboBox>("DBComboBox3");
        QCOMPARE(day->currentText(), QStringLiteral("Todos os Dias"));
        QCOMPARE(control<QLineEdit>("DBEdit2")->text(), QStringLiteral("00:00"));
        day->setFocus();
        // Home picks the first name, Domingo, and six steps down reach Sábado, which is stored as
        // 6. The row is posted before DiaSemana is read back, so the check sees the stored number
        // and not just the text of the box.
        QTest::keyClick(day, Qt::Key_Home);
        QCOMPARE(day->currentText(), QStringLiteral("Domingo"));
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(day, Qt::Key_Down);
        QCOMPARE(day->currentText(), QStringLiteral("Sábado"));
        Table &bells = m_console->tables().sinaleiros();
        QVERIFY(bells.post());
        QCOMPARE(bells.integer("DiaSemana"), 6);
    }

    void satSalvarPadsAndEmpties()
    {
        showPage("tsSAT");
        auto *badge = control<QLineEdit>("edCrachaSAT");
        QTest::keyClicks(badge, QStringLiteral("42"));
        QTest::mouseClick(control<QPushButton>("btnSalvarListaSAT"), Qt::LeftButton);
        QCOMPARE(badge->text(), QString());
        QCOMPARE(m_console->tables().listaSAT().text("Cracha"), QStringLiteral("0000000000000042"));
        // The first click emptied the input, so this one has nothing to save and must not add a
        // row: the count stays at 1.
        QTest::mouseClick(control<QPushButton>("btnSalvarListaSAT"), Qt::LeftButton);
        QCOMPARE(m_console->tables().listaSAT().recordCount(), 1);
    }

    void excluirDeletesTheRowSelected_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("button");
        QTest::newRow("SAT list") << "dbgListaSAT" << "btnExcluirListaSAT";
        QTest::newRow("offline list") << "dbgListaCad" << "btnExcluirLstOff";
    }

    // Runs the same steps on both lists; the grid's name decides which table, key field and
    // generator are used.
    void excluirDeletesTheRowSelected()
    {
        QFETCH(QString, grid);
        QFETCH(QString, button);
        const bool sat = grid == QLatin1String("dbgListaSAT");
        Table &table = sat ? m_console->tables().listaSAT() : m_console->tables().listaCad();
        const QString field = sat ? QStringLiteral("Cracha") : QStringLiteral("Codigo");
        if (sat)
            transfers().satList().generate(QStringLiteral("4"));
        else
            transfers().offlineList().generate(QStringLiteral("4"));
        auto *view = control<QTableView>(qPrintable(grid));
        QVERIFY(view);
        // The operator clicks the second row, then "Excluir", and says yes.
        const QString chosen = view->model()->index(1, 0).data().toString();
        view->setCurrentIndex(view->model()->index(1, 0));
        // Selecting in the grid must move the table's own current row too. This check also ties
        // column 0 of the grid to the key field, which the search at the end relies on.
        QCOMPARE(table.text(field), chosen);
        // The answer is queued before the click, because the question is asked while the click is
        // being handled.
        m_operator.answers.enqueue(true);
        control<QPushButton>(qPrintable(button))->click();
        QCOMPARE(table.recordCount(), 3);
        for (int row = 0; row < 3; ++row)
            QVERIFY(view->model()->index(row, 0).data().toString() != chosen);
    }

    // Thousands are grouped with a point, in both numbers. The caption is made without a window or
    // a running transfer.
    void progressCaption()
    {
        QCOMPARE(SendProgress::caption(1234, 10000), QStringLiteral("Enviando 1.234 de 10.000"));
    }

    void sendButtonsWaitForTheRunningTransfer()
    {
        m_console->link().btIniciarClick();
        QVERIFY(m_ports.first()->isOpen());
        transfers().satList().generate(QStringLiteral("3"));
        // The terminal's message starts the sending of the SAT list. Nothing more is fed
        // afterwards, and the transfer is expected to stand at record 1 of 3 while the buttons are
        // checked.
        m_ports.first()->feed("01;60;\r");
        auto *progress = m_window->findChild<SendProgress *>();
        QVERIFY(progress);
        QTRY_VERIFY(progress->isVisible());
        // All four send buttons are held back, not just the one of the list being sent.
        for (const char *name : { "btnEnviarLista", "btnEnviarHor", "btnEnvSinaleiros", "btnEnviarListaSAT" })
            QVERIFY2(!control<QPushButton>(name)->isEnabled(), name);
        QTRY_COMPARE(progress->findChild<QLabel *>("lbEnviando")->text(), QStringLiteral("Enviando 1 de 3"));
        QTest::mouseClick(progress->findChild<QPushButton *>("btnCancelarEnvio"), Qt::LeftButton);
        // Checked without waiting: the cancel click itself must stop the sender and hide the
        // window before it returns.
        QVERIFY(!transfers().sender().isRunning());
        QVERIFY(!progress->isVisible());
        for (const char *name : { "btnEnviarLista", "btnEnviarHor", "btnEnvSinaleiros", "btnEnviarListaSAT" })
            QVERIFY2(control<QPushButton>(name)->isEnabled(), name);
        // One message says how far it got, without holding anything up.
        QCOMPARE(m_operator.shown.size(), 1);
        // Only the start of the text is compared, so whatever follows the count is left open.
        QVERIFY2(m_operator.shown[0].text.startsWith(
                     QStringLiteral("Envio de \"Lista SAT\" ao terminal COM1 cancelado: 1 de 3 registros enviados.")),
            qPrintable(m_operator.shown[0].text));
        QVERIFY(!m_operator.shown[0].waited);
    }

    void escapeCancelsTheTransfer()
    {
        m_console->link().btIniciarClick();
        transfers().satList().generate(QStringLiteral("3"));
        m_ports.first()->feed("01;60;\r");
        auto *progress = m_window->findChild<SendProgress *>();
        QTRY_VERIFY(progress->isVisible());
        // Escape must do more than close the window: the sender has to stop as well, so both are
        // checked.
        QTest::keyClick(progress, Qt::Key_Escape);
        QVERIFY(!transfers().sender().isRunning());
        QVERIFY(!progress->isVisible());
    }
};

// Supplies main() with the application object. The moc output is included after it because a class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestTablePages)
#include "tst_tablepages.moc"
