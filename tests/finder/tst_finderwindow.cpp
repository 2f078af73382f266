// The finder's window offscreen, against simulated modules: the frame, the grids after the
// discovery that the first activation runs, the rows that the address checks flag, the list of
// the computer's interfaces, the configuration window and its checks, the "Configurar" button
// and the hidden wait-time window.
#include "FinderTestSupport.h"
#include "IniFile.h"
#include "ui/AddressCheckColours.h"
#include "ui/AddressEdit.h"
#include "ui/FinderApplication.h"
#include "ui/QtFinderOperator.h"
#include "ui/SobreQuorvel.h"
#include "ui/TFormConfigura.h"
#include "ui/TFormPrincipal.h"
#include "ui/TfrmTempo.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

namespace
{

// The simulated modules and the finder under test are given the same two port numbers, so that the
// finder's datagrams reach the simulator. Any further simulator or settings object that a test
// builds has to use them too.
constexpr quint16 kTibboPort = 47141;
constexpr quint16 kSafeSoftPort = 47142;

// Literals with accented letters go through here, because QLatin1String or fromLatin1() would turn
// each byte of a UTF-8 sequence into a character of its own, and "ç" would become two.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// A computer with two networks: the finder starts on the first, the modules' own.
const QList<LocalInterface> kInterfaces { localInterface("lo", "127.0.0.5", "255.255.0.0"),
    localInterface("lo2", "127.1.0.5", "255.255.255.0") };

// What a grid shows of a cell: its background colour (none when the row is not flagged) and
// its tool tip.
QVariant background(QTableView *grid, int row, int column)
{
    // The raw QVariant is returned, not a QColor, because expectPlainRow() has to tell a cell
    // without a colour (an invalid variant) from a cell with one.
    return grid->model()->index(row, column).data(Qt::BackgroundRole);
}

QString toolTip(QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data(Qt::ToolTipRole).toString();
}

// The letter after a single "&", lower case; nothing when the text has no mnemonic.
QString mnemonicOf(const QString &text)
{
    // The bound stops one short of the end, so that text[i + 1] can be read; a lone "&" as the
    // last character therefore counts as no mnemonic.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        // "&&" stands for a literal ampersand, so its second half is stepped over. In "A && &B"
        // the pair at 2 and 3 is passed, the "&" at 5 is found, and the result is "b".
        ++i;
    }
    return QString();
}

// The mnemonics a person can reach in one window or menu, each with the text that carries it.
QStringList mnemonicsOf(const QList<QString> &texts)
{
    QStringList out;
    // An entry looks like "c &Configurar". A text without a mnemonic yields an entry that begins
    // with a space, so it still shows up in the comparison with the expected list instead of
    // vanishing.
    for (const QString &text : texts)
        out.append(mnemonicOf(text) + u' ' + text);
    // Sorting makes the result independent of the order in which the widgets are found, and puts
    // two texts with the same letter next to each other. The lists in mnemonics_data() are written
    // in this order.
    std::sort(out.begin(), out.end());
    return out;
}

// Gathers the texts from three sources: the titles in the menu bar, the buttons, and the labels
// that belong to a field. What stands inside a menu is left to menuTexts(), since those letters
// only compete within the open menu.
QStringList windowTexts(QWidget *window)
{
    QStringList texts;
    // The cast gives null for the dialogs, which have no menu bar; they go straight on to their
    // buttons and labels.
    if (auto *main = qobject_cast<QMainWindow *>(window)) {
        for (QAction *menu : main->menuBar()->actions())
            texts.append(menu->text());
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // isVisibleTo() asks whether the button would show if the window did, so a hidden button
        // takes up no letter. Buttons without a text, such as those with an icon only, have
        // nothing to press with Alt.
        if (button->isVisibleTo(window) && !button->text().isEmpty())
            texts.append(button->text());
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // QLabel treats "&" as a mnemonic only when it has a buddy, the field that the letter
        // moves the focus to; other labels show the character as it is.
        if (label->buddy() && label->isVisibleTo(window))
            texts.append(label->text());
    }
    return texts;
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    return texts;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test, and for each data row, so each one
// starts with a new simulator, finder and window whose first discovery has already ended. A test
// that starts another discovery creates its signal spy before the action, and calls settle() where
// a discovery queued by an activation could disturb what follows.
class TestFinderWindow : public QObject
{
    Q_OBJECT

private:
    // The three are declared in the order in which they depend on each other. Members are
    // destroyed in reverse, so even without cleanup() the window would go before the finder it was
    // built on.
    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<FinderRig> m_rig;
    std::unique_ptr<TFormPrincipal> m_window;

    // Finds a descendant at any depth by its object name and type. A missing one ends the whole
    // test program through qFatal(), so callers use the result without a null check. One name may
    // serve two types: "ToolButton5" is both a QToolButton and a QAction.
    template<typename T> T *child(QObject *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    TFormConfigura *configura() { return m_window->formConfigura(); }

    // Gives an index in the finder's table that the tests also use as the grid's row, so both must
    // keep the same order. With no hardware address the first row with the IP wins; where modules
    // share an address, pass the second argument. The result is -1 when nothing matches.
    int tibboRow(const QString &ip, const QString &mac = QString())
    {
        const auto &rows = m_rig->finder.coletores().rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].ip == ip && (mac.isEmpty() || rows[i].MACaddress == mac))
                return int(i);
        }
        return -1;
    }

    // Unlike tibboRow() this matches by IP alone, so with two SafeSoft modules at one address it
    // would always give the first. It returns -1 when there is none.
    int safeSoftRow(const QString &ip)
    {
        const auto &rows = m_rig->finder.modulos().rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].ip == ip)
                return int(i);
        }
        return -1;
    }

    // Every cell of the row has the colour and the tool tip.
    void expectRow(QTableView *grid, int row, const QColor &colour, const QString &tip)
    {
        // A lookup that found nothing arrives here as -1. The loop below runs over the model's
        // columns, so columns that the grid hides are checked as well.
        QVERIFY(row >= 0);
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            QCOMPARE(background(grid, row, column).value<QColor>(), colour);
            QCOMPARE(toolTip(grid, row, column), tip);
        }
    }

    void expectPlainRow(QTableView *grid, int row)
    {
        // Without this check a missing row would pass as a plain one: an index for row -1 is
        // invalid, and an invalid index has neither colour nor tool tip.
        QVERIFY(row >= 0);
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            QVERIFY(!background(grid, row, column).isValid());
            QVERIFY(toolTip(grid, row, column).isEmpty());
        }
    }

    // The button acts on the current row of the grid with the focus, so both are set before the
    // click; with the focus in the other grid the same click opens a web page instead. It must not
    // be called during a discovery, when the button is disabled.
    void openConfiguration(const QString &ip)
    {
        QTableView *grid = m_window->DBGridEh1();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(tibboRow(ip), 1));
        child<QToolButton>(m_window.get(), "ToolButtonConfigurar")->click();
        QTRY_VERIFY_WITH_TIMEOUT(configura()->isVisible(), 3000);
    }

    // Waits until a discovery that an activation may have queued has ended.
    bool settle()
    {
        // One pass over what is pending: the activation, then the discovery it queues.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        // This is asked only after the pending events have run, since a discovery that is still
        // queued would not yet show as busy.
        if (!m_rig->finder.isBusy())
            return true;
        // No events are handled between the check above and this line, so the change to idle
        // cannot slip by before the spy listens. If it does not come within ten seconds the result
        // is false, which callers put in QVERIFY.
        QSignalSpy done(&m_rig->finder, &Finder::busyChanged);
        return done.wait(10000);
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<ModuleSimulator>(kTibboPort, kSafeSoftPort);
        auto tormida = tibboModule(
            "127.0.0.31", "0.36.119.1.2.4", "Tormida 3", SimulatedModuleConfig::Dhcp::On);
        QVERIFY(m_sim->start({ tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2"),
            tormida, safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 2),
            safeSoftModule("127.0.0.41", "Porta2", "00-11-22-33-44-56", 1) }));
        // The 150 is the wait time in milliseconds, which hiddenWaitTimeWindow() finds in its edit
        // box and changes to 250.
        m_rig = std::make_unique<FinderRig>(kTibboPort, kSafeSoftPort, 150);
        m_rig->finder.FormCreate(interfacesAt(kInterfaces));
        m_window = std::make_unique<TFormPrincipal>(m_rig->finder);

        // The first activation runs the first discovery.
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        // The spy above is created first because showing the window is what leads to the
        // discovery; a spy made afterwards could miss its end.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(done.wait(10000));
    }

    void cleanup()
    {
        // The window was built on the rig's finder, so it goes first. The simulator goes last,
        // when no finder is left to talk to it.
        m_window.reset();
        m_rig.reset();
        m_sim.reset();
    }

    void frame()
    {
        QCOMPARE(
            m_window->windowTitle(), u8("Quorvel 1.5 - Gerenciamento de IP dos Módulos Ethernet"));
        QStringList tools;
        // Taking the texts from the tool bar's actions also checks their order from left to right,
        // as the lists are compared element by element.
        for (QAction *action : child<QToolBar>(m_window.get(), "ToolBar1")->actions()) {
            if (!action->isSeparator())
                tools.append(action->text());
        }
        QCOMPARE(tools, (QStringList { "A&tualizar", "&Configurar", "Sai&r" }));
        // The buttons show the same texts, so Alt and the letter press them.
        for (const char *name : { "ToolButton2", "ToolButtonConfigurar", "ToolButton5" })
            QVERIFY2(tools.contains(child<QToolButton>(m_window.get(), name)->text()), name);

        // Columns that the grid hides are skipped, so the lists below hold what a person sees,
        // while the model may have more columns than that.
        const auto titles = [](QTableView *grid) {
            QStringList out;
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                if (!grid->isColumnHidden(c))
                    out.append(grid->model()->headerData(c, Qt::Horizontal).toString());
            }
            return out;
        };
        QCOMPARE(titles(m_window->DBGridEh1()),
            (QStringList { "DHCP", u8("Endereço IP"), u8("Máscara de Rede"), "Gateway",
                u8("Proprietário/Equipamento"), "MAC-Address", "End. IP do Computador" }));
        QCOMPARE(titles(m_window->DBGridEh2()),
            (QStringList { u8("Endereço IP"), "Equipamento", "MAC-Adress" }));
        QCOMPARE(m_window->DBGridEh1()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(m_window->DBGridEh1()->selectionBehavior(), QAbstractItemView::SelectRows);

        QCOMPARE(child<QLabel>(m_window.get(), "panel0")->width(), TFormPrincipal::kPanel0Width);
        QCOMPARE(m_window->panelText(1), u8(" Endereço IP deste Computador: 127.0.0.5"));
    }

    // No discovery is started here: init() has already waited for the first one, and the test only
    // reads what it left in the grids.
    void gridsFillAfterADiscovery()
    {
        QTableView *tibbo = m_window->DBGridEh1();
        QCOMPARE(tibbo->model()->rowCount(), 2);
        QCOMPARE(m_window->DBGridEh2()->model()->rowCount(), 2);
        QCOMPARE(m_window->panelText(0), u8(" 4 equipamento(s) encotrado(s)"));
        QCOMPARE(tibbo->currentIndex().row(), 0);
        // The row is looked up by address, so the checks below do not depend on the order in which
        // the two modules answered.
        const int zpt = tibboRow("127.0.0.30");
        const auto cell
            = [&](int column) { return tibbo->model()->index(zpt, column).data().toString(); };
        QCOMPARE(cell(ColetoresTable::ColDHCP), QStringLiteral("Desativado"));
        QCOMPARE(cell(ColetoresTable::ColNetmask), QStringLiteral("255.255.255.0"));
        QCOMPARE(cell(ColetoresTable::ColGateway), QStringLiteral("127.0.0.1"));
        QCOMPARE(cell(ColetoresTable::ColDescricao), QStringLiteral("Portaria - ZPT Coletor 2"));
        QCOMPARE(cell(ColetoresTable::ColIpDestino), QStringLiteral("127.0.0.2"));
        QVERIFY(child<QToolButton>(m_window.get(), "ToolButtonConfigurar")->isEnabled());
        // Every module in the computer's network and at an address of its own: nothing flagged.
        for (int row = 0; row < tibbo->model()->rowCount(); ++row)
            expectPlainRow(tibbo, row);
        for (int row = 0; row < m_window->DBGridEh2()->model()->rowCount(); ++row)
            expectPlainRow(m_window->DBGridEh2(), row);

        // The variable names a picture file; when it is not set, nothing is saved. Other tests
        // derive their own names from it by replacing ".png", so "a.png" gives "a-flags.png". A
        // name without ".png" would stay unchanged and they would all write to the same file.
        const QByteArray shot = qgetenv("QUORVEL_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(m_window->grab().save(QString::fromLocal8Bit(shot)));
    }

    // Two Tibbo modules and a SafeSoft module that report one address are all flagged, each
    // naming the others' hardware addresses; a module in another network is flagged apart.
    void sharedAddressIsFlagged()
    {
        // This second simulator runs beside the one of the fixture, on the same ports. Having its
        // own object lets the test take just these four modules away again with stop().
        ModuleSimulator more(kTibboPort, kSafeSoftPort);
        QVERIFY(more.start({ tibboModule("127.0.0.50", "0.36.119.9.9.1", "ZPT Coletor 7"),
            tibboModule("127.0.0.50", "0.36.119.9.9.2", "ZPT Coletor 8"),
            tibboModule("127.1.0.60", "0.36.119.9.9.3", "ZPT Coletor 9"),
            safeSoftModule("127.0.0.50", "Porta9", "00-11-22-33-44-99", 1) }));
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        child<QToolButton>(m_window.get(), "ToolButton2")->click();
        QVERIFY(done.wait(10000));
        QTableView *tibbo = m_window->DBGridEh1();
        QTableView *safeSoft = m_window->DBGridEh2();
        // The modules of init() still answer: two Tibbo and three more make five rows, two
        // SafeSoft and one more make three.
        QCOMPARE(tibbo->model()->rowCount(), 5);
        QCOMPARE(safeSoft->model()->rowCount(), 3);

        expectRow(tibbo, tibboRow("127.0.0.50", "0.36.119.9.9.1"), AddressCheckColours::kDuplicate,
            u8("Outros módulos informam o mesmo endereço IP (MAC-Address 0.36.119.9.9.2, "
               "00-11-22-33-44-99)"));
        expectRow(tibbo, tibboRow("127.0.0.50", "0.36.119.9.9.2"), AddressCheckColours::kDuplicate,
            u8("Outros módulos informam o mesmo endereço IP (MAC-Address 0.36.119.9.9.1, "
               "00-11-22-33-44-99)"));
        expectRow(safeSoft, safeSoftRow("127.0.0.50"), AddressCheckColours::kDuplicate,
            u8("Outros módulos informam o mesmo endereço IP (MAC-Address 0.36.119.9.9.1, "
               "0.36.119.9.9.2)"));
        const QString outside
            = u8("Endereço fora da rede deste computador (rede 127.0.0.0/máscara 255.255.0.0)");
        expectRow(tibbo, tibboRow("127.1.0.60"), AddressCheckColours::kOutside, outside);
        expectPlainRow(tibbo, tibboRow("127.0.0.30"));
        expectPlainRow(safeSoft, safeSoftRow("127.0.0.40"));

        // The grid shows the reason where the pointer rests.
        tibbo->clearSelection();
        const QRect cell = tibbo->visualRect(tibbo->model()->index(tibboRow("127.1.0.60"), 1));
        QHelpEvent help(
            QEvent::ToolTip, cell.center(), tibbo->viewport()->mapToGlobal(cell.center()));
        // The event goes to the viewport, not to the grid: an item view handles the tool tips of
        // its cells there, with positions relative to the viewport.
        QApplication::sendEvent(tibbo->viewport(), &help);
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), outside, 2000);
        const QByteArray shot = qgetenv("QUORVEL_SCREENSHOT");
        if (!shot.isEmpty()) {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // QTipLabel is a private class of Qt without a public header, so the tip's window
                // can only be recognised by its class name.
                if (top->inherits("QTipLabel") && top->isVisible())
                    QVERIFY(top->grab().save(
                        QString::fromLocal8Bit(shot).replace(".png", "-tooltip.png")));
            }
        }
        // The tip is a window of its own that outlives the event, so it is hidden before the
        // flagged rows are pictured and the next discovery runs.
        QToolTip::hideText();
        if (!shot.isEmpty())
            QVERIFY(
                m_window->grab().save(QString::fromLocal8Bit(shot).replace(".png", "-flags.png")));

        // Once the other modules are gone, the next discovery flags nothing.
        more.stop();
        // A discovery that began before stop() may hold answers of the modules that are now gone,
        // and its end would satisfy the wait below. It is left to finish first.
        QVERIFY(settle());
        child<QToolButton>(m_window.get(), "ToolButton2")->click();
        QVERIFY(done.wait(10000));
        QCOMPARE(tibbo->model()->rowCount(), 2);
        expectPlainRow(tibbo, 0);
        expectPlainRow(tibbo, 1);
    }

    // The list of the computer's addresses in the status bar: the choice moves "Endereço IP
    // deste Computador" and the network the rows are checked against at once, is written to
    // the INI file and found there at the next start, which then broadcasts on that network.
    void chosenInterfaceIsUsedAndRemembered()
    {
        QComboBox *list = m_window->cbInterface();
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QStringLiteral("lo - 127.0.0.5"));
        QCOMPARE(list->itemText(1), QStringLiteral("lo2 - 127.1.0.5"));
        QCOMPARE(list->currentIndex(), 0);
        QVERIFY(list->toolTip().endsWith(QStringLiteral("127.255.255.255")));

        list->setFocus();
        // A key press goes the way of a person's choice. QComboBox emits activated() for that, but
        // not when a program calls setCurrentIndex().
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), 1);
        QCOMPARE(m_window->panelText(1), u8(" Endereço IP deste Computador: 127.1.0.5"));
        QCOMPARE(m_rig->finder.IPComputador(), QStringLiteral("127.1.0.5"));
        // The rows found on the first network are now outside, without a new discovery.
        const QString outside
            = u8("Endereço fora da rede deste computador (rede 127.1.0.0/máscara 255.255.255.0)");
        expectRow(
            m_window->DBGridEh1(), tibboRow("127.0.0.30"), AddressCheckColours::kOutside, outside);
        expectRow(m_window->DBGridEh2(), safeSoftRow("127.0.0.41"), AddressCheckColours::kOutside,
            outside);
        // The command line's broadcast address still wins for this run.
        QCOMPARE(
            m_rig->settings.broadcastAddress(), QHostAddress(QStringLiteral("127.255.255.255")));
        IniFile ini;
        // A separate IniFile reads the file from disk while the window is still open, which shows
        // that the choice is written when it is made and not when the finder closes.
        QVERIFY(ini.load(m_rig->settings.iniPath()));
        QCOMPARE(ini.readString(u"Quorvel", u"InterfaceRede", QString()), QStringLiteral("lo2"));
        QCOMPARE(ini.readString(u"Quorvel", u"EnderecoInterface", QString()),
            QStringLiteral("127.1.0.5"));

        // The next start, without a broadcast address on the command line.
        QVERIFY(settle());
        FinderSettings settings(m_rig->settings.iniPath());
        // Overrides belong to one settings object, so this one needs the ports again for its
        // datagrams to reach the simulator. The broadcast address is deliberately not overridden,
        // which lets the chosen interface decide it.
        settings.overrideTibboPort(kTibboPort);
        settings.overrideSafeSoftPort(kSafeSoftPort);
        ScriptedFinderOperator op;
        // The function only reports success, so no browser is started from a test.
        ShellOpener shell([](const QUrl &) { return true; });
        Finder finder(settings, op, shell);
        finder.FormCreate(interfacesAt(kInterfaces));
        TFormPrincipal window(finder);
        QCOMPARE(window.cbInterface()->currentIndex(), 1);
        // This window is never shown, so isVisible() would be false for all its children;
        // isHidden() tells whether the list itself has been hidden. As there is no activation
        // either, no discovery starts until the test asks for one.
        QVERIFY(!window.cbInterface()->isHidden());
        QCOMPARE(window.panelText(1), u8(" Endereço IP deste Computador: 127.1.0.5"));
        QCOMPARE(settings.broadcastAddress(), QHostAddress(QStringLiteral("127.1.0.255")));
        QVERIFY(window.cbInterface()->toolTip().endsWith(QStringLiteral("127.1.0.255")));
        // The simulator has also recorded the discoveries of the first finder; these are dropped
        // so that the list below holds only what the second one sends.
        m_sim->clearReceived();
        QSignalSpy done(&finder, &Finder::discoveryFinished);
        finder.ToolButton2Click();
        QVERIFY(done.wait(10000));
        QStringList heard;
        for (const ModuleSimulator::Received &r : m_sim->received())
            heard.append(r.to + u' ' + QString::fromLatin1(r.data));
        // A discovery sends two datagrams, and both must go to the chosen network's broadcast
        // address. The comparison fixes their order as well.
        QCOMPARE(
            heard, (QStringList { "127.1.0.255 X", "127.1.0.255 Discovery: Who is out there?" }));

        // A start without that interface works on the first one, as if none had been chosen,
        // and keeps the choice for the day it comes back.
        FinderSettings later(m_rig->settings.iniPath());
        Finder without(later, op, shell);
        without.FormCreate(interfacesAt({ kInterfaces[0] }));
        TFormPrincipal plain(without);
        QVERIFY(plain.cbInterface()->isHidden());
        QCOMPARE(plain.panelText(1), u8(" Endereço IP deste Computador: 127.0.0.5"));
        QCOMPARE(later.broadcastAddress(), QHostAddress(QStringLiteral("255.255.255.255")));
        QVERIFY(ini.load(m_rig->settings.iniPath()));
        // Falling back to the first interface must not write to the file, or the remembered choice
        // would be lost at the first start without it.
        QCOMPARE(ini.readString(u"Quorvel", u"InterfaceRede", QString()), QStringLiteral("lo2"));
    }

    void configurarIsGreyDuringADiscovery()
    {
        auto *configurar = child<QToolButton>(m_window.get(), "ToolButtonConfigurar");
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        child<QToolButton>(m_window.get(), "ToolButton2")->click();
        // No events are handled between the click and this line, so the button has to be disabled
        // within the click itself.
        QVERIFY(!configurar->isEnabled());
        QVERIFY(done.wait(10000));
        QVERIFY(configurar->isEnabled());
    }

    void configurationWindowChecksItsFields()
    {
        openConfiguration("127.0.0.30");
        TFormConfigura *form = configura();
        QCOMPARE(form->windowTitle(), u8("Configuração"));
        const QByteArray shot = qgetenv("QUORVEL_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(
                form->grab().save(QString::fromLocal8Bit(shot).replace(".png", "-configura.png")));
        auto *dhcp = child<QComboBox>(form, "cbDHCP");
        auto *ip = child<AddressEdit>(form, "IPEdit");
        auto *mask = child<AddressEdit>(form, "IPEditMascara");
        auto *gateway = child<AddressEdit>(form, "IPEditGateway");
        auto *comp = child<AddressEdit>(form, "IPEditIPComp");
        auto *ok = child<QPushButton>(form, "btnOK");
        QCOMPARE(dhcp->currentText(), QStringLiteral("Desativado"));
        QCOMPARE(ip->text(), QStringLiteral("127.0.0.30"));
        QCOMPARE(mask->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(gateway->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(comp->text(), QStringLiteral("127.0.0.2"));
        QVERIFY(comp->isEnabled());
        QVERIFY(child<QToolButton>(form, "SpeedButton1")->isEnabled());
        QCOMPARE(child<QToolButton>(form, "SpeedButton1")->toolTip(),
            u8("Utilizar o Endereço IP deste Computador"));

        // The DHCP interlock, both ways.
        dhcp->setCurrentIndex(0);
        // Index 0 is "Ativado". With DHCP on, the module's own address, mask and gateway cannot be
        // typed, so the three fields and their labels are disabled together; the destination does
        // not take part. The lookup is for QWidget because the names cover fields and labels
        // alike.
        for (const char *name :
            { "IPEdit", "IPEditMascara", "IPEditGateway", "lbIP", "lbMascara", "lbGateway" })
            QVERIFY2(!child<QWidget>(form, name)->isEnabled(), name);
        QVERIFY(comp->isEnabled());
        dhcp->setCurrentIndex(1);
        for (const char *name :
            { "IPEdit", "IPEditMascara", "IPEditGateway", "lbIP", "lbMascara", "lbGateway" })
            QVERIFY2(child<QWidget>(form, name)->isEnabled(), name);

        // A box takes a number from 0 to 255 only; "." moves on.
        QLineEdit *last = mask->box(3);
        last->clear();
        last->setFocus();
        // "3" and "30" are accepted, and the last key is refused because 300 is above 255. The
        // text stays at "30"; it is neither cut to 255 nor cleared.
        QTest::keyClicks(last, "300");
        QCOMPARE(last->text(), QStringLiteral("30"));
        QTest::keyClicks(last, "x-");
        QCOMPARE(last->text(), QStringLiteral("30"));
        last->clear();
        // The "0" is accepted, but nothing may follow a leading zero, so the "7" is refused.
        QTest::keyClicks(last, "07");
        QCOMPARE(last->text(), QStringLiteral("0"));
        QVERIFY(ok->isEnabled());
        // An incomplete address holds back "OK"; a blank one does not.
        last->clear();
        // The four boxes are joined by dots whatever they hold, so an empty last box leaves the
        // dot at the end.
        QCOMPARE(mask->text(), QStringLiteral("255.255.255."));
        QVERIFY(!mask->isAcceptable());
        QVERIFY(!ok->isEnabled());
        for (int i = 0; i < 4; ++i)
            mask->box(i)->clear();
        QVERIFY(mask->isBlank());
        QVERIFY(ok->isEnabled());
        // Typed as a person does, each key to whichever box has the focus by then.
        mask->box(0)->setFocus();
        // The focus is asked for again at each key, because a "." moves it to the next box. Keys
        // sent to one fixed box would all end up in the first number.
        for (const char c : QByteArray("255.255.0.0"))
            QTest::keyClick(form->focusWidget(), c);
        QCOMPARE(mask->text(), QStringLiteral("255.255.0.0"));
        QVERIFY(ok->isEnabled());

        // "IP" puts this computer's address in the destination.
        child<QToolButton>(form, "SpeedButton1")->click();
        QCOMPARE(comp->text(), QStringLiteral("127.0.0.5"));

        // OK sends the change; the discovery after it shows it in the grid.
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        // The window closes within the click, while the change is sent and checked afterwards;
        // that is why the form is tested at once and the grid only after the wait.
        ok->click();
        QVERIFY(!form->isVisible());
        QVERIFY(done.wait(10000));
        // Closing the configuration window brings the main window to the front, which may queue
        // one more discovery. The row is looked up only when that has ended, as rows found earlier
        // need not hold.
        QVERIFY(settle());
        const int row = tibboRow("127.0.0.30");
        QVERIFY(row >= 0);
        QCOMPARE(m_rig->finder.coletores().at(row).netmask, QStringLiteral("255.255.0.0"));
        QCOMPARE(m_rig->finder.coletores().at(row).ipDestino, QStringLiteral("127.0.0.5"));
        // Asks the simulated module itself, so the change is proved to have arrived and not just
        // to stand in the finder's table. Index 0 is the first module given to start() in init(),
        // 127.0.0.30.
        QCOMPARE(m_sim->module(0).destination, QStringLiteral("127.0.0.5"));
        QVERIFY(m_rig->finder.refreshTimer().isActive());
    }

    // The line under the grids shows what the finder reports, as it reports it: the bar runs
    // without steps in a discovery, counts the datagrams of a change, and goes once all is done.
    void progressLineFollowsTheChange()
    {
        QLabel *line = m_window->lbAndamento();
        QProgressBar *bar = m_window->pbAndamento();
        QCOMPARE(line->text(), u8("Busca concluída: 4 módulos encontrados (2 Tibbo, 2 SafeSoft)."));
        QVERIFY(bar->isHidden());

        // One snapshot for each report: what the finder says and what the widgets show at that
        // moment. They are compared after the run, since a failed QCOMPARE inside the lambda would
        // only return from the lambda.
        struct Seen {
            Progress reported;
            QString line;
            bool bar;
            int value;
            int maximum;
        };
        QList<Seen> seen;
        const QByteArray shot = qgetenv("QUORVEL_SCREENSHOT");
        // Qt calls the slots of a signal in the order in which they were connected. The window was
        // built earlier, so its line and bar have already taken the new progress when this lambda
        // reads them.
        connect(&m_rig->finder, &Finder::progressChanged, this, [&] {
            seen.append({ m_rig->finder.progress(), line->text(), bar->isVisible(), bar->value(),
                bar->maximum() });
            if (!shot.isEmpty() && m_rig->finder.progress().step == 2)
                m_window->grab().save(
                    QString::fromLocal8Bit(shot).replace(".png", "-progress.png"));
        });
        openConfiguration("127.0.0.30");
        // Only the mask differs from what the module reported, so a single setting is sent between
        // login and close. Changing another field here would raise the number of steps expected
        // below.
        child<AddressEdit>(configura(), "IPEditMascara")->setText(QStringLiteral("255.255.0.0"));
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        child<QPushButton>(configura(), "btnOK")->click();
        QVERIFY(done.wait(10000));

        int steps = 0;
        for (const Seen &s : seen) {
            QCOMPARE(s.line, s.reported.text);
            QCOMPARE(s.bar, s.reported.running);
            QCOMPARE(s.maximum, s.reported.steps);
            // A discovery reports 0 steps, and a bar whose range is 0 to 0 is Qt's busy indicator.
            // It has no meaningful position, so the value is compared only when there are steps to
            // count.
            if (s.reported.steps > 0) {
                QCOMPARE(s.value, s.reported.step);
                ++steps;
            }
        }
        // Login, mask and close, then everything sent.
        QCOMPARE(steps, 4);
        QCOMPARE(line->text(),
            u8("Módulo 0.36.119.1.2.3 (127.0.0.30): configuração concluída; o módulo responde em "
               "127.0.0.30 com a nova configuração."));
        QVERIFY(bar->isHidden());
        if (!shot.isEmpty()) {
            // Hiding the bar only posts a request for a new layout. Delivering it now makes the
            // picture show the line as it stands without the bar.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY(
                m_window->grab().save(QString::fromLocal8Bit(shot).replace(".png", "-done.png")));
        }
        // The connected lambda refers to local variables of this test, so a discovery that is
        // still queued has to finish reporting before they go out of scope.
        QVERIFY(settle());
    }

    void tormidaHasNoDestination()
    {
        openConfiguration("127.0.0.31");
        TFormConfigura *form = configura();
        QCOMPARE(child<QComboBox>(form, "cbDHCP")->currentText(), QStringLiteral("Ativado"));
        // init() gives this module DHCP on, which disables its address. The destination below is
        // disabled for another reason, as DHCP alone leaves it enabled in
        // configurationWindowChecksItsFields().
        QVERIFY(!child<AddressEdit>(form, "IPEdit")->isEnabled());
        auto *comp = child<AddressEdit>(form, "IPEditIPComp");
        QVERIFY(!comp->isEnabled());
        QVERIFY(!child<QLabel>(form, "lbIPComp")->isEnabled());
        QVERIFY(!child<QToolButton>(form, "SpeedButton1")->isEnabled());
        QCOMPARE(comp->text(), QStringLiteral("0.0.0.0"));

        // "Cancelar" sends nothing and leaves the refresh timer stopped.
        child<QPushButton>(form, "btnCancelar")->click();
        QVERIFY(!form->isVisible());
        QVERIFY(settle());
        // The discoveries run so far leave no trace in sent(), so an empty list means that no
        // change of configuration went out.
        QVERIFY(m_rig->finder.sender().sent().empty());
        QVERIFY(!m_rig->finder.refreshTimer().isActive());
    }

    void configurarOnTheSafeSoftGridOpensThePage()
    {
        // The focus in this grid is what makes the button open the module's page. The current row
        // then decides which address is opened.
        QTableView *grid = m_window->DBGridEh2();
        grid->setFocus();
        int row = 0;
        while (grid->model()->index(row, 0).data().toString() != u"127.0.0.40")
            ++row;
        grid->setCurrentIndex(grid->model()->index(row, 0));
        child<QToolButton>(m_window.get(), "ToolButtonConfigurar")->click();
        // The rig records the address instead of starting a browser. It is there right after the
        // click, without any waiting.
        QCOMPARE(m_rig->opened.size(), 1);
        QCOMPARE(m_rig->opened[0].toString(), QStringLiteral("http://127.0.0.40"));
        QVERIFY(!configura()->isVisible());
    }

    // Every return of the window to the front searches again, except the one that closing a
    // message box of the finder causes.
    void activationAfterAMessageBox()
    {
        QSignalSpy started(&m_rig->finder, &Finder::discoveryStarted);
        // The window is already active here, so the event is sent by hand, as the system would
        // when the window returns to the front.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(m_window.get(), &activate);
        QVERIFY(started.wait(2000));
        QVERIFY(settle());

        QtFinderOperator op;
        op.setParentWindow(m_window.get());
        // The operator knows nothing of activations; this callback is the link that tells the
        // window to ignore the next one. Without it, closing the message would start another
        // search.
        op.setMessageClosed([this] { m_window->skipNextActivation(); });
        // inform() returns while the box is still open, which lets the test examine it and press
        // its button.
        op.inform(QStringLiteral("Atenção"), QStringLiteral("first line\rsecond line"));
        auto *box = m_window->findChild<QMessageBox *>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // The carriage return that separates the lines of the finder's messages reaches the box as
        // a line feed.
        QCOMPARE(box->text(), QStringLiteral("first line\nsecond line"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        box->button(QMessageBox::Ok)->click();
        QApplication::sendEvent(m_window.get(), &activate);
        // Here the timeout is the wanted result: half a second passes without a discovery. The
        // count below stays at the one from the start of the test.
        QVERIFY(!started.wait(500));
        QCOMPARE(started.count(), 1);
        // The next return is a real one again.
        QApplication::sendEvent(m_window.get(), &activate);
        QVERIFY(started.wait(2000));
        QVERIFY(settle());
    }

    void hiddenWaitTimeWindow()
    {
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!m_window->frmTempo());
        // The modifiers must match exactly: too few, as above, or one too many, as here with Meta,
        // opens nothing.
        QTest::keyClick(m_window.get(), Qt::Key_T,
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
        QVERIFY(!m_window->frmTempo());
        // The key is sent to the grid, where the focus normally is, and must still open the
        // window.
        QTest::keyClick(m_window->DBGridEh1(), Qt::Key_T,
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        TfrmTempo *tempo = m_window->frmTempo();
        QVERIFY(tempo);
        QVERIFY(tempo->isVisible());
        QCOMPARE(tempo->windowTitle(), QStringLiteral("Tempo de Resposta"));
        QCOMPARE(tempo->editTempo()->text(), QStringLiteral("150"));
        tempo->editTempo()->setText(QStringLiteral("250"));
        // Closing the window without confirming still keeps the value: the text is written to the
        // INI file and becomes the wait time in use.
        tempo->reject();
        // frmTempo() returns null only once the closed window is gone, and that may take a pass of
        // the event loop, hence the repeated check.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->frmTempo(), 3000);
        IniFile ini;
        QVERIFY(ini.load(m_rig->settings.iniPath()));
        QCOMPARE(ini.readString(u"TfrmTempo", u"EditTempo_Text", QString()), QStringLiteral("250"));
        QVERIFY(settle());
        QCOMPARE(m_rig->settings.TempoAguardo(), 250);
    }

    // Every command, field and menu of a window or menu has a letter of its own.
    void mnemonics_data()
    {
        // The value of "where" selects the branch in mnemonics(): values beginning with "mn" are
        // the object names of menus, the others stand for windows. The expected lists are
        // complete, so a new command, field or menu needs its entry here, in sorted order.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("mnemonics");
        QTest::newRow("main window")
            << "main"
            << QStringList { "a &Arquivo", "c &Configurar", "i &Interface de rede:", "j A&juda",
                   "r Sai&r", "t A&tualizar" };
        QTest::newRow("menu Arquivo")
            << "mnArquivo" << QStringList { "c &Configurar", "r Sai&r", "t A&tualizar" };
        QTest::newRow("menu Ajuda") << "mnAjuda" << QStringList { "s &Sobre o Quorvel" };
        QTest::newRow("configuration window")
            << "configura"
            << QStringList { "c &Cancelar", "d &DHCP", u8("e &Endereço IP:"), "g &Gateway", "i &IP",
                   u8("m &Máscara de Rede"), "o &OK", u8("p Endereço IP do Com&putador") };
        QTest::newRow("wait-time window")
            << "tempo" << QStringList { "t &Tempo de Aguardo(milisegundos)" };
    }

    void mnemonics()
    {
        QFETCH(QString, where);
        QStringList texts;
        if (where == u"main") {
            texts = windowTexts(m_window.get());
        } else if (where.startsWith(u"mn")) {
            texts = menuTexts(child<QMenu>(m_window.get(), qPrintable(where)));
        } else if (where == u"configura") {
            openConfiguration("127.0.0.30");
            texts = windowTexts(configura());
        } else {
            // Any other value of "where" ends up here, so the wait-time window needs no name of
            // its own in the tests above.
            QTest::keyClick(m_window->DBGridEh1(), Qt::Key_T,
                Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
            QVERIFY(m_window->frmTempo());
            texts = windowTexts(m_window->frmTempo());
        }
        QFETCH(QStringList, mnemonics);
        QCOMPARE(mnemonicsOf(texts), mnemonics);
    }

    // Alt and a command's letter runs it; Ctrl+Q closes the finder.
    void keyboard()
    {
        QSignalSpy started(&m_rig->finder, &Finder::discoveryStarted);
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::AltModifier);
        // A mnemonic shows the button pressed for a moment before it clicks.
        QTRY_COMPARE_WITH_TIMEOUT(started.count(), 1, 2000);
        QVERIFY(settle());
        // The key sequence is read from the action; the press below then goes to the grid, which
        // shows that the shortcut works wherever the focus is in the window.
        QCOMPARE(child<QAction>(m_window.get(), "ToolButton5")->shortcut(),
            QKeySequence(Qt::CTRL | Qt::Key_Q));
        QTest::keyClick(m_window->DBGridEh1(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!m_window->isVisible());
    }

    // "Sobre o Quorvel" opens a box that waits for nobody: the finder goes on behind it.
    void sobre()
    {
        child<QAction>(m_window.get(), "acSobre")->trigger();
        QMessageBox *box = m_window->sobre();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QStringLiteral("Sobre o Quorvel"));
        QCOMPARE(box->text(), SobreQuorvel::text());
        const QString text = box->text();
        QVERIFY2(text.startsWith(u8("Quorvel 1.5\nGerenciamento de IP dos Módulos Ethernet\n")),
            qPrintable(text));
        // Only the form of the package version is checked, three numbers with dots, so a new
        // release needs no change here.
        QVERIFY2(QRegularExpression(QStringLiteral("\\nPacote zpt2config \\d+\\.\\d+\\.\\d+\\nCompilação "))
                     .match(text)
                     .hasMatch(),
            qPrintable(text));
        // qVersion() gives the version of the Qt library in use at run time, which may be newer
        // than the one the test was built with.
        QVERIFY(text.contains(QStringLiteral("Qt ") + QString::fromLatin1(qVersion()) + u' '));
        QVERIFY(text.contains(QStringLiteral("licença GNU LGPL")));
        // A second request shows the same box.
        child<QAction>(m_window.get(), "acSobre")->trigger();
        QCOMPARE(m_window->sobre(), box);
        QSignalSpy started(&m_rig->finder, &Finder::discoveryStarted);
        // A box that blocked the finder would keep this from starting. The count is 1 at once, so
        // the discovery begins within the call.
        m_window->ToolButton2Click();
        QCOMPARE(started.count(), 1);
        QVERIFY(settle());
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->sobre(), 3000);
    }

    // The window comes back where and as large as it closed, read from the INI file by the
    // next start; a place no screen shows any more keeps only the size.
    void placeIsRemembered_data()
    {
        QTest::addColumn<QRect>("closedAt");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("placeKept");
        QTest::newRow("on the screen") << QRect(30, 40, 900, 500) << false << true;
        // The rectangle is the window's normal place. The file must hold it together with the mark
        // for maximised, so that restoring the window later gives it back.
        QTest::newRow("maximised") << QRect(20, 30, 880, 480) << true << true;
        QTest::newRow("on a screen that is gone") << QRect(5000, 40, 900, 500) << false << false;
    }

    void placeIsRemembered()
    {
        QFETCH(QRect, closedAt);
        QFETCH(bool, maximized);
        QFETCH(bool, placeKept);
        // The place a window takes when nothing is remembered. The last check compares with it, to
        // show that the second window did not simply open in the default way.
        const QRect before = m_window->geometry();
        if (placeKept) {
            m_window->setGeometry(closedAt);
            if (maximized)
                m_window->showMaximized();
            // The window system may take a moment to maximise a window, and closing it earlier
            // could store the wrong state. For the other rows this passes at once.
            QTRY_COMPARE_WITH_TIMEOUT(m_window->isMaximized(), maximized, 3000);
            QVERIFY(m_window->close());
            IniFile ini;
            QVERIFY(ini.load(m_rig->settings.iniPath()));
            // The default of -1 differs from each expected number, so a missing key cannot pass
            // for a stored one.
            QCOMPARE((QRect(ini.readInteger(u"FormPrincipal", u"Left", -1),
                         ini.readInteger(u"FormPrincipal", u"Top", -1),
                         ini.readInteger(u"FormPrincipal", u"Width", -1),
                         ini.readInteger(u"FormPrincipal", u"Height", -1))),
                closedAt);
            QCOMPARE(ini.readString(u"FormPrincipal", u"Maximizado", QString()),
                maximized ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            // As a window closed on a second monitor leaves it.
            QVERIFY(m_rig->settings.rememberWindowPlace({ closedAt, false }));
        }

        FinderSettings settings(m_rig->settings.iniPath());
        ScriptedFinderOperator op;
        ShellOpener shell([](const QUrl &) { return true; });
        Finder finder(settings, op, shell);
        TFormPrincipal window(finder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.isMaximized(), maximized);
        // normalGeometry() gives the place without maximising, so one comparison serves all three
        // data rows.
        QCOMPARE(window.normalGeometry().size(), closedAt.size());
        if (placeKept)
            QCOMPARE(window.normalGeometry().topLeft(), closedAt.topLeft());
        else
            QVERIFY(window.geometry().topLeft() != closedAt.topLeft());
        QVERIFY(window.normalGeometry() != before);
        window.hide();
    }

    // The program's set-up names it without a display name: Qt on X11 would append one to
    // every caption ("... — Quorvel"). Qt's own texts become Portuguese.
    void applicationLeavesTheCaptionsAlone()
    {
        // The name belongs to the whole process. It is saved here and put back below, so that the
        // tests that run later find the one they started with.
        const QString testName = QCoreApplication::applicationName();
        FinderApplication::setUp(*qApp);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quorvel"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.5"));
        // Without a display name of its own, the one Qt reports follows the name.
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-under-test"));
        // Qt falls back to the application name only while no display name has been set. Had
        // setUp() set one, it would still be reported after the renaming, and this comparison
        // would fail.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("quorvel-under-test"));
        QCoreApplication::setApplicationName(testName);
        // The box is created after setUp() because its button texts are translated when the
        // buttons are made, so the translation has to be installed by then.
        QMessageBox question(QMessageBox::Question, u8("Atenção"), QStringLiteral("?"),
            QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.button(QMessageBox::Yes)->text(), QStringLiteral("&Sim"));
        QCOMPARE(question.button(QMessageBox::No)->text(), u8("&Não"));
    }
};

// The macro's main() creates the QApplication that the widgets and qApp rely on. The include after
// it is needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFinderWindow)
#include "tst_finderwindow.moc"
