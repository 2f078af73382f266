// The main window offscreen: controls and settings follow each other both ways, the rules
// show in the widgets, the shortcut, the password check and the closing question.
#include "Clock.h"
#include "FixedPeriod.h"
#include "RawTerminal.h"
#include "SettingNamed.h"
#include "bio/ui/TFormBackup.h"
#include "ScriptedOperator.h"
#include "ShownText.h"
#include "WidgetRoom.h"
#include "QtPortuguese.h"
#include "config/ui/TFormTexto.h"
#include "link/ui/SerialSetupDialog.h"
#include "maint/ui/TformProgress.h"
#include "shell/Console.h"
#include "tables/TableTransfers.h"
#include "settings/SettingsCatalog.h"
#include "shell/ui/TFormPrincipal.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

// Drives the real main window on top of a real console and compares widgets, settings and link
// after each action. Before each test function, and before each row of a data-driven one, QtTest
// calls init(), which builds a new folder, console and window; cleanup() takes the last two down
// again, so tests share no state. The tests find widgets by object name, act on them as a user
// would or write a setting, then look at the other side. Messages and questions go to a scripted
// operator, which records what was shown and gives the answers queued beforehand, so an answer has
// to be queued before the click that asks for it.
class TestWindowControls : public QObject {
    Q_OBJECT

private:
    // Holds the data folder the console is given, where closing the window writes Config.ini.
    // Members are destroyed in reverse order of declaration, so window and console go before the
    // folder, the operator and the clock they were built with.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    // Stands still at 14:05:09 on 15 March 2024, so nothing that takes its time from here depends
    // on when the tests run.
    FixedClock m_clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;

    // Finds a widget anywhere below the window by object name and type. A wrong name or a wrong
    // type both give null, and qFatal then ends the whole test program, so callers use the result
    // without checking it. Where a missing widget is a legal outcome, call findChild directly, as
    // dataFolderInTheStatusBar does.
    template<typename T>
    T *control(const char *name)
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    // Valid between init() and cleanup() only, since it goes through m_console. It gives a
    // reference, so a write here is a write to the settings the window follows.
    Settings &settings() { return m_console->settings(); }

    // The window as the screen shows it once the pending layout changes have run.
    QPixmap picture()
    {
        // A layout change is only posted, not carried out at once. Delivering the pending requests
        // first, for all widgets, keeps the picture from showing old positions.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return m_window->grab();
    }

    // Picks a terminal model as a user would; the number is an index into the list, such as 3 for
    // the Totem ZPT.
    void chooseModel(int model)
    {
        auto *models = control<QComboBox>("cbTipoTeminal");
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user. Both steps are needed: the first moves the list, the second tells the window
        // that somebody chose. The other lists in these tests are worked the same way.
        models->setCurrentIndex(model);
        emit models->activated(model);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Assigned in place, so the object keeps its address while messages and queued answers
        // left by the previous test go away.
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_window->show();
        // Several tests ask for visibility, focus or geometry, which mean little before the window
        // has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first because it was built on a reference to the console. The folder
        // stays until the next init() replaces it or the test object ends.
        m_window.reset();
        m_console.reset();
    }

    void publishedVersionShowsAsText()
    {
        // What the update server publishes is shown as it came, never as markup.
        const QString published = QStringLiteral("<b>9.9.9</b>");
        // Goes in through the setting, so the path from setting to label is tested too.
        m_console->settings().setText(Key::lbVersaoWeb, published);
        QLabel *shown = nullptr;
        // Looks the label up by its text, tags included. If several labels showed the same text,
        // the last one found would be checked.
        for (QLabel *label : m_window->findChildren<QLabel *>()) {
            if (label->text() == published)
                shown = label;
        }
        QVERIFY(shown);
        // A QLabel left at its default, AutoText, would take this string for rich text and show a
        // bold 9.9.9 without the tags.
        QCOMPARE(shown->textFormat(), Qt::PlainText);
    }

    void windowFrame()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("ZPT I & II Configuração v2.1.11"));
        QCOMPARE(m_window->size(), QSize(776, 455));
        // Equal minimum and maximum sizes mean that the user cannot resize the window, which is
        // also why it has no size grip.
        QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
        QVERIFY(!m_window->statusBar()->isSizeGripEnabled());
        const QStringList captions { "Comunicação", "Configurações", "Manutenção / Coleta",
            "Lista de Acesso", "Historico de Acessos", "Lista Offline", "Horários",
            "Sinaleiros", "SAT" };
        QTabWidget *pages = m_window->pages();
        // The count comes first: with it settled, the loop below compares each page with a caption
        // and leaves no page out.
        QCOMPARE(pages->count(), captions.size());
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(pages->tabText(i), captions[i]);
        QCOMPARE(pages->currentIndex(), 0);
        // No model yet: the SAT page and the second-generation pages are hidden.
        QVERIFY(!pages->isTabVisible(8));
        // Page indexes follow the caption list above and do not shift when a tab is hidden: 5 is
        // "Lista Offline" and 8 is "SAT".
        QVERIFY(!pages->isTabVisible(5));

        const QList<QAction *> menus = m_window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&Arquivo"));
        QCOMPARE(menus[1]->text(), QStringLiteral("Aj&uda"));
        // The six pages and windows first, each with its own mnemonic, then our own items.
        QStringList items;
        // Holds the letters already taken, in lower case, so that "&C" and "&c" count as the same
        // key.
        QSet<QChar> mnemonics;
        for (QAction *item : menus[0]->menu()->actions()) {
            if (item->isSeparator())
                continue;
            // The mnemonic is the character after the ampersand: in a text such as "Aj&uda" the
            // mark is at 2 and the letter at 3 is "u". An item without a mark fails by name before
            // the position is used.
            const qsizetype mark = item->text().indexOf(u'&');
            QVERIFY2(mark >= 0, qPrintable(item->text()));
            QVERIFY2(!mnemonics.contains(item->text().at(mark + 1).toLower()), qPrintable(item->text()));
            mnemonics.insert(item->text().at(mark + 1).toLower());
            // Works on a copy, because remove() changes the string it is called on.
            items << QString(item->text()).remove(u'&');
        }
        QCOMPARE(items,
            QStringList({ "Comunicação", "Configuração", "Lista de Acesso", "Historico de Acesso",
                "Dados Recebido/Enviados", "Manutenção", "Terminais Conectados", "Sair" }));
        // The index counts every action of the menu, separators too. The action at 3 has to open
        // the access history, page 4 in the caption list.
        menus[0]->menu()->actions()[3]->trigger();
        QCOMPARE(pages->currentIndex(), 4);
        QCOMPARE(m_window->statusPanel(0)->width(), 200);
        QCOMPARE(m_window->statusPanel(1)->width(), 50);
    }

    // An installed copy names its data folder in the status bar; a copy beside its data does not.
    void dataFolderInTheStatusBar()
    {
        // The panel does not exist until showDataFolder() is called, which is the case of a copy
        // beside its data. control() would end the program here instead of reporting null.
        QVERIFY(!m_window->findChild<QLabel *>("DataFolderPanel"));
        const QString folder = "/home/operador-da-portaria-principal/.local/share/"
                               "zpt2config/uma-pasta-com-um-nome-bem-comprido-para-caber/dados";
        m_window->showDataFolder(folder);
        auto *label = m_window->findChild<QLabel *>("DataFolderPanel");
        QVERIFY(label);
        // The tooltip carries the whole path, so nothing is lost when the visible text is
        // shortened. The next check wants both ends of the path kept, which leaves the middle as
        // the place to cut.
        QCOMPARE(label->toolTip(), "Dados em " + folder);
        QVERIFY2(label->text().startsWith("Dados em /home/") && label->text().endsWith("/dados"),
            qPrintable(label->text()));
        // The new panel gets its place only when the posted layout request is handled; the
        // measurements below need that to have happened.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(label->isVisible());
        // Cut to fit: the window keeps its size and the two panels keep theirs.
        QCOMPARE(m_window->size(), QSize(776, 455));
        // The point at x equal to the label's width lies one pixel past its right edge. Mapped
        // into the window it may equal the window's width, hence the "less than or equal".
        QVERIFY2(label->mapTo(m_window.get(), QPoint(label->width(), 0)).x() <= m_window->width(),
            qPrintable(QString::number(label->geometry().right())));
        // The shortened text has to fit the label as drawn in its font, otherwise the widget would
        // clip it a second time.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
        QCOMPARE(m_window->statusPanel(0)->width(), 200);
        QCOMPARE(m_window->statusPanel(1)->width(), 50);
    }

    void activationFocusesTheStartButton()
    {
        m_window->activateWindow();
        // Keyboard focus belongs to the active window only, so hasFocus() could not become true
        // before this. The focus itself may arrive a little later, so the next check keeps trying
        // for up to two seconds.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("btIniciar")->hasFocus(), 2000);
        QCOMPARE(shownText(control<QPushButton>("btIniciar")), QStringLiteral("Iniciar Comunicação"));
    }

    void controlAndSettingFollowEachOther()
    {
        // Checks both directions for three kinds of control: an action on the widget has to change
        // the setting, and a write to the setting has to change the widget. The page is made
        // current first, so that the check box is on screen for the mouse click.
        m_window->pages()->setCurrentIndex(1);
        auto *keyboard = control<QCheckBox>("ckTeclado");
        QVERIFY(keyboard->isChecked());
        // Clicks near the left edge, at half height, where the box itself is. A check box reacts
        // only over its box and caption, and the centre of a wide one can lie beyond both.
        QTest::mouseClick(keyboard, Qt::LeftButton, {}, QPoint(4, keyboard->height() / 2));
        QVERIFY(!settings().flag(Key::ckTeclado));
        QVERIFY(!control<QComboBox>("cbTeclado")->isEnabled());
        settings().setFlag(Key::ckTeclado, true);
        QVERIFY(keyboard->isChecked());
        QVERIFY(control<QComboBox>("cbTeclado")->isEnabled());

        auto *password = control<QLineEdit>("edSenha");
        // With everything selected, the first key replaces the old password. The field takes six
        // characters, so of "1234567" the 7 is refused and the setting holds "123456".
        password->selectAll();
        QTest::keyClicks(password, "1234567");
        QCOMPARE(settings().text(Key::edSenha), QStringLiteral("123456"));
        settings().setText(Key::edSenha, QStringLiteral("654321"));
        QCOMPARE(password->text(), QStringLiteral("654321"));

        auto *memory = control<QComboBox>("cbMemCheia");
        memory->setCurrentIndex(1);
        emit memory->activated(1);
        QCOMPARE(settings().index(Key::cbMemCheia), 1);
        settings().setIndex(Key::cbMemCheia, 0);
        QCOMPARE(memory->currentIndex(), 0);
    }

    void radioChoicesStayExclusive()
    {
        settings().setFlag(Key::ckLiberaGiro, true);
        auto *both = control<QRadioButton>("rbAmbos");
        auto *clockwise = control<QRadioButton>("rbHorario");
        // Clockwise is the choice that a new set of settings starts with. The click on the other
        // button has to clear it in the widget and in the settings alike, since both are kept per
        // button.
        QVERIFY(clockwise->isChecked());
        both->click();
        QVERIFY(settings().flag(Key::rbAmbos));
        QVERIFY(!settings().flag(Key::rbHorario));
        QVERIFY(!clockwise->isChecked());
        both->click(); // a chosen button stays chosen
        QVERIFY(both->isChecked());
        QVERIFY(settings().flag(Key::rbAmbos));
    }

    void modelChoiceShowsItsFrames()
    {
        chooseModel(3); // Totem ZPT
        // isVisibleTo() asks whether the widget would show along with the window. A page that is
        // not current is hidden by the tab widget, so its contents answer false; these frames are
        // tested while the first page is current.
        QVERIFY(control<QGroupBox>("gbExpedirTicket")->isVisibleTo(m_window.get()));
        QVERIFY(!control<QGroupBox>("gbLiberacaoBraco")->isVisibleTo(m_window.get()));
        // The model also changes the captions inside a list, not only which frames show.
        QCOMPARE(control<QComboBox>("cbTeclado")->itemText(0), QStringLiteral("P - Principal"));

        m_window->pages()->setCurrentIndex(1);
        // Follows a chain of rules: ticking ckProx2 enables ckTotem, and ticking ckCofreColetor
        // then unticks ckProx2, which leaves ckTotem disabled again, and EdDigitos with it.
        control<QCheckBox>("ckProx2")->click();
        QVERIFY(control<QCheckBox>("ckTotem")->isEnabled());
        control<QCheckBox>("ckCofreColetor")->click();
        QVERIFY(!control<QCheckBox>("ckProx2")->isChecked());
        QVERIFY(!control<QCheckBox>("ckTotem")->isEnabled());
        QVERIFY(!control<QLineEdit>("EdDigitos")->isEnabled());

        chooseModel(2); // Catraca ZPT II shows the offline tables
        QVERIFY(m_window->pages()->isTabVisible(5));
        QVERIFY(!m_window->pages()->isTabVisible(8));
    }

    // One row per terminal model, and one for the first run without a model.
    static void modelRows()
    {
        QTest::addColumn<int>("model");
        // The value -1 is not an index: the tests that read it skip chooseModel() and leave the
        // window as on a first run.
        QTest::newRow("no model") << -1;
        // Rows come from the catalogue, so a model added there is tested without a change here.
        const QStringList &models = SettingsCatalog::terminalModels();
        for (int model = 0; model < models.size(); ++model)
            QTest::newRow(qPrintable(models[model])) << model;
    }

    // QtTest joins a test to its rows by name alone: this slot has to keep the name of the test
    // plus "_data".
    void tabBarShowsEveryVisiblePage_data() { modelRows(); }

    // Whichever page is current, every visible page has its whole tab, caption included, in
    // sight: the pages cannot be reached otherwise.
    void tabBarShowsEveryVisiblePage()
    {
        QFETCH(int, model);
        if (model >= 0)
            chooseModel(model);
        QTabWidget *pages = m_window->pages();
        QTabBar *bar = pages->tabBar();
        // Measures all tabs again for each current page, because a tab bar short of room scrolls
        // to the current tab and moves the others. One pass with the first page current would miss
        // that.
        for (int current = 0; current < pages->count(); ++current) {
            if (!pages->isTabVisible(current))
                continue;
            pages->setCurrentIndex(current);
            QVERIFY(bar->geometry().right() <= pages->width());
            for (int tab = 0; tab < pages->count(); ++tab) {
                if (!pages->isTabVisible(tab))
                    continue;
                const QRect rect = bar->tabRect(tab);
                const QString where = QStringLiteral("tab %1 %2 with page %3 current")
                                          .arg(tab).arg(pages->tabText(tab)).arg(current);
                // Positions are relative to the bar, and right() is the last pixel inside the
                // rectangle. In a bar 700 pixels wide, a tab may therefore end at 699 but not at
                // 700.
                QVERIFY2(rect.left() >= 0 && rect.right() < bar->width(), qPrintable(where));
                // Strictly wider than its caption: a tab exactly as wide as the text would leave
                // no space at its sides.
                QVERIFY2(rect.width() > bar->fontMetrics().horizontalAdvance(pages->tabText(tab)),
                    qPrintable(where));
                // The middle of the tab has to lead back to the same index, hidden pages included
                // in the count.
                QCOMPARE(bar->tabAt(rect.center()), tab);
            }
        }
    }

    void nothingIsSqueezed_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("interfaceIndex");
        // Pairs each interface with no model and with each model. The first row is "no model,
        // serial" with -1 and 0; with n models there are 2 x (n + 1) rows.
        for (int interfaceIndex : { 0, 1 }) {
            const char *interfaceName = interfaceIndex == 0 ? "serial" : "Ethernet";
            QTest::addRow("no model, %s", interfaceName) << -1 << interfaceIndex;
            const QStringList &models = SettingsCatalog::terminalModels();
            for (int model = 0; model < models.size(); ++model)
                QTest::addRow("%s, %s", qPrintable(models[model]), interfaceName)
                    << model << interfaceIndex;
        }
    }

    // On the three pages of controls, for every model and interface, every control gets the
    // room its caption or value needs, lists show each of their entries whole, and nothing
    // reaches past its page.
    void nothingIsSqueezed()
    {
        QFETCH(int, model);
        QFETCH(int, interfaceIndex);
        if (model >= 0)
            chooseModel(model);
        auto *interfaceList = control<QComboBox>("cbInterface");
        // Swaps the serial and Ethernet panels, so each of them has its room checked with each
        // model.
        interfaceList->setCurrentIndex(interfaceIndex);
        emit interfaceList->activated(interfaceIndex);
        // Every frame that a rule may show, so that none hides a lack of room.
        settings().setVisible(Key::gbRotate, true);
        QTabWidget *pages = m_window->pages();
        for (int index : { 0, 1, 2 }) {
            pages->setCurrentIndex(index);
            QWidget *page = pages->widget(index);
            // Making a page current only posts its layout. Measured before that runs, controls
            // could still have the sizes of an earlier state.
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // Collects the complaints of a page as a list, so one failure names them all together
            // with the page's caption.
            const QStringList problems = squeezed(page);
            QVERIFY2(problems.isEmpty(),
                qPrintable(pages->tabText(index) + ": " + problems.join(QStringLiteral("; "))));
        }
    }

    // "Coleta ZPT " with a red bold "2" right after the caption, shown with its frame.
    void secondGenerationCollectionMark()
    {
        chooseModel(2);
        m_window->pages()->setCurrentIndex(2);
        auto *frame = control<QGroupBox>("gbColetaZPT2");
        QCOMPARE(frame->title(), QStringLiteral("Coleta ZPT "));
        auto *mark = control<QLabel>("lbColetaZPT2");
        // The position of the mark is compared below, so the layout of the frame just shown has to
        // be finished first.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(mark->text(), QStringLiteral("2"));
        QVERIFY(mark->font().bold());
        QCOMPARE(mark->palette().color(QPalette::WindowText), QColor(Qt::red));
        QVERIFY(mark->isVisible());
        QCOMPARE(mark->parentWidget(), frame);
        // On the caption's line, just after its text.
        const int captionEnd = frame->fontMetrics().horizontalAdvance(frame->title());
        // The mark may start from 0 to 12 pixels after the caption. With a caption 70 pixels wide,
        // x may be 70 to 82: less would cover the text, more would look like a separate label.
        QVERIFY2(mark->x() >= captionEnd && mark->x() <= captionEnd + 12,
            qPrintable(QStringLiteral("mark at %1, caption ends at %2").arg(mark->x()).arg(captionEnd)));
        // Keeps the mark up at the height of the title: its lower edge has to stay above a limit
        // one text line below the top of the frame's contents.
        QVERIFY(mark->geometry().bottom() < frame->contentsRect().top() + frame->fontMetrics().height());
        // The first model does not have this frame, and the mark has to disappear with it.
        chooseModel(0);
        QVERIFY(!mark->isVisible());
    }

    void doorStateColours_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("open") << "Porta Aberta" << QColor(Qt::red);
        QTest::newRow("closed") << "Porta Fechada" << QColor(Qt::blue);
    }

    void doorStateColours()
    {
        QFETCH(QString, state);
        QFETCH(QColor, colour);
        // Only the text is written. The colour has to follow from it by a rule in the window: red
        // for "Porta Aberta", blue for "Porta Fechada", and bold for both.
        settings().setText(Key::lbStatusPorta, state);
        auto *label = control<QLabel>("lbStatusPorta");
        QCOMPARE(label->text(), state);
        QCOMPARE(label->palette().color(QPalette::WindowText), colour);
        QVERIFY(label->font().bold());
    }

    void interfaceChoiceSwapsPanels()
    {
        auto *serial = control<QWidget>("pnSerial");
        auto *ethernet = control<QWidget>("pnEthernet");
        // Serial is the interface a new set of settings starts with. After the change exactly one
        // of the two panels shows again, and the fields inside follow their panel.
        QVERIFY(serial->isVisibleTo(m_window.get()));
        QVERIFY(!ethernet->isVisibleTo(m_window.get()));
        auto *choice = control<QComboBox>("cbInterface");
        choice->setCurrentIndex(1);
        emit choice->activated(1);
        QVERIFY(!serial->isVisibleTo(m_window.get()));
        QVERIFY(ethernet->isVisibleTo(m_window.get()));
        QVERIFY(control<QLineEdit>("edIP")->isVisibleTo(m_window.get()));
        QVERIFY(!control<QComboBox>("cbTerminal")->isVisibleTo(m_window.get()));
    }

    void communicationControls()
    {
        auto *choice = control<QComboBox>("cbInterface");
        choice->setCurrentIndex(1);
        emit choice->activated(1);
        // Port 0 asks the system for any free port, so the test cannot collide with a program that
        // already listens. The real number is read back from the link after the start, and only
        // then can a terminal connect.
        settings().setText(Key::edPortaTCP, QStringLiteral("0"));
        auto *start = control<QPushButton>("btIniciar");
        start->click();
        QCOMPARE(shownText(start), QStringLiteral("Parar Comunicação"));
        // The interface cannot be changed while communication runs; it opens again after the stop
        // below.
        QVERIFY(!choice->isEnabled());

        RawTerminal terminal;
        QVERIFY(terminal.connectTo(m_console->link().listeningPort()));
        auto *list = control<QListWidget>("ListBoxTerminais");
        // The connection is accepted in the event loop, so the list fills some time after
        // connectTo() returns. The check retries for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 5000);
        QCOMPARE(list->item(0)->text(), QStringLiteral("127.0.0.1"));
        // Emits the signal of a double click on the entry, which copies the terminal's address to
        // the field that names the one to talk to.
        emit list->itemDoubleClicked(list->item(0));
        QCOMPARE(control<QLineEdit>("edIP")->text(), QStringLiteral("127.0.0.1"));

        start->click();
        QCOMPARE(shownText(start), QStringLiteral("Iniciar Comunicação"));
        QVERIFY(choice->isEnabled());
        // Stopping empties the list as well, though the terminal object of the test still exists.
        QCOMPARE(list->count(), 0);
    }

    void parameterButtons()
    {
        auto *choice = control<QComboBox>("cbInterface");
        choice->setCurrentIndex(1);
        emit choice->activated(1);
        settings().setText(Key::edPortaTCP, QStringLiteral("0"));
        control<QPushButton>("btIniciar")->click();
        RawTerminal terminal;
        // A reference, not a copy, so bytes that arrive later are seen through it.
        const QByteArray &received = terminal.received;
        QVERIFY(terminal.connectTo(m_console->link().listeningPort()));
        auto *list = control<QListWidget>("ListBoxTerminais");
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 5000);
        // Chooses the connected terminal as the target, so the messages at the end can name
        // 127.0.0.1.
        emit list->itemDoubleClicked(list->item(0));

        // A short password would move every later field: nothing goes out.
        auto *password = control<QLineEdit>("edSenha");
        password->setText(QStringLiteral("123"));
        control<QPushButton>("btEnviarParametros")->click();
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("A senha deve conter 6 dígitos."));

        password->setText(QStringLiteral("112233"));
        control<QPushButton>("btEnviarParametros")->click();
        control<QPushButton>("btReceberParametros")->click();
        // What both clicks have to put on the line, in order and with nothing between: the
        // parameters, then the request "01;28;" with its carriage return. Looking for the joined
        // text also proves the order of sending.
        const QByteArray packet
            = m_console->parameterBlock().parametrosPacket().text.toLatin1() + "01;28;\r";
        // Makes sure that the expected packet holds the new password; without this the comparison
        // could succeed on a packet built from old values.
        QVERIFY(packet.contains(";112233;"));
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(packet), 5000);
        // Tested after the good packet has arrived: anything sent by the refused click would have
        // come before it.
        QVERIFY(!received.contains(";123;"));

        // The terminal's answer, with the same "01;28;" at its start as the request. The password
        // is the fourteenth field, 445566, and its arrival in the edit field shows that the answer
        // was taken apart and stored.
        terminal.send("01;28;1;I;0;I;0;I;0;I;D;1;10;445566;0;10;0;0;0;E;10;0;0;0;03;0;0;I;0;0;0;I;"
                       "\r");
        QTRY_COMPARE_WITH_TIMEOUT(password->text(), QStringLiteral("445566"), 5000);
        // Each button ends with its own message, naming the terminal.
        QCOMPARE(m_operator.shown.size(), 3);
        QCOMPARE(m_operator.shown[1].text, QStringLiteral("Parâmetros enviados ao terminal 127.0.0.1."));
        QCOMPARE(m_operator.shown[2].text, QStringLiteral("Parâmetros recebidos do terminal 127.0.0.1."));
    }

    void serialPortSetup()
    {
        // Starts from the stored settings of port 2 and changes only the port name. The queued
        // value stands for what a user would have confirmed in the dialog.
        SerialSettings edited = settings().serialPort(2);
        edited.port = QStringLiteral("/dev/pts/3");
        m_operator.serialEdits.enqueue(edited);
        control<QPushButton>("btConfigurar2")->click();
        QCOMPARE(settings().serialPort(2).port, QStringLiteral("/dev/pts/3"));
        // The second button must leave the first port alone.
        QCOMPARE(settings().serialPort(1).port, QStringLiteral("COM1"));
        m_operator.serialEdits.enqueue(std::nullopt); // cancelled
        control<QPushButton>("btConfigurar2")->click();
        QCOMPARE(settings().serialPort(2).port, QStringLiteral("/dev/pts/3"));
    }

    void rotationFrameShortcut()
    {
        // The frame is on the third page and would count as hidden on any other, whatever the
        // shortcut did.
        m_window->pages()->setCurrentIndex(2);
        auto *frame = control<QGroupBox>("gbRotate");
        QVERIFY(!frame->isVisibleTo(m_window.get()));
        QWidget *target = control<QLineEdit>("edLinha1");
        target->setFocus();
        // With Shift added it is another key combination and must do nothing. The exact one then
        // shows the frame, and pressing it again hides it.
        QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(!frame->isVisibleTo(m_window.get()));
        QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(frame->isVisibleTo(m_window.get()));
        QCOMPARE(target->property("text").toString(), settings().text(Key::edLinha1)); // no "b" typed
        QTest::keyClick(target, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!frame->isVisibleTo(m_window.get()));
    }

    // Two ways to treat a character that is no digit. Where letters are dropped, "1a2" gives "12".
    // In edTempoRele a letter erases: "12", then x takes away the 2, then 3 makes "13".
    void digitFilters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("release time drops letters") << "edTempoGiro" << "1a2" << "12";
        QTest::newRow("relay time erases on a letter") << "edTempoRele" << "12x3" << "13";
        QTest::newRow("search time drops letters") << "edTempoRevista" << "0-7" << "07";
    }

    void digitFilters()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        auto *line = m_window->findChild<QLineEdit *>(field);
        QVERIFY(line);
        line->clear();
        // Sends one key at a time, because the filters act on each key as it comes; setText()
        // would go past the keys altogether.
        QTest::keyClicks(line, typed);
        QCOMPARE(line->text(), result);
        // Widget and setting share one name, so the row's field name finds both.
        QCOMPARE(settings().text(keyNamed(field)), result);
    }

    void inputFieldsHoldWhatThePacketCarries_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("kept");
        QTest::newRow("release time") << "edTempoGiro" << "99";
        QTest::newRow("relay time") << "edTempoRele" << "99";
        QTest::newRow("message time") << "edMsgTempo" << "99";
        QTest::newRow("door-open warning") << "edtTempoFecha" << "99";
        QTest::newRow("offline turn time") << "edTempoAcesso" << "99";
        QTest::newRow("software wait") << "edTimeOut" << "99";
        QTest::newRow("search time") << "edTempoRevista" << "99";
        QTest::newRow("terminal number") << "edNumeroTerminal" << "99";
    }

    // Types eleven nines into fields that take two digits: the first two stay and the other nine
    // are refused. The setting has to hold the same "99", not the longer text.
    void inputFieldsHoldWhatThePacketCarries()
    {
        QFETCH(QString, field);
        QFETCH(QString, kept);
        auto *line = m_window->findChild<QLineEdit *>(field);
        QVERIFY(line);
        line->clear();
        QTest::keyClicks(line, QStringLiteral("99999999999"));
        QCOMPARE(line->text(), kept);
        QCOMPARE(settings().text(keyNamed(field)), kept);
    }

    void searchDegreeStaysInItsRange()
    {
        auto *degree = control<QSpinBox>("edRevGrau");
        QCOMPARE(degree->maximum(), 99);
        // Written past the spin box, straight into the settings, 500 has to come back as 99. The
        // limit therefore holds for the setting itself, not only for what is typed.
        settings().setInteger(Key::edRevGrau, 500);
        QCOMPARE(settings().integer(Key::edRevGrau), 99);
        QCOMPARE(degree->value(), 99);
        QCOMPARE(control<QLabel>("lbRevGrau")->text(), QStringLiteral("- Alto"));
    }

    void fieldSeparatorsAreDropped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("display line 1") << "edMsg1";
        QTest::newRow("display line 2") << "edMsg2";
        QTest::newRow("minute message line 1") << "edLinha1";
        QTest::newRow("minute message line 2") << "edLinha2";
        QTest::newRow("password") << "edSenha";
    }

    // Typed or pasted, ";" and line breaks never reach a text that goes into a packet field.
    void fieldSeparatorsAreDropped()
    {
        QFETCH(QString, field);
        auto *line = m_window->findChild<QLineEdit *>(field);
        QVERIFY(line);
        line->clear();
        // Typing "A;B" leaves "AB" with the cursor at 2. The paste then goes in there, loses both
        // semicolons, the carriage return and the line feed, and adds "CD", so the text is "ABCD"
        // and the cursor stands at 4.
        QTest::keyClicks(line, QStringLiteral("A;B"));
        QCOMPARE(line->text(), QStringLiteral("AB"));
        QGuiApplication::clipboard()->setText(QStringLiteral(";C\rD\n;"));
        line->paste();
        QCOMPARE(line->text(), QStringLiteral("ABCD"));
        QCOMPARE(line->cursorPosition(), 4);
        QCOMPARE(settings().text(keyNamed(field)), QStringLiteral("ABCD"));
    }

    // Leaving the terminal number sets the prefix even when the number was not changed.
    void leavingTheTerminalNumberSetsThePrefix()
    {
        // The rule hangs on the field losing focus, and focus changes need an active window.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *terminal = control<QComboBox>("cbTerminal");
        // The second entry gives prefix "02", different from the "01" that the number field holds.
        // Without that difference, leaving the unchanged field would prove nothing.
        terminal->setCurrentIndex(1);
        emit terminal->activated(1);
        QCOMPARE(m_console->link().terminalPrefix(), QStringLiteral("02"));
        auto *choice = control<QComboBox>("cbInterface");
        choice->setCurrentIndex(1);
        emit choice->activated(1);
        auto *number = control<QLineEdit>("edNumeroTerminal");
        QCOMPARE(number->text(), QStringLiteral("01"));
        number->setFocus(Qt::TabFocusReason);
        // The field has to have the focus before it can lose it, so the test waits for that before
        // moving on.
        QTRY_VERIFY_WITH_TIMEOUT(number->hasFocus(), 2000);
        control<QLineEdit>("edIP")->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(m_console->link().terminalPrefix(), QStringLiteral("01"), 2000);

        number->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(number->hasFocus(), 2000);
        // A single digit is filled up to two when the field is left: "5" becomes "05" in the field
        // and in the prefix.
        number->setText(QStringLiteral("5"));
        control<QLineEdit>("edIP")->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(m_console->link().terminalPrefix(), QStringLiteral("05"), 2000);
        QCOMPARE(number->text(), QStringLiteral("05"));
    }

    void shortPasswordIsReportedWhenLeft()
    {
        m_window->pages()->setCurrentIndex(1);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *password = control<QLineEdit>("edSenha");
        password->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(password->hasFocus(), 2000);
        password->setText(QStringLiteral("12345"));
        // Leaving with five digits has to bring one message and then put the cursor back in the
        // password field. The focus returns after the message, hence the second wait.
        control<QLineEdit>("edTimeOut")->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(m_operator.shown.size(), 1, 2000);
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("A senha deve conter 6 dígitos."));
        QTRY_VERIFY_WITH_TIMEOUT(password->hasFocus(), 2000);

        password->setText(QStringLiteral("123456"));
        control<QLineEdit>("edTimeOut")->setFocus(Qt::TabFocusReason);
        expectQuietFor(50);
        // Still the one message from before: six digits pass, so leaving the field the second time
        // says nothing.
        QCOMPARE(m_operator.shown.size(), 1);
    }

    // The firmware buttons reach the update; the progress window follows its upload.
    void firmwareButtonsAndProgressWindow()
    {
        // Names a file that does not exist, so both buttons can be pressed without any upload
        // starting.
        settings().setText(Key::edArquivo, m_dir->filePath("missing.hex"));
        // Answers "no" to the question of the first button. The second button then gets as far as
        // the check of the file, which shows its own message, and btAtualizar stays usable.
        m_operator.answers.enqueue(false);
        control<QPushButton>("btAtualizar")->click();
        QCOMPARE(m_operator.shown.last().text, QStringLiteral("Deseja realmente atualizar o equipamento?"));
        control<QPushButton>("Button2")->click();
        QCOMPARE(m_operator.shown.last().text, QStringLiteral("Verifique se o arquivo informado realmente existe."));
        QVERIFY(control<QPushButton>("btAtualizar")->isEnabled());

        FirmwareUpdate &update = m_console->firmwareUpdate();
        // From here on the signals of the update are emitted by hand, so buttons and progress
        // window can be tested without a terminal or a firmware file.
        emit update.runningChanged(true);
        QVERIFY(!control<QPushButton>("btAtualizar")->isEnabled());
        emit update.runningChanged(false);
        QVERIFY(control<QPushButton>("btAtualizar")->isEnabled());

        // A local object with the window as parent: it is destroyed at the end of this function,
        // before cleanup() deletes the window, and so is not deleted twice.
        TformProgress progress(m_window.get());
        progress.follow(update);
        // The number is the total of steps: the start shows the window with 12 as its maximum, and
        // each later progress value is set against that.
        emit update.uploadStarted(12);
        QVERIFY(progress.isVisible());
        QCOMPARE(progress.progressBar()->maximum(), 12);
        emit update.progressChanged(5);
        QCOMPARE(progress.progressBar()->value(), 5);
        emit update.uploadEnded();
        QVERIFY(!progress.isVisible());

        // Esc and closing the window cancel, as "Cancelar" does; the end of an upload does not.
        QSignalSpy cancelled(&progress, &TformProgress::cancelRequested);
        QVERIFY(cancelled.isEmpty());
        // Each way of cancelling hides the window, so the upload is started again before the next
        // one is tried. The spy counts one request per way: 1 after Esc, 2 after close().
        emit update.uploadStarted(12);
        QTest::keyClick(&progress, Qt::Key_Escape);
        QCOMPARE(cancelled.size(), 1);
        QVERIFY(!progress.isVisible());
        emit update.uploadStarted(12);
        progress.close();
        QCOMPARE(cancelled.size(), 2);
    }

    void closingAsksAndNoKeepsTheWindow()
    {
        m_operator.answers.enqueue(false);
        // close() returns false when the window refuses to close. After a "no" it stays on screen
        // and nothing is saved; only the "yes" further down lets it close and leaves Config.ini in
        // the data folder.
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());
        QVERIFY(!QFile::exists(m_dir->filePath("Config.ini")));
        m_operator.answers.enqueue(true);
        QVERIFY(m_window->close());
        QVERIFY(QFile::exists(m_dir->filePath("Config.ini")));
    }

    // Writes a picture of every page for a person to look at (set ZPT_SCREENSHOTS=folder).
    void fingerprintRemovalChoices()
    {
        // The red is read from the style sheet, not from the palette as with the door state,
        // because that is where these widgets carry it.
        auto isRed = [](QWidget *widget) { return widget->styleSheet().contains("red"); };
        auto *byId = control<QRadioButton>("rbRemoverID");
        auto *listed = control<QRadioButton>("rbRemoverTxt");
        auto *id = control<QLineEdit>("edRemoverID");
        // Before a choice is made, the number field and the execute button are both disabled. Each
        // choice then enables its own input, the execute button, and turns only its own captions
        // red.
        QVERIFY(!id->isEnabled());
        QVERIFY(!control<QPushButton>("btnExecutarDigital")->isEnabled());
        listed->click();
        QVERIFY(control<QPushButton>("btnAbrirTxt")->isEnabled());
        QVERIFY(control<QPushButton>("btnExecutarDigital")->isEnabled());
        QVERIFY(!id->isEnabled());
        QVERIFY(isRed(listed) && isRed(control<QLabel>("lbTxt")));
        QVERIFY(!isRed(byId) && !isRed(control<QLabel>("lbDir")));
        byId->click();
        QVERIFY(id->isEnabled());
        QVERIFY(!control<QPushButton>("btnAbrirTxt")->isEnabled());
        QVERIFY(isRed(byId) && !isRed(listed) && !isRed(control<QLabel>("lbTxt")));
        // A letter acts as Backspace.
        QTest::keyClicks(id, "12x3");
        // The field shows its filter through the setting: "12", x takes away the 2, and 3 makes
        // "13".
        QCOMPARE(settings().text(Key::edRemoverID), "13");
    }

    void fingerprintAndUpdateButtons()
    {
        control<QPushButton>("BitBtn1")->click();
        control<QPushButton>("btnLimparModulo")->click();
        control<QPushButton>("btnVerificarAt")->click(); // no update server set
        // Messages are compared by position, so the three clicks have to report in the order they
        // were made. The wait allows for one that arrives through the event loop.
        QTRY_COMPARE(m_operator.shown.size(), 3);
        QCOMPARE(m_operator.shown.at(0).text, "Informe o local das digitais.");
        QCOMPARE(m_operator.shown.at(1).title, "Aviso");
        QCOMPARE(m_operator.shown.at(2).text, "Falha na conexão com a Internet.");
    }

    void windowHidesWhileTheFingerprintToolRuns()
    {
        QTemporaryDir program;
        // Puts a shell script under the file name the program looks for. It sleeps for 0.3
        // seconds, long enough to see the window hidden while it runs.
        QFile tool(program.filePath(DigitalTool::toolFileName()));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nsleep 0.3\n");
        // Closing writes out what is still buffered; the script has to be complete, and then made
        // executable, before the program starts it.
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_console->digitalTool().setProgramFolder(program.path());
        // Set up before the click, so that the end of the tool cannot be missed.
        QSignalSpy ended(&m_console->digitalTool(), &DigitalTool::toolEnded);
        control<QPushButton>("btnAtivarRot")->click();
        // Hidden as soon as click() returns, without a turn of the event loop. When the tool ends,
        // the window comes back on its first page.
        QVERIFY(!m_window->isVisible());
        QVERIFY(ended.wait(5000));
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->pages()->currentIndex(), 0);
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("ZPT_SCREENSHOTS");
        // Without a folder the test counts as skipped and leaves here, before any table is filled.
        if (folder.isEmpty())
            QSKIP("set ZPT_SCREENSHOTS to a folder to get pictures of the pages");
        QDir().mkpath(folder);
        TableTransfers &tables = m_console->tableTransfers();
        // Fills the tables so that their grids do not appear empty in the pictures.
        tables.offlineList().generate(QStringLiteral("3"));
        tables.timeTables().generate(QStringLiteral("2"));
        tables.bellSchedules().generate(QStringLiteral("2"));
        tables.satList().generate(QStringLiteral("3"));
        Table &lista = m_console->tables().lista();
        // A record is written in three steps: insert() opens it, setValue() fills its fields and
        // post() stores it. Values set without the final post() would not be kept.
        QVERIFY(lista.insert());
        lista.setValue("Cracha", QStringLiteral("12345"));
        lista.setValue("Nome", QStringLiteral("MARIA SILVA"));
        QVERIFY(lista.post());
        // Enough history to fill its grid, the newest on top.
        for (int i = 0; i < 40; ++i)
            m_console->accessList().GravaHistorico(QStringLiteral("0000000000012345"),
                i % 7 ? QStringLiteral("Liberado") : QStringLiteral("Não Cadastrado"),
                m_clock.now().addSecs(i * 17), 1 + i % 3, i % 2 ? QStringLiteral("E") : QStringLiteral("S"),
                QStringLiteral("Catraca"));
        // The rows written after the first reach the grid on the next turn of the event loop.
        QCoreApplication::sendPostedEvents();
        // No model (the first run) and then every model; page 1 also with the Ethernet panel.
        for (int model = -1; model < SettingsCatalog::terminalModels().size(); ++model) {
            if (model >= 0)
                chooseModel(model);
            const QString name = model < 0 ? QStringLiteral("none")
                                           : SettingsCatalog::terminalModels()[model];
            // The file name starts with the model's name, with underscores for spaces: "Totem ZPT"
            // gives "Totem_ZPT". The replacement works on a copy, and page numbers in the names
            // start at 1.
            const QString prefix = QStringLiteral("%1/%2").arg(folder, QString(name).replace(' ', '_'));
            QTabWidget *pages = m_window->pages();
            for (int page = 0; page < pages->count(); ++page) {
                if (!pages->isTabVisible(page))
                    continue;
                pages->setCurrentIndex(page);
                QVERIFY(picture().save(QStringLiteral("%1-page%2.png").arg(prefix).arg(page + 1)));
            }
            auto *interfaceList = control<QComboBox>("cbInterface");
            interfaceList->setCurrentIndex(1);
            emit interfaceList->activated(1);
            pages->setCurrentIndex(0);
            QVERIFY(picture().save(QStringLiteral("%1-page1-ethernet.png").arg(prefix)));
            // Back to serial, so that the next model's first page is pictured with the serial
            // panel again.
            interfaceList->setCurrentIndex(0);
            emit interfaceList->activated(0);
        }
        // The SAT page, which every model hides.
        QTabWidget *pages = m_window->pages();
        // SAT is the last page. It is shown just for its picture and hidden again afterwards.
        pages->setTabVisible(pages->count() - 1, true);
        pages->setCurrentIndex(pages->count() - 1);
        QVERIFY(picture().save(QStringLiteral("%1/page-sat.png").arg(folder)));
        pages->setTabVisible(pages->count() - 1, false);
        // An installed copy, which names its data folder in the status bar.
        m_window->showDataFolder(QDir::homePath() + "/.local/share/zpt2config");
        pages->setCurrentIndex(0);
        QVERIFY(picture().save(QStringLiteral("%1/data-folder-status.png").arg(folder)));
        // The hidden service frame, as Ctrl+Alt+B shows it.
        settings().setVisible(Key::gbRotate, true);
        // The frame was made visible through its setting, without the shortcut; the page that
        // holds it still has to be made current for it to appear.
        m_window->pages()->setCurrentIndex(2);
        QVERIFY(picture().save(QStringLiteral("%1/page3-rotation.png").arg(folder)));
        control<QRadioButton>("rbRemoverTxt")->click();
        QVERIFY(picture().save(QStringLiteral("%1/page3-removal-choice.png").arg(folder)));
        TFormBackup backup(m_window.get());
        backup.showStatus(QStringLiteral("Aguarde efetuando restore das Digitais..."));
        QVERIFY(QTest::qWaitForWindowExposed(&backup));
        QVERIFY(backup.grab().save(QStringLiteral("%1/module-backup-status.png").arg(folder)));

        // The dialogs, with Qt's own buttons in Portuguese as the program shows them.
        QVERIFY(QtPortuguese::install(*qApp));
        // Built after the translation is installed, because standard buttons take their text when
        // they are created. The dialogs are opened with show(), not exec(), which would block
        // until somebody closed them.
        SerialSetupDialog serial(settings().serialPort(1), m_window.get());
        serial.show();
        QVERIFY(QTest::qWaitForWindowExposed(&serial));
        QVERIFY(serial.grab().save(QStringLiteral("%1/serial-setup.png").arg(folder)));
        TFormTexto ticket(m_window.get(), m_console->ticketText());
        ticket.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ticket));
        QVERIFY(ticket.grab().save(QStringLiteral("%1/ticket-text.png").arg(folder)));
        TformProgress progress(m_window.get());
        // Values for the picture only: 2400 of 7085 steps fills about a third of the bar.
        progress.progressBar()->setRange(0, 7085);
        progress.progressBar()->setValue(2400);
        progress.show();
        QVERIFY(QTest::qWaitForWindowExposed(&progress));
        QVERIFY(progress.grab().save(QStringLiteral("%1/firmware-progress.png").arg(folder)));
        // Put together here for the picture, because in these tests the real question goes to the
        // scripted operator and no message box opens.
        QMessageBox question(QMessageBox::Question, QStringLiteral("Atenção"),
            QStringLiteral("Deseja realmente finalizar o programa?"),
            QMessageBox::Yes | QMessageBox::No, m_window.get());
        question.show();
        QVERIFY(QTest::qWaitForWindowExposed(&question));
        QVERIFY(question.grab().save(QStringLiteral("%1/closing-question.png").arg(folder)));
    }
};

// Supplies main(), with the application object that widgets need, and runs the slots above. The
// class is declared in a .cpp file, so the output of moc has to be included below it.
QTEST_MAIN(TestWindowControls)
#include "tst_windowcontrols.moc"
