#include "link/ui/TformLog.h"

#include "link/TrafficLog.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

// One pane of the window: lines wait in a buffer until the window's timer paints them, and
// the view follows the end only while the operator has left it at the end.
class LogPane : public QPlainTextEdit
{
public:
    LogPane(const QString &name, LineWrapMode wrap)
    {
        setObjectName(name);
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setUndoRedoEnabled(false);
        setLineWrapMode(wrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setMaximumBlockCount(TformLog::kMaxLines);
        // Lines trimmed off the top move everything up; counted so that an operator reading
        // older lines keeps them in view.
        connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                if (position == 0 && removed > 0 && added == 0)
                    m_trimmedChars += removed;
            });
    }

    void queue(const QString &line)
    {
        m_pending.append(line);
        // Anything beyond the bound would be trimmed on the next paint anyway.
        if (m_pending.size() > TformLog::kMaxLines)
            m_pending.removeFirst();
    }

    void discard()
    {
        m_pending.clear();
        clear();
        m_following = true;
    }

    void paintPending()
    {
        if (m_pending.isEmpty())
            return;
        const bool follow = isVisible() ? atEnd() : m_following;
        const int topPosition = firstVisibleBlock().position();
        m_trimmedChars = 0;
        appendPlainText(m_pending.join(u'\n'));
        m_pending.clear();
        if (follow)
            scrollToEnd();
        else
            scrollToPosition(topPosition - m_trimmedChars);
    }

protected:
    void hideEvent(QHideEvent *event) override
    {
        m_following = atEnd();
        QPlainTextEdit::hideEvent(event);
    }

    void showEvent(QShowEvent *event) override
    {
        // The base class brings the text cursor into view after lines arrived while hidden;
        // the operator expects the view as it was left.
        const int topPosition = firstVisibleBlock().position();
        QPlainTextEdit::showEvent(event);
        if (m_following)
            scrollToEnd();
        else
            scrollToPosition(topPosition);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        const bool follow = isVisible() ? atEnd() : m_following;
        QPlainTextEdit::resizeEvent(event);
        if (follow)
            scrollToEnd();
    }

private:
    bool atEnd() const
    {
        const QScrollBar *bar = verticalScrollBar();
        return bar->value() >= bar->maximum();
    }

    void scrollToEnd()
    {
        QScrollBar *bar = verticalScrollBar();
        bar->setValue(bar->maximum());
    }

    void scrollToPosition(int position)
    {
        const QTextBlock block = document()->findBlock(qMax(0, position));
        verticalScrollBar()->setValue(block.isValid() ? block.firstLineNumber() : 0);
    }

    QStringList m_pending;
    // Whether the view sticks to the end, as the operator left it when the window was hidden.
    bool m_following = true;
    int m_trimmedChars = 0;
};

namespace
{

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
    , m_received(new LogPane(QStringLiteral("memoRecebidos"), QPlainTextEdit::NoWrap))
    , m_sent(new LogPane(QStringLiteral("MemoEnviados"), QPlainTextEdit::WidgetWidth))
    , m_stayOnTop(new QAction(QStringLiteral("Stay on Top"), this))
{
    setObjectName(QStringLiteral("TformLog"));
    setWindowTitle(QStringLiteral("Dados Recebidos/Enviados"));
    resize(kWidth, kHeight);
    // A log left open must not keep the program running after the main window closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *clearReceived = new QPushButton(QStringLiteral("Limpar"));
    clearReceived->setObjectName(QStringLiteral("btLimparRecebidos"));
    auto *clearSent = new QPushButton(QStringLiteral("Limpar"));
    clearSent->setObjectName(QStringLiteral("btLimparEnviados"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(
        titleRow(QStringLiteral("Recebidos:"), QStringLiteral("lbRecebidos"), clearReceived));
    layout->addWidget(m_received, 1);
    layout->addLayout(
        titleRow(QStringLiteral("Enviados:"), QStringLiteral("lbEnviados"), clearSent));
    layout->addWidget(m_sent, 1);
    connect(clearReceived, &QPushButton::clicked, this, [this] { m_received->discard(); });
    connect(clearSent, &QPushButton::clicked, this, [this] { m_sent->discard(); });

    m_stayOnTop->setObjectName(QStringLiteral("miStayOnTop"));
    m_stayOnTop->setCheckable(true);
    connect(m_stayOnTop, &QAction::toggled, this, &TformLog::setStayOnTop);
    addAction(m_stayOnTop);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // The panes fill nearly the whole window, so their own menus (copy, select all) carry
    // the window's item too.
    for (LogPane *pane : { m_received, m_sent }) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this, [this, pane](QPoint at) {
            QMenu *menu = pane->createStandardContextMenu(at);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addSeparator();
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
    if (m_log)
        disconnect(m_log, nullptr, this, nullptr);
    m_log = log;
    if (!log)
        return;
    connect(
        log, &TrafficLog::received, this, [this](const QString &line) { queue(m_received, line); });
    connect(log, &TrafficLog::sent, this, [this](const QString &line) { queue(m_sent, line); });
}

void TformLog::queue(LogPane *pane, const QString &line)
{
    pane->queue(line);
    // Started once per batch, not restarted per line: a steady flood still gets painted.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void TformLog::flush()
{
    m_received->paintPending();
    m_sent->paintPending();
}

void TformLog::setStayOnTop(bool on)
{
    if (on == windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Changing a window's flags recreates it hidden; put it back where the operator had it.
    const bool wasVisible = isVisible();
    const QRect frame = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(frame);
    if (wasVisible)
        show();
}
