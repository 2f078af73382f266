#include "link/ui/ConnectedTerminalsWindow.h"

#include "link/ConnectedTerminals.h"
#include "settings/Settings.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QFontMetrics>
#include <QStyle>
#include <QHideEvent>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QSize kDefaultSize(640, 300);

// "x,y,width,height" as a rectangle; an empty one when the text is not that.
QRect parseGeometry(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    int values[4] {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

} // namespace

ConnectedTerminalsWindow::ConnectedTerminalsWindow(
    ConnectedTerminals &terminals, Settings &settings, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_settings(settings)
    , m_view(new QTableView)
{
    setObjectName(QStringLiteral("ConnectedTerminalsWindow"));
    setWindowTitle(QStringLiteral("Terminais Conectados"));
    m_view->setObjectName(QStringLiteral("ConnectedTerminalsView"));
    m_view->setModel(&terminals);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    // Rows of one height and columns sized by their headers: 256 rows that change twice a
    // second never make the view measure their texts.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Each column as wide as its title or its widest value, whichever is wider.
    const QString widest[] = { QStringLiteral("000"), QStringLiteral("255.255.255.255:65535"),
        QStringLiteral("00/00/0000 00:00:00"), QStringLiteral("00:00:00"),
        QStringLiteral("Lista Offline: 888888 registros") };
    const QFontMetrics header(m_view->horizontalHeader()->font());
    const int padding = 4 * m_view->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    int total = 0;
    for (int column = 0; column < ConnectedTerminals::ColumnCount; ++column) {
        const QString title = terminals.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        const int width = std::max(header.horizontalAdvance(title),
                              m_view->fontMetrics().horizontalAdvance(widest[column]))
            + padding;
        m_view->setColumnWidth(column, width);
        total += width;
    }
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar Transferência"));
    cancel->setObjectName(QStringLiteral("btnCancelarTransferencia"));
    cancel->setEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    resize(std::max(kDefaultSize.width(), total + 40), kDefaultSize.height());

    auto selectedRow = [this] {
        const QModelIndexList rows = m_view->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    };
    // Offered only while the terminal chosen is sending something.
    auto offerCancel = [&terminals, cancel, selectedRow] {
        cancel->setEnabled(terminals.transferringRows().contains(selectedRow()));
    };
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, offerCancel);
    connect(&terminals, &ConnectedTerminals::refreshed, this, offerCancel);
    connect(cancel, &QPushButton::clicked, this, [&terminals, selectedRow, offerCancel] {
        terminals.cancelTransfer(selectedRow());
        offerCancel();
    });
}

void ConnectedTerminalsWindow::bringForward()
{
    if (!m_placed) {
        m_placed = true;
        const QRect kept = parseGeometry(m_settings.text(Key::JanelaTerminais));
        // A place on a screen that is no longer there would show nothing.
        const QScreen *screen = kept.isValid() ? QGuiApplication::screenAt(kept.center()) : nullptr;
        if (screen) {
            resize(kept.size().boundedTo(screen->availableGeometry().size()));
            move(kept.topLeft());
        } else if (parentWidget()) {
            move(parentWidget()->window()->geometry().center() - rect().center());
        }
    }
    show();
    raise();
    activateWindow();
}

void ConnectedTerminalsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        rememberGeometry();
}

void ConnectedTerminalsWindow::rememberGeometry()
{
    const QRect place(pos(), size());
    m_settings.setText(Key::JanelaTerminais,
        QStringLiteral("%1,%2,%3,%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height()));
}
