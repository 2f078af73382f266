#include "tables/ui/OfflineListPage.h"

#include "Packets.h"
#include "store/Table.h"
#include "tables/TableTransfers.h"
#include "tables/ui/GridSearch.h"
#include "tables/ui/TableGrid.h"
#include "tables/ui/TablePageTools.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace {

QPushButton *button(const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

// The width counts characters, not pixels. The limit also cuts text set by code, so a longer value
// from the table would show only its first characters.
QLineEdit *input(const QString &name, int width)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setMaxLength(width);
    return edit;
}

} // namespace

QWidget *buildOfflineListPage(TableTransfers &transfers, const TablePageTools &tools)
{
    OfflineList &list = transfers.offlineList();
    Table &table = list.table();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("OfflineListPage"));

    QLineEdit *codigo = input(QStringLiteral("dbedtCodigo"), 16);
    QLineEdit *nome = input(QStringLiteral("dbedtNome"), 16);
    QLineEdit *horario = input(QStringLiteral("dbedtHorario"), 2);
    QLineEdit *liberado = input(QStringLiteral("dbedtLiberado"), 2);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Código"), codigo);
    fields->addRow(QStringLiteral("Nome"), nome);
    fields->addRow(QStringLiteral("Horário"), horario);
    fields->addRow(QStringLiteral("Liberado"), liberado);

    const char *captions[] = { "Teclado", "Barras 1 e 2", "Bio. 1 e 2", "Prox.", "Cofre Col.",
        "Cofre Burro", "Prox. 2" };
    std::array<QCheckBox *, OfflineList::kReaderCount> readers {};
    auto *readerBox = new QGroupBox(QStringLiteral("Leitores"));
    auto *readerGrid = new QGridLayout(readerBox);
    for (int i = 0; i < OfflineList::kReaderCount; ++i) {
        readers[i] = new QCheckBox(QString::fromUtf8(captions[i]));
        readers[i]->setObjectName(QStringLiteral("cbLeitor%1").arg(i + 1));
        readerGrid->addWidget(readers[i], i / 4, i % 4);
    }

    QPushButton *novo = button(QStringLiteral("Novo"), QStringLiteral("btnNovoLstOff"));
    QPushButton *editar = button(OfflineList::kEditar, QStringLiteral("btnEditarLstOff"));
    QPushButton *excluir = button(QStringLiteral("Excluir"), QStringLiteral("btnExcluirLstOff"));
    QPushButton *gravar = button(QStringLiteral("Gravar"), QStringLiteral("btnGravar"));
    QPushButton *importCsv = button(QStringLiteral("Importar CSV"), QStringLiteral("btnImportarCsvLstOff"));
    QPushButton *exportCsv = button(QStringLiteral("Exportar CSV"), QStringLiteral("btnExportarCsvLstOff"));
    auto *editRow = new QHBoxLayout;
    for (QPushButton *b : { novo, editar, excluir, gravar })
        editRow->addWidget(b);
    editRow->addStretch();
    editRow->addWidget(importCsv);
    editRow->addWidget(exportCsv);

    QLineEdit *quantity = input(QStringLiteral("Edit1"), 9);
    TableGrid::digitsOnly(*quantity);
    QPushButton *gerar = button(QStringLiteral("Gerar"), QStringLiteral("btnGerarListaCad"));
    QPushButton *enviar = button(QStringLiteral("Enviar"), QStringLiteral("btnEnviarLista"));
    QPushButton *receber = button(QStringLiteral("Receber"), QStringLiteral("btnReceberLista"));
    QPushButton *limpar = button(QStringLiteral("Limpar"), QStringLiteral("btnLimparHorarios"));
    auto *actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("Quantidade:")));
    actions->addWidget(quantity);
    actions->addWidget(gerar);
    actions->addSpacing(20);
    actions->addWidget(new QLabel(QStringLiteral("Ações Lista:")));
    for (QPushButton *b : { enviar, receber, limpar })
        actions->addWidget(b);
    actions->addStretch();

    QTableView *grid = TableGrid::make(table, OfflineList::columns(), QStringLiteral("dbgListaCad"));

    auto *top = new QHBoxLayout;
    top->addLayout(fields);
    top->addWidget(readerBox);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(editRow);
    layout->addLayout(actions);
    layout->addWidget(GridSearch::box(*grid));
    layout->addWidget(grid);

    // The inputs show the current row, as data-aware inputs do.
    auto showReaders = [readers](const OfflineList::Readers &checked) {
        for (int i = 0; i < OfflineList::kReaderCount; ++i)
            readers[i]->setChecked(checked[i]);
    };
    // An empty or unreadable mask leaves the boxes as they are.
    auto showRow = [&table, codigo, nome, horario, liberado, showReaders] {
        codigo->setText(table.text(QStringLiteral("Codigo")));
        nome->setText(table.text(QStringLiteral("Nome")));
        horario->setText(table.text(QStringLiteral("Horario")));
        liberado->setText(table.text(QStringLiteral("Libterminal")));
        if (const auto checked = OfflineList::MarcaLeitoresLiberados(table.text(QStringLiteral("Leitores"))))
            showReaders(*checked);
    };
    auto StatusListaOffline = [=, &list] {
        const bool on = list.inputsEnabled();
        gravar->setEnabled(on);
        for (QLineEdit *edit : { codigo, nome, horario, liberado })
            edit->setEnabled(on);
        for (QCheckBox *box : readers)
            box->setEnabled(on);
        tools.caption(*editar, list.editCaption());
        novo->setEnabled(list.novoExcluirEnabled());
        excluir->setEnabled(list.novoExcluirEnabled());
    };
    StatusListaOffline();
    showRow();
    QObject::connect(&list, &OfflineList::modeChanged, page, StatusListaOffline);
    QObject::connect(&table, &Table::currentChanged, page, showRow);
    QObject::connect(&table, &Table::stateChanged, page, showRow);
    QObject::connect(&table, &Table::rowsReset, page, showRow);
    QObject::connect(&list, &OfflineList::readersShown, page, showReaders);
    QObject::connect(codigo, &QLineEdit::editingFinished, page,
        [codigo] { codigo->setText(CompletaCracha(codigo->text())); });

    QObject::connect(novo, &QPushButton::clicked, page, [&list, codigo] {
        list.novo();
        codigo->setFocus();
    });
    QObject::connect(editar, &QPushButton::clicked, page, [&list, codigo] {
        list.editarCancelar();
        if (list.inputsEnabled())
            codigo->setFocus();
    });
    auto typedEntry = [=] {
        OfflineList::Entry entry { codigo->text(), nome->text(), horario->text(),
            liberado->text(), {} };
        for (int i = 0; i < OfflineList::kReaderCount; ++i)
            entry.readers[i] = readers[i]->isChecked();
        return entry;
    };
    QObject::connect(gravar, &QPushButton::clicked, page,
        [=, &list] { list.gravar(typedEntry()); });
    list.setTypedEntry(typedEntry);
    QObject::connect(page, &QObject::destroyed, &list, [&list] { list.setTypedEntry({}); });
    QObject::connect(excluir, &QPushButton::clicked, page, [&list] { list.excluir(); });
    QObject::connect(limpar, &QPushButton::clicked, page, [&list] { list.limpar(); });
    QObject::connect(importCsv, &QPushButton::clicked, page, [&list] { list.importCsv(); });
    QObject::connect(exportCsv, &QPushButton::clicked, page, [&list] { list.exportCsv(); });
    QObject::connect(gerar, &QPushButton::clicked, page, [&list, quantity] { list.generate(quantity->text()); });
    QObject::connect(enviar, &QPushButton::clicked, page, [&transfers] { transfers.btnEnviarListaClick(); });
    QObject::connect(receber, &QPushButton::clicked, page, [&transfers] { transfers.btnReceberListaClick(); });
    QObject::connect(&transfers.sender(), &RowSender::runningChanged, enviar,
        [enviar](bool running) { enviar->setEnabled(!running); });
    return page;
}
