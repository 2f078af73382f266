#include "tables/ui/TimeTablesPage.h"

#include "tables/TableTransfers.h"
#include "tables/ui/TablePageTools.h"
#include "tables/ui/GridSearch.h"
#include "tables/ui/TableGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton *button(const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

QToolButton *arrow(Qt::ArrowType type, const QString &name)
{
    auto *b = new QToolButton;
    b->setArrowType(type);
    b->setObjectName(name);
    return b;
}

} // namespace

QWidget *buildTimeTablesPage(TableTransfers &transfers, const TablePageTools &tools)
{
    TimeTables &times = transfers.timeTables();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TimeTablesPage"));

    auto *number = new QLabel(times.label());
    number->setObjectName(Key::lbNumTabela.name());
    QFont big = number->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2);
    number->setFont(big);
    number->setStyleSheet(QStringLiteral("color: maroon"));
    QToolButton *previous = arrow(Qt::LeftArrow, QStringLiteral("BitBtn5"));
    QToolButton *next = arrow(Qt::RightArrow, QStringLiteral("BitBtn6"));
    QPushButton *nova = button(QStringLiteral("Nova Tabela"), QStringLiteral("btnNovaTabHorarios"));
    QPushButton *apagar = button(QStringLiteral("Apagar Tabelas"), QStringLiteral("btnApagarTabelas"));
    QPushButton *semana = button(QStringLiteral("Copiar para Toda a Semana"), QStringLiteral("btnRepetirSemana"));
    auto *navigation = new QHBoxLayout;
    navigation->addWidget(new QLabel(QStringLiteral("Tabela:")));
    navigation->addWidget(previous);
    navigation->addWidget(number);
    navigation->addWidget(next);
    navigation->addSpacing(20);
    for (QPushButton *b : { nova, apagar, semana })
        navigation->addWidget(b);
    navigation->addStretch();

    auto *quantity = new QLineEdit;
    quantity->setObjectName(QStringLiteral("Edit2"));
    quantity->setMaximumWidth(80);
    TableGrid::digitsOnly(*quantity);
    QPushButton *gerar = button(QStringLiteral("Gerar"), QStringLiteral("btnGerarHorarios"));
    QPushButton *enviar = button(QStringLiteral("Enviar Horário"), QStringLiteral("btnEnviarHor"));
    QPushButton *receber = button(QStringLiteral("Receber Horário"), QStringLiteral("btnReceberHor"));
    auto *actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("Quantidade:")));
    actions->addWidget(quantity);
    actions->addWidget(gerar);
    actions->addSpacing(20);
    actions->addWidget(enviar);
    actions->addWidget(receber);
    actions->addStretch();

    QList<TableCsv::Column> columns { { QStringLiteral("NumTabela"), QStringLiteral("Tabela") } };
    for (const QString &field : TimeTables::timeFields())
        columns.append({ field, field });
    QTableView *grid = TableGrid::make(times.table(), columns, QStringLiteral("DBGridEh1"), true);
    grid->horizontalHeader()->setStretchLastSection(false);
    TablePageTools::NavigatorButtons buttons;
    buttons.remove = buttons.edit = buttons.post = true;
    QWidget *navigator = tools.navigator(times.table(), *grid, buttons);
    navigator->setObjectName(QStringLiteral("DBNavigator4"));

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(navigation);
    layout->addWidget(GridSearch::box(*grid));
    layout->addWidget(grid);
    layout->addWidget(navigator);
    layout->addLayout(actions);

    QObject::connect(&times, &TimeTables::labelChanged, number, &QLabel::setText);
    QObject::connect(previous, &QToolButton::clicked, page, [&times] { times.previous(); });
    QObject::connect(next, &QToolButton::clicked, page, [&times] { times.next(); });
    QObject::connect(nova, &QPushButton::clicked, page, [&times] { times.newTable(); });
    QObject::connect(apagar, &QPushButton::clicked, page, [&times] { times.deleteAll(); });
    QObject::connect(semana, &QPushButton::clicked, page, [&times] { times.copyToWeek(); });
    QObject::connect(gerar, &QPushButton::clicked, page, [&times, quantity] { times.generate(quantity->text()); });
    QObject::connect(enviar, &QPushButton::clicked, page, [&transfers] { transfers.btnEnviarHorClick(); });
    QObject::connect(receber, &QPushButton::clicked, page, [&transfers] { transfers.btnReceberHorClick(); });
    QObject::connect(&transfers.sender(), &RowSender::runningChanged, enviar,
        [enviar](bool running) { enviar->setEnabled(!running); });
    return page;
}
