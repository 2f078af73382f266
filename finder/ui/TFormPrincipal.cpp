#include "TFormPrincipal.h"

#include "AddressCheckColours.h"
#include "Finder.h"
#include "FinderSettings.h"
#include "SobreQuorvel.h"
#include "TFormConfigura.h"
#include "TfrmTempo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// The colouring proxy sits between the table and the view and belongs to the grid. As an identity
// proxy it keeps row numbers, so a row of the view can be used directly as a row of the table.
QTableView *makeGrid(QAbstractItemModel *table, const char *name, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    auto *model = new AddressCheckColours(grid);
    model->setSourceModel(table);
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setFixedWidth(14);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    // Like the table behind a data grid, the cursor is on the first row as soon as there is one.
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, [grid, model] {
        // Acts only while there is no current cell, so rows that arrive later do not move the
        // operator's selection.
        if (!grid->currentIndex().isValid() && model->rowCount() > 0)
            grid->setCurrentIndex(model->index(0, 0));
    });
    return grid;
}

QLabel *makeCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TFormPrincipal::TFormPrincipal(Finder &finder, QWidget *parent)
    : QMainWindow(parent)
    , m_finder(finder)
{
    setObjectName(QStringLiteral("FormPrincipal"));
    setWindowTitle(QStringLiteral("Quorvel 1.5 - Gerenciamento de IP dos Módulos Ethernet"));

    auto *toolBar = addToolBar(QStringLiteral("ToolBar1"));
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setMovable(false);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each command has its mnemonic on the tool bar and in the menu alike.
    const auto command = [&](QStyle::StandardPixmap icon, const QString &text, const char *name,
                             void (TFormPrincipal::*slot)()) {
        QAction *action = toolBar->addAction(style()->standardIcon(icon), text, this, slot);
        action->setObjectName(QLatin1String(name));
        action->setIconText(text);
        return action;
    };
    m_atualizar = command(QStyle::SP_BrowserReload, QStringLiteral("A&tualizar"), "ToolButton2",
        &TFormPrincipal::ToolButton2Click);
    m_configurar = command(QStyle::SP_FileDialogDetailedView, QStringLiteral("&Configurar"),
        "ToolButtonConfigurar", &TFormPrincipal::ToolButtonConfigurarClick);
    toolBar->addSeparator();
    m_sair = command(QStyle::SP_DialogCloseButton, QStringLiteral("Sai&r"), "ToolButton5",
        &TFormPrincipal::ToolButton5Click);
    m_sair->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The buttons carry the names of the actions they show.
    for (QAction *action : { m_atualizar, m_configurar, m_sair })
        toolBar->widgetForAction(action)->setObjectName(action->objectName());

    QMenu *arquivo = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    arquivo->setObjectName(QStringLiteral("mnArquivo"));
    arquivo->addActions({ m_atualizar, m_configurar });
    arquivo->addSeparator();
    arquivo->addAction(m_sair);
    QMenu *ajuda = menuBar()->addMenu(QStringLiteral("A&juda"));
    ajuda->setObjectName(QStringLiteral("mnAjuda"));
    ajuda->addAction(QStringLiteral("&Sobre o Quorvel"), this, &TFormPrincipal::showSobre)
        ->setObjectName(QStringLiteral("acSobre"));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 4, 6, 4);
    m_gridTibbo = makeGrid(&m_finder.coletores(), "DBGridEh1", central);
    m_gridSafeSoft = makeGrid(&m_finder.modulos(), "DBGridEh2", central);
    layout->addWidget(makeCaption(QStringLiteral("Tibbo"), central));
    layout->addWidget(m_gridTibbo, 3);
    layout->addWidget(makeCaption(QStringLiteral("SafeSoft"), central));
    layout->addWidget(m_gridSafeSoft, 2);
    m_lbAndamento = new QLabel(central);
    m_lbAndamento->setObjectName(QStringLiteral("lbAndamento"));
    // The line takes what room the window has and never widens it; a long result (a change
    // that went wrong names every value) goes on in a second line.
    m_lbAndamento->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_lbAndamento->setWordWrap(true);
    m_pbAndamento = new QProgressBar(central);
    m_pbAndamento->setObjectName(QStringLiteral("pbAndamento"));
    m_pbAndamento->setFixedWidth(kProgressBarWidth);
    m_pbAndamento->setFormat(QStringLiteral("Passo %v de %m"));
    // The grids stay where they are when the bar comes and goes.
    m_lbAndamento->setMinimumHeight(m_pbAndamento->sizeHint().height());
    auto *progress = new QHBoxLayout;
    progress->addWidget(m_lbAndamento, 1);
    progress->addWidget(m_pbAndamento);
    layout->addLayout(progress);
    setCentralWidget(central);
    const int gridWidth
        = sizeColumns(m_gridTibbo, &ColetoresTable::widestText, ColetoresTable::ColumnCount);
    sizeColumns(m_gridSafeSoft, &ModulosTable::widestText, ModulosTable::ColumnCount);
    connect(m_gridTibbo, &QTableView::doubleClicked, this, &TFormPrincipal::DBGridEh1DblClick);
    connect(m_gridSafeSoft, &QTableView::doubleClicked, this, &TFormPrincipal::DBGridEh2DblClick);

    m_panel0 = new QLabel(m_finder.statusText(), this);
    m_panel0->setObjectName(QStringLiteral("panel0"));
    m_panel0->setFixedWidth(kPanel0Width);
    m_panel1 = new QLabel(m_finder.computerAddressText(), this);
    m_panel1->setObjectName(QStringLiteral("panel1"));
    m_panel1->setMinimumWidth(kPanel1Width);
    statusBar()->addWidget(m_panel0);
    statusBar()->addWidget(m_panel1, 1);
    m_lbInterface = new QLabel(QStringLiteral("&Interface de rede:"), this);
    m_lbInterface->setObjectName(QStringLiteral("lbInterface"));
    m_cbInterface = new QComboBox(this);
    m_cbInterface->setObjectName(QStringLiteral("cbInterface"));
    m_cbInterface->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_lbInterface->setBuddy(m_cbInterface);
    statusBar()->addPermanentWidget(m_lbInterface);
    statusBar()->addPermanentWidget(m_cbInterface);
    statusBar()->setSizeGripEnabled(false);
    showInterfaces();
    connect(&m_finder, &Finder::interfacesChanged, this, &TFormPrincipal::showInterfaces);
    connect(m_cbInterface, &QComboBox::activated, this,
        [this](int index) { m_finder.chooseInterface(index); });
    connect(&m_finder, &Finder::statusTextChanged, m_panel0, &QLabel::setText);
    connect(&m_finder, &Finder::progressChanged, this, &TFormPrincipal::showProgress);
    showProgress();
    connect(&m_finder, &Finder::computerAddressChanged, m_panel1, &QLabel::setText);
    connect(&m_finder, &Finder::busyChanged, this,
        [this](bool busy) { m_configurar->setEnabled(!busy); });
    m_configurar->setEnabled(!m_finder.isBusy());

    m_formConfigura = new TFormConfigura(this);
    connect(m_formConfigura, &QDialog::finished, this, &TFormPrincipal::onConfiguraFinished);

    // The window sees keys before its controls do.
    qApp->installEventFilter(this);
    // Wide enough for every column of the Tibbo grid.
    const int frame = m_gridTibbo->verticalHeader()->width() + 2 * m_gridTibbo->frameWidth()
        + layout->contentsMargins().left() + layout->contentsMargins().right();
    resize(std::max(kMinimumWidth, gridWidth + frame), kInitialHeight);
    restorePlace();
}

TFormPrincipal::~TFormPrincipal()
{
    // Taken off before the child widgets are destroyed, since the filter on the application would
    // otherwise still be handed their events.
    qApp->removeEventFilter(this);
}

QString TFormPrincipal::panelText(int panel) const
{
    // 0 is the status text; any other number gives the computer's address.
    return panel == 0 ? m_panel0->text() : m_panel1->text();
}

void TFormPrincipal::ToolButton2Click()
{
    m_finder.ToolButton2Click();
}

void TFormPrincipal::ToolButtonConfigurarClick()
{
    // The Tibbo grid must hold the focus to be meant. With the focus anywhere else, the SafeSoft
    // grid's row is used.
    if (m_gridTibbo->hasFocus())
        DBGridEh1DblClick();
    else
        DBGridEh2DblClick();
}

void TFormPrincipal::ToolButton5Click()
{
    close();
}

QMessageBox *TFormPrincipal::sobre() const
{
    return m_sobre;
}

void TFormPrincipal::showSobre()
{
    if (!m_sobre)
        m_sobre = SobreQuorvel::show(this);
}

void TFormPrincipal::restorePlace()
{
    const std::optional<FinderSettings::WindowPlace> place = m_finder.settings().windowPlace();
    if (!place)
        return;
    // What was stored is the inside of the window (`normalGeometry`), so it goes back the same
    // way, not with move(), which places the frame.
    const QRect saved(
        place->geometry.topLeft(), place->geometry.size().expandedTo(minimumSizeHint()));
    // A place on a screen that is gone (a second monitor unplugged) would hide the window: it
    // then opens where the system puts it.
    const QRect top(saved.topLeft(), QSize(saved.width(), 1));
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (std::any_of(screens.begin(), screens.end(),
            [&](const QScreen *screen) { return screen->availableGeometry().intersects(top); }))
        setGeometry(saved);
    else
        resize(saved.size());
    if (place->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormPrincipal::closeEvent(QCloseEvent *event)
{
    m_finder.settings().rememberWindowPlace({ normalGeometry(), isMaximized() });
    QMainWindow::closeEvent(event);
}

void TFormPrincipal::DBGridEh1DblClick()
{
    // currentRow can be -1 for an empty grid. An empty answer from the Finder means there is
    // nothing to configure, and no window opens.
    const std::optional<ConfigurationRequest> request
        = m_finder.DBGridEh1DblClick(currentRow(m_gridTibbo));
    if (!request)
        return;
    // open() returns at once, so the request has to be kept until onConfiguraFinished picks it up.
    m_configuring = request;
    m_formConfigura->fill(*request, m_finder.IPComputador());
    m_formConfigura->open();
}

void TFormPrincipal::DBGridEh2DblClick()
{
    // No window is opened from here for a SafeSoft row; the Finder gets the row number and does
    // the rest.
    m_finder.DBGridEh2DblClick(currentRow(m_gridSafeSoft));
}

void TFormPrincipal::onConfiguraFinished(int result)
{
    // Emptied whatever the result, so a cancelled request cannot be applied by a later closing of
    // the window.
    const std::optional<ConfigurationRequest> request = std::exchange(m_configuring, std::nullopt);
    if (result == QDialog::Accepted && request)
        m_finder.applyConfiguration(*request, m_formConfigura->values());
}

void TFormPrincipal::showInterfaces()
{
    const InterfaceChoice &choice = m_finder.interfaces();
    // Filled by the program; only the operator's own choice (activated) is a choice.
    m_cbInterface->clear();
    // Added in the order of the choice's own list, so that an index in the box is the same index
    // for chooseInterface and current().
    for (const LocalInterface &nic : choice.interfaces())
        m_cbInterface->addItem(nic.text());
    m_cbInterface->setCurrentIndex(choice.current());
    // Reads the broadcast address at the time of the call, so the tool tip is as recent as the
    // last run of this method.
    m_cbInterface->setToolTip(
        QStringLiteral("Interface de rede em uso: a busca vai para o endereço de broadcast ")
        + m_finder.settings().broadcastAddress().toString());
    // With one address there is nothing to choose.
    const bool several = choice.interfaces().size() > 1;
    // An empty list hides both as well, since only two or more entries count as several.
    m_lbInterface->setVisible(several);
    m_cbInterface->setVisible(several);
}

void TFormPrincipal::showProgress()
{
    const Progress &progress = m_finder.progress();
    m_lbAndamento->setText(progress.text);
    // Without a count of steps the bar only says that something is under way.
    m_pbAndamento->setRange(0, progress.steps);
    m_pbAndamento->setValue(progress.step);
    m_pbAndamento->setTextVisible(progress.steps > 0);
    m_pbAndamento->setVisible(progress.running);
}

bool TFormPrincipal::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        // A default-constructed QDeadlineTimer has already expired. The reset below therefore
        // makes a skip good for one activation, and a skip whose time has run out before the
        // window is activated has no effect.
        if (m_skipActivation.hasExpired())
            m_finder.FormActivate();
        m_skipActivation = QDeadlineTimer();
    }
    return QMainWindow::event(event);
}

bool TFormPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of the whole application. The widget test makes the cast valid,
    // and comparing window() leaves out keys typed in the dialogs, which are windows of their own.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is dropped before the exact comparison. A further modifier, such as
        // Meta, keeps the combination from matching.
        const Qt::KeyboardModifiers held
            = key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
        if (key->key() == Qt::Key_T
            && held == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
            FormKeyDown();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFormPrincipal::FormKeyDown()
{
    // Holding the keys down repeats the key press; while the first window is there, the repeats do
    // nothing.
    if (m_frmTempo)
        return;
    m_frmTempo = new TfrmTempo(m_finder.settings(), this);
    m_frmTempo->setAttribute(Qt::WA_DeleteOnClose);
    m_frmTempo->open();
}

int TFormPrincipal::sizeColumns(QTableView *grid, QString (*widestText)(int), int columns)
{
    const QFontMetrics text = grid->fontMetrics();
    const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
    int total = 0;
    for (int column = 0; column < columns; ++column) {
        const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
        const int width
            = std::max(text.horizontalAdvance(widestText(column)), header.horizontalAdvance(title))
            + kCellPadding;
        grid->setColumnWidth(column, width);
        total += width;
    }
    return total;
}

// Without a current cell the first row stands in for it; -1 means the grid is empty, and callers
// pass that on to the Finder.
int TFormPrincipal::currentRow(const QTableView *grid)
{
    const QModelIndex current = grid->currentIndex();
    if (current.isValid())
        return current.row();
    return grid->model()->rowCount() > 0 ? 0 : -1;
}
