#include "shell/ui/TablePages.h"

#include "access/AccessList.h"
#include "shell/Table.h"
#include "shell/TableModel.h"
#include "shell/ui/ChoiceDelegate.h"
#include "shell/ui/NamedButton.h"
#include "shell/ui/TableNavigator.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QTableView *findGrid(QWidget *page, const QString &name)
{
    return page->findChild<QTableView *>(name);
}

// Columns as wide as what they hold: measured from the fields, never from the rows, since a
// history can hold a million of them.
void sizeColumns(QTableView &grid, const Table &table, const QList<TableModel::Column> &columns)
{
    // Badges and display lines are 16 characters and read best whole; longer texts (names,
    // states) show their start.
    constexpr int kWholeChars = 16;
    constexpr int kMaxChars = 12;
    const QFontMetrics metrics = grid.fontMetrics();
    for (int c = 0; c < columns.size(); ++c) {
        const int index = table.fieldIndex(columns.at(c).field);
        int chars = 6;
        if (index >= 0) {
            const FieldDef &field = table.fields().at(index);
            switch (field.kind) {
            case FieldKind::Text:
                chars = field.width == kWholeChars ? kWholeChars : qMin(field.width, kMaxChars);
                break;
            case FieldKind::DateTime:
                chars = 19;
                break;
            case FieldKind::Time:
                chars = 8;
                break;
            case FieldKind::Integer:
            case FieldKind::Blob:
                break;
            }
        }
        // Badges are digits, wider than the average letter.
        const QString &name = columns.at(c).field;
        const bool badge = name == QLatin1String("Cracha") || name == QLatin1String("Codigo");
        const int perChar = badge ? metrics.horizontalAdvance(QLatin1Char('0')) : metrics.averageCharWidth();
        const int text = perChar * chars;
        const int title = metrics.horizontalAdvance(columns.at(c).title);
        grid.setColumnWidth(c, qMax(text, title) + 16);
    }
    grid.horizontalHeader()->setStretchLastSection(true);
}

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
    sizeColumns(*grid, table, columns);
    grid->verticalHeader()->hide();
    layout->addWidget(grid);
    return page;
}

} // namespace

QWidget *buildAccessListPage(AccessList &list, Operator &op)
{
    QWidget *page = gridPage(QStringLiteral("Lista de Acessos"), list.lista(),
        { { "Cracha", "Cracha" }, { "Nome", "Nome" }, { "Estado", "Estado" },
            { "Linha1", "Linha1" }, { "Linha2", "Linha2" },
            { "ExigeDigital", "Cracha e Digital" }, { "Retem", "Retem" } },
        QStringLiteral("DBGrid1"));
    QTableView *grid = findGrid(page, QStringLiteral("DBGrid1"));
    static_cast<TableModel *>(grid->model())->setEditable(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    grid->setItemDelegateForColumn(2, new ChoiceDelegate({ QStringLiteral("Liberado"), QStringLiteral("Bloqueado") }, grid));
    grid->setItemDelegateForColumn(5, new ChoiceDelegate({ QStringLiteral("Sim"), QStringLiteral("Nao") }, grid));
    grid->setItemDelegateForColumn(6, new ChoiceDelegate({ QStringLiteral("NAO"), QStringLiteral("SIM") }, grid));
    using Nav = TableNavigator;
    auto *navigator = new TableNavigator(list.lista(), *grid, op,
        Nav::First | Nav::Prior | Nav::Next | Nav::Last | Nav::Insert | Nav::Delete | Nav::Edit
            | Nav::Post | Nav::Cancel);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    page->layout()->addWidget(navigator);
    return page;
}

QWidget *buildHistoryPage(AccessList &list, Operator &op)
{
    QWidget *page = gridPage(QStringLiteral("Historico de Acessos"), list.historico(),
        { { "DataHora", "Data Hora" }, { "Cracha", QStringLiteral("Crachá") },
            { "Sentido", "Sentido" }, { "Estado", "Estado" }, { "Terminal", "Terminal" },
            { "funcionario", QStringLiteral("Funcionário") }, { "TipoTerminal", "TipoTerminal" } },
        QStringLiteral("DBGrid2"));
    QTableView *grid = findGrid(page, QStringLiteral("DBGrid2"));
    using Nav = TableNavigator;
    auto *navigator = new TableNavigator(list.historico(), *grid, op,
        Nav::First | Nav::Prior | Nav::Next | Nav::Last | Nav::Delete);
    navigator->setObjectName(QStringLiteral("DBNavigator2"));
    auto *row = new QHBoxLayout;
    row->addWidget(navigator);
    QPushButton *clear = namedButton(QStringLiteral("Limpar Histórico"), QStringLiteral("btLimparHistorico"));
    QObject::connect(clear, &QPushButton::clicked, page, [&list] { list.limparHistorico(); });
    row->addWidget(clear);
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    return page;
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
