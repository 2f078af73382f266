#include "shell/ui/TablePages.h"

#include "shell/Table.h"
#include "shell/TableModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QWidget *gridPage(const QString &title, Table &table, const QList<TableModel::Column> &columns,
    const QString &gridName)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        layout->addWidget(heading);
    }
    auto *grid = new QTableView;
    grid->setObjectName(gridName);
    auto *model = new TableModel(&table, columns, grid);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->hide();
    layout->addWidget(grid);
    return page;
}

} // namespace

QWidget *buildAccessListPage(Table &lista)
{
    return gridPage(QStringLiteral("Lista de Acessos"), lista,
        { { "Cracha", "Cracha" }, { "Nome", "Nome" }, { "Estado", "Estado" },
            { "Linha1", "Linha1" }, { "Linha2", "Linha2" },
            { "ExigeDigital", "Cracha e Digital" }, { "Retem", "Retem" } },
        QStringLiteral("DBGrid1"));
}

QWidget *buildHistoryPage(Table &historico)
{
    return gridPage(QStringLiteral("Historico de Acessos"), historico,
        { { "DataHora", "Data Hora" }, { "Cracha", QStringLiteral("Crachá") },
            { "Sentido", "Sentido" }, { "Estado", "Estado" }, { "Terminal", "Terminal" },
            { "funcionario", QStringLiteral("Funcionário") }, { "TipoTerminal", "TipoTerminal" } },
        QStringLiteral("DBGrid2"));
}

QWidget *buildOfflineListPage(Table &listaCad)
{
    return gridPage({}, listaCad,
        { { "Codigo", QStringLiteral("Código") }, { "Nome", "Nome" },
            { "Horario", QStringLiteral("Horário") }, { "Leitores", "Leitores" },
            { "Libterminal", "Liberado" } },
        QStringLiteral("dbgListaCad"));
}

QWidget *buildTimeTablesPage(Table &horarios)
{
    QList<TableModel::Column> columns { { "NumTabela", "Tabela" } };
    for (int period = 1; period <= 3; ++period) {
        for (const char *time : { "PerEntIni", "PerEntFim", "PerSaiIni", "PerSaiFim" }) {
            const QString field = QString::number(period) + QLatin1String(time);
            columns.append({ field, field });
        }
    }
    return gridPage({}, horarios, columns, QStringLiteral("DBGridEh1"));
}

QWidget *buildBellSchedulesPage(Table &sinaleiros)
{
    return gridPage({}, sinaleiros,
        { { "DiaSemana", "Dia da Semana" }, { "Hora", QStringLiteral("Horário do Toque") },
            { "Duracao", QStringLiteral("Duração (Segundos)") } },
        QStringLiteral("DBGrid4"));
}

QWidget *buildSatListPage(Table &listaSAT)
{
    return gridPage({}, listaSAT, { { "Cracha", QStringLiteral("Crachá") } },
        QStringLiteral("dbgListaSAT"));
}
