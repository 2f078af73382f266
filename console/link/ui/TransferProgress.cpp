#include "link/ui/TransferProgress.h"

#include "link/ConnectedTerminals.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TransferProgress::TransferProgress(ConnectedTerminals &terminals, QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog)
    , m_terminals(terminals)
    , m_text(new QLabel)
{
    setObjectName(QStringLiteral("TransferProgress"));
    setWindowTitle(QStringLiteral("Recebendo dos terminais"));
    setModal(false);
    // It opens when a terminal starts sending: the operator's typing stays where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_text->setObjectName(QStringLiteral("lbRecebendo"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(
        QStringLiteral("00 (255.255.255.255:65535): Lista Offline: 888888 registros")));
    // The terminals do not say how many records they hold: the bar only shows life.
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"));
    cancel->setObjectName(QStringLiteral("btnCancelarRecepcao"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(bar);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    connect(cancel, &QPushButton::clicked, this, &TransferProgress::reject);
    connect(&terminals, &ConnectedTerminals::refreshed, this, &TransferProgress::follow);
    connect(&terminals, &QAbstractItemModel::rowsRemoved, this, &TransferProgress::follow);
}

QString TransferProgress::text() const
{
    return m_text->text();
}

void TransferProgress::follow()
{
    const QList<int> rows = m_terminals.transferringRows();
    if (rows.isEmpty()) {
        hide();
        return;
    }
    QStringList lines;
    for (int row : rows.first(qMin(rows.size(), qsizetype(kMaxLines))))
        lines << m_terminals.transferLine(row);
    if (rows.size() > kMaxLines)
        lines << QStringLiteral("e mais %1 terminais").arg(rows.size() - kMaxLines);
    m_text->setText(lines.join(u'\n'));
    if (!isVisible()) {
        show();
        if (parentWidget())
            move(parentWidget()->window()->geometry().center() - rect().center());
    }
}

void TransferProgress::reject()
{
    for (int row : m_terminals.transferringRows())
        m_terminals.cancelTransfer(row);
    QDialog::reject();
}
