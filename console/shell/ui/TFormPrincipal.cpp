/*
 * Builds the main window around a Console: it makes the tab pages, menu and status bar, connects
 * controls to the console's services, and shows state those services report back. Pages come from
 * builder functions that name their controls, and the connecting code finds those controls again
 * by name, so the pages must exist before anything is connected. Values and visibility travel
 * through the settings by way of the shared SettingsBinder, while clicks go straight to the
 * console's objects. An application-wide event filter and the application's focus signal add what
 * single controls cannot report, such as a field or a whole frame being left.
 */
#include "shell/ui/TFormPrincipal.h"

#include "AboutText.h"
#include "bio/ui/FingerprintButtons.h"
#include "config/TicketNumber.h"
#include "config/ui/TFormTexto.h"
#include "history/HistoryForwarder.h"
#include "link/TerminalLink.h"
#include "link/ui/ConnectedTerminalsWindow.h"
#include "link/ui/TransferProgress.h"
#include "shell/Console.h"
#include "shell/ui/CommunicationPage.h"
#include "shell/ui/CompactTabStyle.h"
#include "shell/ui/ConfigurationPage.h"
#include "shell/ui/ControlNames.h"
#include "shell/ui/DigitKeyFilter.h"
#include "shell/ui/FingerprintFrames.h"
#include "shell/ui/MaintenancePage.h"
#include "shell/ui/Mnemonics.h"
#include "shell/ui/SettingsBinder.h"
#include "shell/ui/TablePages.h"
#include "tables/ui/BellSchedulesPage.h"
#include "tables/ui/OfflineListPage.h"
#include "tables/ui/SatListPage.h"
#include "tables/ui/SendProgress.h"
#include "tables/ui/TimeTablesPage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <functional>

TFormPrincipal::TFormPrincipal(Console &console, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_console(console)
    , m_binder(new SettingsBinder(console.settings(), this))
    , m_pages(new QTabWidget)
{
    // The hints above leave out the maximize button, in keeping with the fixed size set below.
    setObjectName(QStringLiteral("TFormPrincipal"));
    setWindowTitle(Console::kCaption);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    setFixedSize(kWidth, kHeight);
    // Subtracting the window's own centre from the screen's gives the top left corner. On a free
    // area of 1920 by 1040 at the origin, (959, 519) less (387, 227) places the window at (572,
    // 292). With no primary screen the position is left to the window system.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The order matters: connectControls looks up controls that buildPages creates, and
    // assignMnemonics reads the finished menu bar and the finished pages. The event filter goes in
    // last because it uses m_ticketNumber, which is null until connectControls has run.
    buildPages();
    buildMenu();
    buildStatusBar();
    connectControls();
    assignMnemonics();
    // Seen before the focused control, like a form that previews its keys.
    qApp->installEventFilter(this);
}

TFormPrincipal::~TFormPrincipal()
{
    // The filter comes off first, so key and focus events raised while the child widgets are being
    // deleted are no longer inspected here.
    qApp->removeEventFilter(this);
    // The pages are deleted after this body, and their focus moves on the way.
    disconnect(qApp, nullptr, this, nullptr);
}

// The order of the addTab calls is a contract with buildMenu, which selects pages by number: 0
// communication, 1 configuration, 2 maintenance, 3 access list, 4 history. A page inserted among
// these would shift the menu's targets; the four rule pages follow as 5 to 8.
void TFormPrincipal::buildPages()
{
    m_pages->setObjectName(QStringLiteral("PageControl"));
    // Every visible page keeps its tab in sight: scrolling the tabs would hide pages from the
    // mouse, and Qt's scrolling loses its way when the last tab is a hidden one (the SAT page
    // always is). Narrower padding lets all of them fit; should a large font still not fit,
    // the captions are shortened rather than scrolled away.
    QTabBar *tabs = m_pages->tabBar();
    // QWidget::setStyle does not take ownership, so the style is made a child of the tab bar and
    // is deleted with it.
    auto *tabStyle = new CompactTabStyle(QApplication::style()->name());
    tabStyle->setParent(tabs);
    tabs->setStyle(tabStyle);
    m_pages->setUsesScrollButtons(false);
    m_pages->setElideMode(Qt::ElideRight);
    m_pages->addTab(buildCommunicationPage(*m_binder), QStringLiteral("Comunicação"));
    m_pages->addTab(buildConfigurationPage(*m_binder), QStringLiteral("Configurações"));
    m_pages->addTab(buildMaintenancePage(*m_binder), QStringLiteral("Manutenção / Coleta"));
    TableTransfers &transfers = m_console.tableTransfers();
    const TablePageTools tools = tablePageTools(m_console.operatorUi(), m_binder->mnemonics());
    new SendProgress(transfers.sender(), this);
    new TransferProgress(m_console.connectedTerminals(), this);
    QWidget *accessListPage = buildAccessListPage(m_console.accessList(), m_console.operatorUi());
    // The fingerprint buttons are appended to the layout the builder has already given the page,
    // so that page must come back with a layout set. Adding them there also makes the page their
    // parent.
    accessListPage->layout()->addWidget(new FingerprintButtons(m_console.fingerprints()));
    m_pages->addTab(accessListPage, QStringLiteral("Lista de Acesso"));
    m_pages->addTab(buildHistoryPage(m_console.accessList(), m_console.historyBrowser(), m_console.operatorUi(),
                        m_console.dataFolder()),
        QStringLiteral("Historico de Acessos"));
    // Ties a page to the element setting that decides whether its tab shows. The caption is kept
    // as UTF-8 bytes and decoded when the tab is added, which keeps the accent in "Horários".
    struct RulePage {
        QWidget *page;
        const char *caption;
        SettingKey element;
    };
    const RulePage rulePages[] = {
        { buildOfflineListPage(transfers, tools), "Lista Offline", Key::tsListaOffline },
        { buildTimeTablesPage(transfers, tools), "Horários", Key::tsHorarios },
        { buildBellSchedulesPage(transfers, tools), "Sinaleiros", Key::tsSinaleiros },
        { buildSatListPage(transfers), "SAT", Key::tsSAT },
    };
    for (const RulePage &p : rulePages) {
        m_pages->addTab(p.page, QString::fromUtf8(p.caption));
        // The page is bound only after addTab, so it already belongs to the tab widget when its
        // visible state is tied to the setting.
        m_binder->page(m_pages, p.page, p.element);
    }
    // The window takes ownership of the tab widget here. Until this call the pages are not its
    // descendants, and findChild on the window would not reach their controls.
    setCentralWidget(m_pages);
}

void TFormPrincipal::buildMenu()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    // Makes one handler per menu entry: the outer lambda takes the page number and the inner one
    // keeps its own copy, so toPage(3) still selects page 3 long after this method has returned.
    auto toPage = [this](int page) { return [this, page] { m_pages->setCurrentIndex(page); }; };
    file->addAction(QStringLiteral("&Comunicação"), this, toPage(0));
    // The letter is O because C already belongs to the entry above; each entry of this menu has a
    // letter of its own.
    file->addAction(QStringLiteral("C&onfiguração"), this, toPage(1));
    file->addAction(QStringLiteral("&Lista de Acesso"), this, toPage(3));
    file->addAction(QStringLiteral("&Historico de Acesso"), this, toPage(4));
    file->addAction(QStringLiteral("&Dados Recebido/Enviados"), this, [this] {
        // The log window is handed over through setLogWindow, and until then this entry does
        // nothing. Showing a window that is already open does not bring it forward, hence the
        // raise and the activation.
        if (!m_logWindow)
            return;
        m_logWindow->show();
        m_logWindow->raise();
        m_logWindow->activateWindow();
    });
    file->addAction(QStringLiteral("&Manutenção"), this, toPage(2));
    file->addSeparator();
    file->addAction(QStringLiteral("&Terminais Conectados"), this, &TFormPrincipal::showTerminals);
    file->addSeparator();
    // Quitting goes through close(), so closeEvent still asks the console and the window may stay
    // open.
    QAction *quit = file->addAction(QStringLiteral("&Sair"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("actionSair"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The window hears it wherever the focus is, the menu closed.
    addAction(quit);

    QMenu *help = menuBar()->addMenu(QStringLiteral("Aj&uda"));
    help->addAction(QStringLiteral("&Sobre"), this, [this] {
        m_console.operatorUi().inform(QStringLiteral("Sobre"),
            aboutText(Console::kApplicationTitle, Console::versionText(),
                QStringLiteral("Configuração de catracas, terminais de acesso e totens ZPT")));
    });
}

// Menu letters are reserved before the pages are added as groups: A from "&Arquivo" and u from
// "Aj&uda". The page loop counts hidden tabs too, so a page that a rule shows later has been
// registered already.
void TFormPrincipal::assignMnemonics()
{
    Mnemonics &mnemonics = m_binder->mnemonics();
    // Alt and a menu's letter open that menu on every page.
    for (const QAction *menu : menuBar()->actions())
        mnemonics.reserve(Mnemonics::letterOf(menu->text()));
    // A page's controls show together, and only while its tab is chosen.
    for (int page = 0; page < m_pages->count(); ++page)
        mnemonics.addGroup(m_pages->widget(page));
}

void TFormPrincipal::showTerminals()
{
    // Created on first use and then kept, so later calls bring the same window forward instead of
    // opening another.
    if (!m_terminalsWindow) {
        m_terminalsWindow = new ConnectedTerminalsWindow(
            m_console.connectedTerminals(), m_console.settings(), this);
    }
    m_terminalsWindow->bringForward();
}

void TFormPrincipal::buildStatusBar()
{
    // The window has a fixed size: a grip would promise otherwise.
    statusBar()->setSizeGripEnabled(false);
    // The two panels and the state of communication on one line; below them, only while the
    // shared history server cannot be reached, how many rows wait for it. Beside the others
    // that line would not fit, so the bar grows by a line meanwhile.
    auto *lines = new QWidget;
    lines->setObjectName(QStringLiteral("StatusLines"));
    auto *grid = new QGridLayout(lines);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(0);
    // Pixel widths of panels 0 and 1. The communication state beside them gets the remaining width
    // through the stretch on column 2.
    const int widths[] = { 200, 50 };
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel;
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFixedWidth(widths[i]);
        grid->addWidget(m_statusPanels[i], 0, i);
    }
    // The panel number sent with the signal indexes the array directly, so it has to be 0 or 1.
    connect(&m_console.fingerprints().mainStatus(), &StatusPanels::changed, this,
        [this](int panel, const QString &text) { m_statusPanels[panel]->setText(text); });

    // Whether communication runs, on what and with how many terminals, always in sight.
    m_communicationStatus = new QLabel;
    m_communicationStatus->setObjectName(QStringLiteral("CommunicationStatusPanel"));
    grid->addWidget(m_communicationStatus, 0, 2);
    grid->setColumnStretch(2, 1);
    TerminalLink &link = m_console.link();
    // The text is computed from the link's present state at every call, not from anything the
    // signal carries. That lets the direct call below fill the label before the first change
    // arrives.
    auto showState = [this, &link] { m_communicationStatus->setText(describe(link.state())); };
    connect(&link, &TerminalLink::stateChanged, this, showState);
    showState();

    m_historyStatus = new QLabel;
    m_historyStatus->setObjectName(QStringLiteral("HistoryStatusPanel"));
    // Row 1 spans all three columns, giving the waiting rows message the whole width under the
    // panels.
    grid->addWidget(m_historyStatus, 1, 0, 1, 3);
    statusBar()->addWidget(lines, 1);
    HistoryForwarder &forwarder = m_console.historyForwarder();
    // An empty description means there is nothing to report: the label is hidden and its row takes
    // no height, which brings the bar back to one line.
    auto showHistory = [this, &forwarder] {
        const QString text = describe(forwarder.state());
        m_historyStatus->setText(text);
        m_historyStatus->setVisible(!text.isEmpty());
    };
    connect(&forwarder, &HistoryForwarder::stateChanged, this, showHistory);
    // Runs only once the label sits in the grid. Making a label without a parent visible would
    // open it as a window of its own.
    showHistory();
}

// Every call adds another label to the status bar, so this is meant to be called once per window.
void TFormPrincipal::showDataFolder(const QString &folder)
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("DataFolderPanel"));
    const QString text = QStringLiteral("Dados em %1").arg(QDir::toNativeSeparators(folder));
    // The window has a fixed width: a long path is cut in the middle, and shown whole on hover.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, kDataFolderWidth));
    label->setToolTip(text);
    statusBar()->addPermanentWidget(label);
}

QLabel *TFormPrincipal::statusPanel(int index) const
{
    // The index is not checked: 0 and 1 are the valid values.
    return m_statusPanels[index];
}

// The lookups depend on the exact object names given by the page builders. Renaming a control on
// one side only leaves findChild with null: a connection is then not made, and a filter would be
// installed through a null pointer.
void TFormPrincipal::connectControls()
{
    auto *model = findChild<QComboBox *>(Key::cbTipoTeminal.name());
    // QComboBox emits activated only when the operator picks an entry. A selection set by the
    // program, as when a setting changes, does not run the model rules again.
    connect(model, &QComboBox::activated, this, [this] { m_console.modelRules().modelChanged(); });
    auto *interfaceList = findChild<QComboBox *>(Key::cbInterface.name());
    connect(interfaceList, &QComboBox::activated, this, [this] { m_console.interfaceChanged(); });

    TerminalLink &link = m_console.link();
    // Takes setting names and plain control names alike, but finds only QPushButton. The
    // QToolButton controls further down are therefore connected separately.
    auto clicked = [this](QAnyStringView name, auto handler) {
        connect(findChild<QPushButton *>(name.toString()), &QPushButton::clicked, this, handler);
    };
    clicked(Key::btIniciar.nameView(), [&link] { link.btIniciarClick(); });
    // One button restores communication in two places, the link first and the firmware update
    // after it.
    clicked(ControlName::Button8, [this, &link] {
        link.restaurarComunicacao();
        m_console.firmwareUpdate().restaurarComunicacao();
    });
    clicked(ControlName::btnTestarComun, [&link] { link.testarComunicacao(); });
    clicked(ControlName::btConfigurar1, [this] { m_console.configureSerialPort(1); });
    clicked(ControlName::btConfigurar2, [this] { m_console.configureSerialPort(2); });
    clicked(ControlName::btnVerificarAt, [this] { m_console.updateCheck().btnVerificarAtClick(); });
    clicked(Key::btnIPColetor.nameView(), [this] { m_console.finder().btnIPColetorClick(); });
    connectFingerprintFrames(this, m_console);
    connect(findChild<QComboBox *>(Key::cbTerminal.name()), &QComboBox::activated, this,
        [&link] { link.terminalChoiceChanged(); });
    auto *terminals = findChild<QListWidget *>(ControlName::ListBoxTerminais);
    // The list is rebuilt in the order of connectedTerminals, so a row number stands for a
    // position in that list. The double click below relies on this when it passes only the row.
    // Clearing also drops the current selection.
    connect(&link, &TerminalLink::terminalsChanged, terminals, [terminals, &link] {
        terminals->clear();
        terminals->addItems(link.connectedTerminals());
    });
    connect(terminals, &QListWidget::itemDoubleClicked, this, [terminals, &link](QListWidgetItem *item) {
        link.chooseListedTerminal(terminals->row(item));
    });

    connect(findChild<QToolButton *>(ControlName::SpeedButton1), &QToolButton::clicked, this,
        [this] { m_console.chooseFirmwareFile(); });
    FirmwareUpdate &firmware = m_console.firmwareUpdate();
    clicked(ControlName::btAtualizar, [&firmware] { firmware.btAtualizarClick(); });
    clicked(ControlName::Button2, [&firmware] { firmware.Button2Click(); });
    // The signal's flag goes straight into setDisabled: true while an update runs greys the button
    // out, and false makes it usable again.
    connect(&firmware, &FirmwareUpdate::runningChanged,
        findChild<QPushButton *>(ControlName::btAtualizar), &QPushButton::setDisabled);
    connect(findChild<QToolButton *>(ControlName::btLocalBackup), &QToolButton::clicked, this,
        [this] { m_console.chooseFingerprintFolder(); });

    using Keys = DigitKeyFilter::OtherKeys;
    // This field's filter is set up with ActAsBackspace, while the two fields below use Drop. Each
    // field gets its own filter object, and installEventFilter does not take ownership of it.
    findChild<QLineEdit *>(Key::edTempoRele.name())
        ->installEventFilter(new DigitKeyFilter(Keys::ActAsBackspace, this));
    for (const SettingKey key : { Key::edTempoGiro, Key::edTempoRevista })
        findChild<QLineEdit *>(key.name())
            ->installEventFilter(new DigitKeyFilter(Keys::Drop, this));

    connectDirectCommands();
    connectTicketFrame();
}

void TFormPrincipal::connectDirectCommands()
{
    DirectCommands &commands = m_console.directCommands();
    // std::function gives lambdas of different types one common type, so they fit in a single
    // table. The table may be local because connect stores a copy of each handler; what the
    // handlers refer to belongs to the console, which must outlive the window. The three counter
    // resets share one command and differ in its argument, 1, 2 or 3.
    const std::pair<QLatin1StringView, std::function<void()>> buttons[] = {
        { ControlName::btDataHora, [&commands] { commands.dataEHora(); } },
        { ControlName::btLiberar, [&commands] { commands.liberarTerminal(); } },
        { ControlName::btBloquear, [&commands] { commands.bloquear(); } },
        { ControlName::btNaoCadastrado, [&commands] { commands.naoCadastrado(); } },
        { ControlName::btGravarMensagem, [&commands] { commands.gravarMensagem(); } },
        { ControlName::btReleAuxiliar, [&commands] { commands.releAuxiliar(); } },
        { ControlName::btEnviarMensagem, [&commands] { commands.enviarMensagem(); } },
        { ControlName::btResetAntiH, [&commands] { commands.resetarContadores(1); } },
        { ControlName::btResetH, [&commands] { commands.resetarContadores(2); } },
        { ControlName::btResetAmbos, [&commands] { commands.resetarContadores(3); } },
        { ControlName::btReceberValor, [&commands] { commands.receberValor(); } },
        { ControlName::btVerificarFirmware, [&commands] { commands.verificarVersao(); } },
        { ControlName::btEnviarParametros, [this] { m_console.parameterBlock().enviarParametros(); } },
        { ControlName::btReceberParametros, [this] { m_console.parameterBlock().receberParametros(); } },
        { ControlName::btColetar, [this] { m_console.recordCollection().btColetarClick(); } },
        { ControlName::btnTotalZPT2, [this] { m_console.recordCollection().btnTotalZPT2Click(); } },
        { ControlName::btnParcialZPT2, [this] { m_console.recordCollection().btnParcialZPT2Click(); } },
        { ControlName::btnFormatarZPT2, [this] { m_console.recordCollection().btnFormatarZPT2Click(); } },
    };
    for (const auto &[name, handler] : buttons)
        connect(findChild<QPushButton *>(name), &QPushButton::clicked, this, handler);
}

void TFormPrincipal::connectTicketFrame()
{
    // Also used by eventFilter and ticketFocusChanged, neither of which checks it for null, so it
    // has to be created before the application filter and the focus connection are installed.
    m_ticketNumber = new TicketNumber(m_console.settings(), m_console.operatorUi(), this);
    auto *alterar = findChild<QPushButton *>(ControlName::btAlterar);
    auto *number = findChild<QLineEdit *>(TicketNumber::kField.name());
    // The caption is set through the mnemonics rather than with setText, so the button keeps
    // taking part in the window's keyboard letters when its text changes.
    connect(m_ticketNumber, &TicketNumber::buttonCaptionChanged, alterar,
        [this, alterar](const QString &caption) { m_binder->mnemonics().setCaption(alterar, caption); });
    // alterarClicked reports whether the field should now receive the focus; on false the focus
    // stays where it is.
    connect(alterar, &QPushButton::clicked, this, [this, number] {
        if (m_ticketNumber->alterarClicked())
            number->setFocus(Qt::OtherFocusReason);
    });
    number->installEventFilter(new DigitKeyFilter(DigitKeyFilter::OtherKeys::Drop, this));
    // This signal covers the whole application, so ticketFocusChanged has to sort out the moves
    // that concern the frame.
    connect(qApp, &QApplication::focusChanged, this, &TFormPrincipal::ticketFocusChanged);
    connect(findChild<QPushButton *>(ControlName::btTexto), &QPushButton::clicked, this,
        &TFormPrincipal::editTicketText);
}

void TFormPrincipal::ticketFocusChanged(QWidget *old, QWidget *now)
{
    // Only a move to another control of this window leaves the frame; switching windows
    // (a message box included) does not.
    auto *frame = findChild<QGroupBox *>(Key::gbExpedirTicket.name());
    // Leaving means that old lies inside the frame and now outside it. A step between two controls
    // of the frame is ignored, and so is a move that began elsewhere. The null tests come first
    // because the later ones use both pointers.
    if (!old || !now || now->window() != this || !frame->isAncestorOf(old)
        || frame->isAncestorOf(now))
        return;
    m_ticketNumber->frameLeft();
}

void TFormPrincipal::editTicketText()
{
    // A window given through setTicketTextWindow is used as it is; otherwise one is created on the
    // first request and reused.
    if (!m_ticketWindow)
        m_ticketWindow = new TFormTexto(this, m_console.ticketText());
    m_ticketWindow->editTicket();
}

void TFormPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A show event also comes when the window is restored or shown again, but the console is told
    // only the first time. The flag is set before windowShown, so a further show event during that
    // call cannot start it twice.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_pages->setCurrentIndex(0);
    m_console.windowShown();
}

void TFormPrincipal::closeEvent(QCloseEvent *event)
{
    // The menu entry, its shortcut and the title bar button all end up here. An ignored event
    // leaves the window open.
    if (m_console.closeRequested())
        event->accept();
    else
        event->ignore();
}

void TFormPrincipal::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange is sent both on gaining and on losing activation, so isActiveWindow picks
    // out the gain.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    auto *start = findChild<QPushButton *>(Key::btIniciar.name());
    // The button is not visible while another page is chosen. In that case, or when it is
    // disabled, coming back to the window leaves the focus where it was.
    if (start && start->isEnabled() && start->isVisible())
        start->setFocus();
}

// Installed on the application, this sees events before the receiving object does. Only the key
// combination is consumed; the field events are merely observed and then passed on, so the
// controls keep their normal behaviour.
bool TFormPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    // Lets through at once whatever is not a widget, and widgets in other windows such as dialogs,
    // so the object names compared below are matched within this window only.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);

    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is removed, and the rest must be exactly Ctrl and Alt: with Shift held
        // as well, the combination does not match. Repeats from a held key are excluded, since
        // each would toggle the frame again.
        const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_B && modifiers == (Qt::ControlModifier | Qt::AltModifier)
            && !key->isAutoRepeat()) {
            toggleRotationFrame();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut
        && watched->objectName() == Key::edSenha.nameView()) {
        // The check is queued because it may set the focus back to this field, which should not
        // happen in the middle of the focus change being reported.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving the field for another control, not switching windows.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QTimer::singleShot(0, this, &TFormPrincipal::checkPasswordLength);
    } else if (event->type() == QEvent::FocusOut
        && watched->objectName() == Key::edNumeroTerminal.nameView()) {
        // Every exit from the field sets the prefix, changed or not: the serial terminal
        // choice may have moved the prefix away from the number shown here.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Called directly rather than queued, so it runs before the line edit handles its own loss
        // of focus.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_console.link().terminalNumberLeft();
    } else if (event->type() == QEvent::FocusOut
        && watched->objectName() == TicketNumber::kField.nameView()) {
        // Naming m_ticketNumber as the timer's context means a queued call is dropped if that
        // object is deleted first.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // After the focus has settled: the number may raise a message box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QTimer::singleShot(0, m_ticketNumber, &TicketNumber::fieldLeft);
    } else if (event->type() == QEvent::MouseButtonRelease
        && watched->objectName() == TicketNumber::kField.nameView()) {
        m_ticketNumber->fieldClicked();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormPrincipal::toggleRotationFrame()
{
    Settings &settings = m_console.settings();
    const SettingKey frame = Key::gbRotate;
    // Flips the setting, not the widget. The frame follows through the binder, so the stored state
    // and the screen agree.
    settings.setVisible(frame, !settings.isVisible(frame));
}

void TFormPrincipal::checkPasswordLength()
{
    // Should a second check become due while one is still in progress, for instance because the
    // console's check runs an event loop of its own, it ends here.
    if (m_checkingPassword)
        return;
    m_checkingPassword = true;
    // A refused length sends the operator back to the password field. The guard stays up until the
    // focus has been moved, and is cleared on both outcomes.
    if (!m_console.passwordLengthAccepted()) {
        if (auto *password = findChild<QLineEdit *>(Key::edSenha.name()))
            password->setFocus(Qt::OtherFocusReason);
    }
    m_checkingPassword = false;
}
