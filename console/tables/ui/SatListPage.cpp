#include "tables/ui/SatListPage.h"

#include "Packets.h"
#include "tables/TableTransfers.h"
#include "tables/ui/GridSearch.h"
#include "tables/ui/TableGrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QPushButton *button(const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

} // namespace

QWidget *buildSatListPage(TableTransfers &transfers)
{
    SatList &sat = transfers.satList();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("SatListPage"));

    auto *badge = new QLineEdit;
    badge->setObjectName(QStringLiteral("edCrachaSAT"));
    badge->setMaxLength(kBadgeWidth);
    TableGrid::digitsOnly(*badge);
    QPushButton *salvar = button(QStringLiteral("Salvar"), QStringLiteral("btnSalvarListaSAT"));
    auto *add = new QHBoxLayout;
    add->addWidget(new QLabel(QStringLiteral("Novo:")));
    add->addWidget(badge);
    add->addWidget(salvar);

    auto *generate = new QGroupBox(QStringLiteral("Gerar Automático"));
    auto *quantity = new QLineEdit;
    quantity->setObjectName(QStringLiteral("edListaQtde"));
    TableGrid::digitsOnly(*quantity);
    QPushButton *gerar = button(QStringLiteral("Gerar"), QStringLiteral("btnGerarListaSAT"));
    auto *generateRow = new QHBoxLayout(generate);
    generateRow->addWidget(new QLabel(QStringLiteral("Quantidade:")));
    generateRow->addWidget(quantity);
    generateRow->addWidget(gerar);

    QTableView *grid = TableGrid::make(sat.table(), SatList::columns(), QStringLiteral("dbgListaSAT"), true);

    QPushButton *excluir = button(QStringLiteral("Excluir"), QStringLiteral("btnExcluirListaSAT"));
    QPushButton *limpar = button(QStringLiteral("Limpar"), QStringLiteral("btnLimparListaSAT"));
    QPushButton *enviar = button(QStringLiteral("Carregar Lista"), QStringLiteral("btnEnviarListaSAT"));
    QPushButton *receber = button(QStringLiteral("Receber Lista"), QStringLiteral("btnReceberListaSAT"));
    QPushButton *importCsv = button(QStringLiteral("Importar CSV"), QStringLiteral("btnImportarCsvListaSAT"));
    QPushButton *exportCsv = button(QStringLiteral("Exportar CSV"), QStringLiteral("btnExportarCsvListaSAT"));
    auto *actions = new QHBoxLayout;
    for (QPushButton *b : { excluir, limpar, enviar, receber })
        actions->addWidget(b);
    actions->addStretch();
    actions->addWidget(importCsv);
    actions->addWidget(exportCsv);

    auto *side = new QVBoxLayout;
    side->addLayout(add);
    side->addWidget(generate);
    side->addStretch();
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(GridSearch::box(*grid));
    listColumn->addWidget(grid);
    auto *body = new QHBoxLayout;
    body->addLayout(listColumn);
    body->addLayout(side);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(body);
    layout->addLayout(actions);

    QObject::connect(salvar, &QPushButton::clicked, page, [&sat, badge] {
        sat.salvar(badge->text());
        badge->clear();
    });
    QObject::connect(gerar, &QPushButton::clicked, page, [&sat, quantity] { sat.generate(quantity->text()); });
    QObject::connect(excluir, &QPushButton::clicked, page, [&sat] { sat.excluir(); });
    QObject::connect(limpar, &QPushButton::clicked, page, [&sat] { sat.limpar(); });
    QObject::connect(importCsv, &QPushButton::clicked, page, [&sat] { sat.importCsv(); });
    QObject::connect(exportCsv, &QPushButton::clicked, page, [&sat] { sat.exportCsv(); });
    QObject::connect(enviar, &QPushButton::clicked, page, [&transfers] { transfers.btnEnviarListaSATClick(); });
    QObject::connect(receber, &QPushButton::clicked, page, [&transfers] { transfers.btnReceberListaSATClick(); });
    QObject::connect(&transfers.sender(), &RowSender::runningChanged, enviar,
        [enviar](bool running) { enviar->setEnabled(!running); });
    return page;
}
