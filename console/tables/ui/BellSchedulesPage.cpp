#include "tables/ui/BellSchedulesPage.h"

#include "store/Table.h"
#include "tables/TableTransfers.h"
#include "tables/ui/TablePageTools.h"
#include "tables/ui/GridSearch.h"
#include "tables/ui/TableGrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton *button(const QString &caption, const QString &name)
{
    // Created without a parent; the page takes ownership when the button's layout is installed.
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

const QString kDiaSemana = QStringLiteral("DiaSemana");
const QString kHora = QStringLiteral("Hora");
const QString kDuracao = QStringLiteral("Duracao");

} // namespace

QWidget *buildBellSchedulesPage(TableTransfers &transfers, const TablePageTools &tools)
{
    BellSchedules &bells = transfers.bellSchedules();
    Table &table = bells.table();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("BellSchedulesPage"));

    auto *day = new QComboBox;
    day->setObjectName(QStringLiteral("DBComboBox3"));
    day->addItems(BellSchedules::dayNames());
    auto *time = new QLineEdit;
    time->setObjectName(QStringLiteral("DBEdit2"));
    time->setInputMask(QStringLiteral("99:99;_"));
    time->setAlignment(Qt::AlignRight);
    time->setMaximumWidth(80);
    auto *duration = new QLineEdit;
    duration->setObjectName(QStringLiteral("DBEdit3"));
    duration->setMaxLength(2);
    duration->setMaximumWidth(50);
    TableGrid::digitsOnly(*duration);
    auto *durationRow = new QHBoxLayout;
    durationRow->addWidget(duration);
    durationRow->addWidget(new QLabel(QStringLiteral("Segundos")));
    durationRow->addStretch();
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Dia da Semana"), day);
    fields->addRow(QStringLiteral("Horário do Toque"), time);
    fields->addRow(QStringLiteral("Duração"), durationRow);

    QTableView *grid = TableGrid::make(table,
        { { kDiaSemana, QStringLiteral("Dia da Semana") }, { kHora, QStringLiteral("Horário do Toque") },
            { kDuracao, QStringLiteral("Duração (Segundos)") } },
        QStringLiteral("DBGrid4"));
    TablePageTools::NavigatorButtons buttons;
    buttons.prior = buttons.next = buttons.insert = buttons.remove = buttons.post = true;
    QWidget *navigator = tools.navigator(table, *grid, buttons);
    navigator->setObjectName(QStringLiteral("DBNavigator5"));

    auto *quantity = new QLineEdit;
    quantity->setObjectName(QStringLiteral("Edit3"));
    quantity->setMaximumWidth(80);
    TableGrid::digitsOnly(*quantity);
    QPushButton *gerar = button(QStringLiteral("Gerar"), QStringLiteral("btnGerarSinaleiros"));
    QPushButton *limpar = button(QStringLiteral("Limpar"), QStringLiteral("btnZerarSinaleiros"));
    QPushButton *enviar = button(QStringLiteral("Enviar Sinaleiro"), QStringLiteral("btnEnvSinaleiros"));
    QPushButton *receber = button(QStringLiteral("Receber Sinaleiro"), QStringLiteral("btnRecSinaleiros"));
    auto *actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("Quantidade:")));
    actions->addWidget(quantity);
    actions->addWidget(gerar);
    actions->addSpacing(20);
    for (QPushButton *b : { limpar, enviar, receber })
        actions->addWidget(b);
    actions->addStretch();

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addWidget(navigator);
    layout->addWidget(GridSearch::box(*grid));
    layout->addWidget(grid);
    layout->addLayout(actions);

    // The inputs show the current row and write into it, as data-aware inputs do.
    auto showRow = [&table, day, time, duration] {
        const QSignalBlocker quiet(day);
        day->setCurrentIndex(day->findText(table.text(kDiaSemana)));
        time->setText(table.text(kHora));
        duration->setText(table.text(kDuracao));
    };
    showRow();
    for (auto signal : { &Table::currentChanged, &Table::rowChanged })
        QObject::connect(&table, signal, page, showRow);
    QObject::connect(&table, &Table::stateChanged, page, showRow);
    QObject::connect(&table, &Table::rowsReset, page, showRow);
    QObject::connect(day, &QComboBox::textActivated, page,
        [&table](const QString &name) { table.setText(kDiaSemana, name); });
    QObject::connect(time, &QLineEdit::editingFinished, page,
        [&table, time] { table.setText(kHora, time->text()); });
    QObject::connect(duration, &QLineEdit::editingFinished, page,
        [&table, duration] { table.setText(kDuracao, duration->text()); });

    QObject::connect(gerar, &QPushButton::clicked, page, [&bells, quantity] { bells.generate(quantity->text()); });
    QObject::connect(limpar, &QPushButton::clicked, page, [&bells] { bells.limpar(); });
    QObject::connect(enviar, &QPushButton::clicked, page, [&transfers] { transfers.btnEnvSinaleirosClick(); });
    QObject::connect(receber, &QPushButton::clicked, page, [&transfers] { transfers.btnRecSinaleirosClick(); });
    QObject::connect(&transfers.sender(), &RowSender::runningChanged, enviar,
        [enviar](bool running) { enviar->setEnabled(!running); });
    return page;
}
