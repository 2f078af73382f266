#include "link/ui/TformLog.h"

#include "link/LogPaneModel.h"
#include "link/TrafficLog.h"
#include "link/TrafficSaver.h"
#include "link/ui/LogPaneView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// Label and row have no parent yet: adding the row to the window's layout gives both widgets to
// the window, which then deletes them.
QLayout *titleRow(const QString &title, const QString &labelName, QPushButton *clear)
{
    auto *label = new QLabel(title);
    label->setObjectName(labelName);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(clear);
    row->addStretch();
    return row;
}

} // namespace

TformLog::TformLog(QWidget *parent)
    : TformLog(nullptr, parent)
{
}

TformLog::TformLog(TrafficLog *log, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_received(new LogPaneView(QStringLiteral("memoRecebidos")))
    , m_sent(new LogPaneView(QStringLiteral("MemoEnviados")))
    , m_stayOnTop(new QAction(QStringLiteral("Stay on Top"), this))
    , m_save(new QAction(QStringLiteral("Salvar..."), this))
{
    setObjectName(QStringLiteral("TformLog"));
    setWindowTitle(QStringLiteral("Dados Recebidos/Enviados"));
    resize(kWidth, kHeight);
    // A log left open must not keep the program running after the main window closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    // Two buttons of one caption, each with its own Alt+letter.
    auto *clearReceived = new QPushButton(QStringLiteral("&Limpar"));
    clearReceived->setObjectName(QStringLiteral("btLimparRecebidos"));
    auto *clearSent = new QPushButton(QStringLiteral("L&impar"));
    clearSent->setObjectName(QStringLiteral("btLimparEnviados"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(
        titleRow(QStringLiteral("Recebidos:"), QStringLiteral("lbRecebidos"), clearReceived));
    layout->addWidget(m_received, 1);
    layout->addLayout(
        titleRow(QStringLiteral("Enviados:"), QStringLiteral("lbEnviados"), clearSent));
    layout->addWidget(m_sent, 1);
    connect(clearReceived, &QPushButton::clicked, this, [this] { m_received->clear(); });
    connect(clearSent, &QPushButton::clicked, this, [this] { m_sent->clear(); });

    m_stayOnTop->setObjectName(QStringLiteral("miStayOnTop"));
    m_stayOnTop->setCheckable(true);
    connect(m_stayOnTop, &QAction::toggled, this, &TformLog::setStayOnTop);
    m_save->setObjectName(QStringLiteral("miSalvar"));
    m_save->setShortcut(QKeySequence::Save);
    m_save->setShortcutContext(Qt::WindowShortcut);
    m_save->setEnabled(false);
    connect(m_save, &QAction::triggered, this, &TformLog::save);
    addAction(m_save);
    addAction(m_stayOnTop);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The panes fill nearly the whole window, so their own menus (copy, select all) carry
    // the window's item too.
    for (LogPaneView *pane : { m_received, m_sent }) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](QPoint at) {
            auto *menu = new QMenu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addAction(pane->copyAction());
            menu->addAction(pane->selectAllAction());
            menu->addSeparator();
            menu->addAction(m_save);
            menu->addAction(m_stayOnTop);
            menu->popup(pane->viewport()->mapToGlobal(at));
        });
    }

    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &TformLog::flush);
    setLog(log);
}

TformLog::~TformLog() = default;

void TformLog::setLog(TrafficLog *log)
{
    // Removes the lambdas connected below, which have this window as their context; setting the
    // same log twice would otherwise append each entry twice. Lines already in the panes stay.
    if (m_log)
        disconnect(m_log, nullptr, this, nullptr);
    m_log = log;
    if (!log)
        return;
    connect(log, &TrafficLog::receivedEntry, this, [this](const TrafficEntry &entry) {
        m_received->lines().append(entry);
        scheduleFlush();
    });
    connect(log, &TrafficLog::sentEntry, this, [this](const TrafficEntry &entry) {
        m_sent->lines().append(entry);
        scheduleFlush();
    });
}

// The operator is kept as a plain pointer and not owned: it must outlive this window or be
// replaced with nullptr.
void TformLog::setOperator(Operator *op, const QString &folder)
{
    m_operator = op;
    m_folder = folder;
    m_save->setEnabled(op != nullptr);
}

void TformLog::save()
{
    if (m_operator)
        TrafficSaver::save(m_received->lines(), m_sent->lines(), *m_operator, m_folder);
}

// An entry at 0 ms starts the timer, entries at 10 and 40 ms join it, and all three are published
// at 50 ms; one at 60 ms starts the next batch.
void TformLog::scheduleFlush()
{
    // Started once per batch, not restarted per line: a steady flood still gets shown.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void TformLog::flush()
{
    m_received->publish();
    m_sent->publish();
}

void TformLog::setStayOnTop(bool on)
{
    if (on == windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Changing a window's flags recreates it hidden; put it back where the operator had it.
    const bool wasVisible = isVisible();
    // Read before the flag changes, because the recreated window may come up elsewhere.
    const QRect frame = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(frame);
    if (wasVisible)
        show();
}
