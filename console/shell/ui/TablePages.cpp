/*
 * Builds the pages for the access list and the access history, and hands other pages the same kind
 * of navigator and captions. gridPage lays out a title, a filter box and a grid over a TableModel,
 * and sizeColumns sets the widths. Each page builder then finds the grid again by its object name,
 * binds a navigator to the same table and grid, and puts a row of buttons underneath. Pages are
 * returned without a parent, so the caller has to place them. The navigators and button handlers
 * keep references to what they were given, which therefore has to outlive them.
 */
#include "shell/ui/TablePages.h"

#include "access/AccessList.h"
#include "access/HistoryBrowser.h"
#include "shell/ui/ControlNames.h"
#include "store/Table.h"
#include "store/TableModel.h"
#include "store/TableSortFilter.h"
#include "shell/ui/ChoiceDelegate.h"
#include "shell/ui/HistorySearchBar.h"
#include "shell/ui/Mnemonics.h"
#include "shell/ui/NamedButton.h"
#include "shell/ui/TableNavigator.h"
#include "shell/ui/UniformRowGrid.h"
#include "tables/ui/GridSearch.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <type_traits>

namespace {

// Null when no descendant has that name or when the one that has it is not a QTableView; a
// UniformRowGrid is therefore not found this way.
QTableView *findGrid(QWidget *page, const QString &name)
{
    return page->findChild<QTableView *>(name);
}

// A column's place in its list is also its section number in the grid's header, so the list's
// order is the order on screen.
struct GridColumn {
    QString field;
    QString title;
    // The widest text the column must show whole; empty: worked out from the field.
    QString widest = {};
};

// Columns as wide as what they hold: measured from the fields and the texts they are known
// to hold, never from the rows, since a history can hold a million of them. A column of
// names (a long text field without a known widest text) takes whatever the others leave.
void sizeColumns(QAbstractItemView &grid, QHeaderView *header, const Table &table,
    const QList<GridColumn> &columns)
{
    // Badges and display lines are 16 characters and read best whole.
    constexpr int kWholeChars = 16;
    // Room for the cell's margins and the grid line.
    constexpr int kPadding = 8;
    const QFontMetrics metrics = grid.fontMetrics();
    QFont titleFont = header->font();
    // Titles are measured in bold, so that a heading drawn that way still fits.
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    bool stretched = false;
    for (int c = 0; c < columns.size(); ++c) {
        const GridColumn &column = columns.at(c);
        // A negative index, with no widest text given, leaves the text width at 0, and the title
        // alone sets the column's width.
        const int index = table.fieldIndex(column.field);
        int text = metrics.horizontalAdvance(column.widest);
        if (column.widest.isEmpty() && index >= 0) {
            const FieldDef &field = table.fields().at(index);
            switch (field.kind) {
            case FieldKind::Text:
                // The limit is 20 characters: Nome, with 40, stretches, while a field of 20 or
                // fewer keeps a fixed width.
                if (field.width > kWholeChars + 4) {
                    header->setSectionResizeMode(c, QHeaderView::Stretch);
                    stretched = true;
                }
                text = metrics.averageCharWidth() * qMin(field.width, kWholeChars);
                break;
            case FieldKind::DateTime:
                text = metrics.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00"));
                break;
            case FieldKind::Time:
                text = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
                break;
            case FieldKind::Integer:
            case FieldKind::Blob:
                // Six average characters whatever the rows hold; a longer title still widens the
                // column.
                text = metrics.averageCharWidth() * 6;
                break;
            }
        }
        // The wider of text and title wins: a text of 42 pixels under a title of 60 gives 60 + 8 =
        // 68.
        header->resizeSection(c, qMax(text, titleMetrics.horizontalAdvance(column.title)) + kPadding);
    }
    // The last column fills the spare room only when no other column stretches; otherwise the two
    // would share it.
    header->setStretchLastSection(!stretched);
}

// A grid of whole-row selection over the table's columns: a QTableView, or for a table that
// grows without end a UniformRowGrid.
template <class Grid = QTableView>
QWidget *gridPage(const QString &title, Table &table, const QList<GridColumn> &columns,
    const QString &gridName)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *grid = new Grid;
    // Only the page is returned, so this name is how a caller gets back to the grid.
    grid->setObjectName(gridName);
    QList<TableModel::Column> modelColumns;
    for (const GridColumn &column : columns)
        modelColumns.append({ column.field, column.title });
    // The grid owns the model. This must come before sizeColumns, which addresses header sections
    // by number, and those exist only once the header has a model.
    GridSearch::install(*grid, *grid->horizontalHeader(), new TableModel(&table, modelColumns, grid));
    // The title and the grid's filter share a line: the grid keeps its height.
    auto *top = new QHBoxLayout;
    if (!title.isEmpty()) {
        auto *heading = new QLabel(title);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        top->addWidget(heading);
    }
    top->addStretch();
    top->addWidget(GridSearch::box(*grid), 1);
    layout->addLayout(top);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int rowHeight = grid->fontMetrics().height() + 4;
    // Chosen at compile time, because UniformRowGrid has no vertical header and QTableView has no
    // setRowHeight that takes a height alone.
    if constexpr (std::is_same_v<Grid, QTableView>) {
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
        grid->verticalHeader()->hide();
    } else {
        grid->setRowHeight(rowHeight);
    }
    sizeColumns(*grid, grid->horizontalHeader(), table, columns);
    layout->addWidget(grid);
    return page;
}

// As long as the Cracha field is wide, 16 characters; used only for measuring.
const QString kBadge = QStringLiteral("0000000000000000");

} // namespace

QWidget *buildAccessListPage(AccessList &list, Operator &op)
{
    // The widest text of each of the list's columns; empty: worked out from the field.
    const QString widest[] = { kBadge, {}, QStringLiteral("Bloqueado"), {}, {}, QStringLiteral("Nao"),
        QStringLiteral("NAO") };
    QList<GridColumn> columns;
    // columns.size() is read before the append, so it is the place of the column being added: 0
    // for the first, which gets kBadge. The array has seven entries and must follow the order of
    // AccessList::columns(), which may not list more than that.
    for (const TableCsv::Column &column : AccessList::columns())
        columns.append({ column.field, column.title, widest[columns.size()] });
    QWidget *page = gridPage(QStringLiteral("Lista de Acessos"), list.lista(), columns, ControlName::DBGrid1);
    QTableView *grid = findGrid(page, ControlName::DBGrid1);
    // The grid's own model may be the sorting and filtering one, so the TableModel is reached
    // through it. gridPage switched the edit triggers off and selected whole rows; both are set
    // anew here for editing cell by cell.
    TableSortFilter::tableModelOf(grid->model())->setEditable(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed);
    // Columns 2, 5 and 6 are also those with a widest choice text above, so moving a column means
    // changing both places. The spellings differ by column: "Nao" in column 5, "NAO" in column 6.
    // A view does not own its delegates, hence the grid as their parent.
    grid->setItemDelegateForColumn(2, new ChoiceDelegate({ QStringLiteral("Liberado"), QStringLiteral("Bloqueado") }, grid));
    grid->setItemDelegateForColumn(5, new ChoiceDelegate({ QStringLiteral("Sim"), QStringLiteral("Nao") }, grid));
    grid->setItemDelegateForColumn(6, new ChoiceDelegate({ QStringLiteral("NAO"), QStringLiteral("SIM") }, grid));
    using Nav = TableNavigator;
    auto *navigator = new TableNavigator(list.lista(), *grid, op,
        Nav::First | Nav::Prior | Nav::Next | Nav::Last | Nav::Insert | Nav::Delete | Nav::Edit
            | Nav::Post | Nav::Cancel);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *row = new QHBoxLayout;
    row->addWidget(navigator);
    QPushButton *importCsv = namedButton(QStringLiteral("Importar CSV"), QStringLiteral("btImportarCsvLista"));
    QPushButton *exportCsv = namedButton(QStringLiteral("Exportar CSV"), QStringLiteral("btExportarCsvLista"));
    // With the page as context, the connection ends when the page is destroyed.
    QObject::connect(importCsv, &QPushButton::clicked, page, [&list] { list.importCsv(); });
    QObject::connect(exportCsv, &QPushButton::clicked, page, [&list] { list.exportCsv(); });
    row->addWidget(importCsv);
    row->addWidget(exportCsv);
    // The cast holds because gridPage gives each page a QVBoxLayout; adding the row also makes the
    // page the parent of its widgets.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    return page;
}

QWidget *buildHistoryPage(AccessList &list, HistoryBrowser &browser, Operator &op, const QString &exportFolder)
{
    // Directions are a letter or a short word; outcomes include the fingerprint ones;
    // terminal kinds are at most a model's name.
    const QList<GridColumn> columns { { "DataHora", "Data Hora" }, { "Cracha", QStringLiteral("Crachá"), kBadge },
        { "Sentido", "Sentido", QStringLiteral("E") },
        { "Estado", "Estado", QStringLiteral("Digital não ENCONTRA") },
        { "Terminal", "Terminal", QStringLiteral("255") },
        { "funcionario", QStringLiteral("Funcionário") },
        { "TipoTerminal", "TipoTerminal", QStringLiteral("Terminal ZPT II") } };
    QWidget *page = gridPage<UniformRowGrid>(QStringLiteral("Historico de Acessos"), list.historico(), columns,
        ControlName::DBGrid2);
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    // findGrid looks only for a QTableView, so this grid is looked up by its own class.
    auto *grid = page->findChild<UniformRowGrid *>(ControlName::DBGrid2);

    // A search's results take the newest rows' place until the operator goes back to them.
    QWidget *results = gridPage<UniformRowGrid>({}, browser.results(), columns, QStringLiteral("DBGridPesquisa"));
    // The results page sits inside this one; without its margins its grid lines up with the one it
    // replaces.
    results->layout()->setContentsMargins(0, 0, 0, 0);
    results->hide();
    // The filter line is item 0 and the grid item 1. The results go in at 2, then the criteria at
    // 1, which pushes both grids down: filter, criteria, newest rows, results. The results have to
    // go in first, since gridAt no longer points at the grid once the criteria are in.
    const int gridAt = layout->indexOf(grid);
    layout->insertWidget(gridAt + 1, results, 1);
    layout->insertWidget(gridAt, HistorySearchBar::criteria(browser));

    using Nav = TableNavigator;
    // No Insert, Edit, Post or Cancel: from here history rows can be browsed and deleted, not
    // written.
    auto *navigator = new TableNavigator(list.historico(), *grid, op,
        Nav::First | Nav::Prior | Nav::Next | Nav::Last | Nav::Delete);
    navigator->setObjectName(QStringLiteral("DBNavigator2"));
    auto *row = new QHBoxLayout;
    row->addWidget(navigator);
    QPushButton *clear = namedButton(QStringLiteral("Limpar Histórico"), QStringLiteral("btLimparHistorico"));
    QObject::connect(clear, &QPushButton::clicked, page, [&list] { list.limparHistorico(); });
    row->addWidget(clear);
    QPushButton *exportCsv = namedButton(QStringLiteral("Exportar CSV"), QStringLiteral("btExportarHistorico"));
    QList<TableCsvExport::Column> exported;
    for (const GridColumn &column : columns)
        exported.append({ column.field, column.title });
    // The column list and the folder are captured by copy, as the handler runs long after this
    // function has returned.
    QObject::connect(exportCsv, &QPushButton::clicked, page,
        [&browser, exported, exportFolder] { browser.exportShown(exported, exportFolder); });
    row->addWidget(exportCsv);
    row->addWidget(HistorySearchBar::statusLine(browser), 1);
    layout->addLayout(row);
    // The navigator and the clearing act on the newest rows, never on a search's results.
    QObject::connect(&browser, &HistoryBrowser::shownChanged, page, [&browser, grid, results, navigator, clear] {
        // Runs only on a change; the starting state comes from results->hide() above. The export
        // button and the status line stay visible in both states.
        grid->setVisible(!browser.showingResults());
        results->setVisible(browser.showingResults());
        navigator->setVisible(!browser.showingResults());
        clear->setVisible(!browser.showingResults());
    });
    return page;
}

// The two functions returned hold references to op and mnemonics, so both must outlive the pages
// built with them.
TablePageTools tablePageTools(Operator &op, Mnemonics &mnemonics)
{
    return { [&op](Table &table, QAbstractItemView &grid, TablePageTools::NavigatorButtons shown) {
        using Nav = TableNavigator;
        // Starts with no buttons, and First, Last and Cancel are never added here. With only prior
        // and next asked for, the flags are 0x002 | 0x004 = 0x006.
        Nav::Buttons buttons;
        buttons.setFlag(Nav::Prior, shown.prior);
        buttons.setFlag(Nav::Next, shown.next);
        buttons.setFlag(Nav::Insert, shown.insert);
        buttons.setFlag(Nav::Delete, shown.remove);
        buttons.setFlag(Nav::Edit, shown.edit);
        buttons.setFlag(Nav::Post, shown.post);
        // The cast makes the lambda return a plain QWidget pointer. The navigator has no parent
        // yet, so the page that asks for it has to place it.
        return static_cast<QWidget *>(new TableNavigator(table, grid, op, buttons));
    },
        [&mnemonics](QAbstractButton &button, const QString &caption) {
            mnemonics.setCaption(&button, caption);
        } };
}
