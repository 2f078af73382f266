#include "shell/ui/HistorySearchBar.h"

#include "access/HistoryBrowser.h"
#include "shell/ui/NamedButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// What the history writes as outcomes, offered in the search; any other text may be typed.
const QStringList kOutcomes { QString(), QStringLiteral("Liberado"), QStringLiteral("Bloqueado"),
    QStringLiteral("Não Cadastrado"), QStringLiteral("Digital Invalida") };

QDateTimeEdit *timeEdit(const QString &name, const QDateTime &at)
{
    auto *edit = new QDateTimeEdit(at);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

namespace HistorySearchBar {

QWidget *criteria(HistoryBrowser &browser)
{
    auto *bar = new QWidget;
    auto *grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    const QDate today = QDate::currentDate();
    auto *period = new QCheckBox(QStringLiteral("Período de"));
    period->setObjectName(QStringLiteral("ckPesquisaPeriodo"));
    QDateTimeEdit *from = timeEdit(QStringLiteral("edPesquisaDe"), QDateTime(today, QTime(0, 0)));
    QDateTimeEdit *to = timeEdit(QStringLiteral("edPesquisaAte"), QDateTime(today, QTime(23, 59)));
    from->setEnabled(false);
    to->setEnabled(false);
    QObject::connect(period, &QCheckBox::toggled, from, &QWidget::setEnabled);
    QObject::connect(period, &QCheckBox::toggled, to, &QWidget::setEnabled);
    auto *badge = new QLineEdit;
    badge->setObjectName(QStringLiteral("edPesquisaCracha"));
    badge->setMaxLength(16);
    badge->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), badge));
    auto *name = new QLineEdit;
    name->setObjectName(QStringLiteral("edPesquisaNome"));
    name->setMaxLength(40);
    auto *terminal = new QLineEdit;
    terminal->setObjectName(QStringLiteral("edPesquisaTerminal"));
    terminal->setValidator(new QIntValidator(0, 255, terminal));
    terminal->setMaximumWidth(terminal->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    auto *outcome = new QComboBox;
    outcome->setObjectName(QStringLiteral("cbPesquisaEstado"));
    outcome->setEditable(true);
    outcome->addItems(kOutcomes);
    outcome->setMinimumContentsLength(14);
    QPushButton *search = namedButton(QStringLiteral("Pesquisar"), QStringLiteral("btPesquisarHistorico"));
    search->setDefault(true);
    QPushButton *recent = namedButton(QStringLiteral("Recentes"), QStringLiteral("btHistoricoRecente"));
    recent->setToolTip(QStringLiteral("Volta aos acessos mais recentes"));
    recent->setEnabled(false);

    const auto label = [](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(period, 0, 0);
    grid->addWidget(from, 0, 1);
    grid->addWidget(label(QStringLiteral("até"), to), 0, 2);
    grid->addWidget(to, 0, 3);
    grid->addWidget(label(QStringLiteral("Terminal"), terminal), 0, 4);
    grid->addWidget(terminal, 0, 5);
    grid->addWidget(label(QStringLiteral("Estado"), outcome), 0, 6);
    grid->addWidget(outcome, 0, 7, 1, 2);
    grid->addWidget(label(QStringLiteral("Crachá"), badge), 1, 0);
    grid->addWidget(badge, 1, 1);
    grid->addWidget(label(QStringLiteral("Nome"), name), 1, 2);
    grid->addWidget(name, 1, 3, 1, 4);
    grid->addWidget(search, 1, 7);
    grid->addWidget(recent, 1, 8);
    grid->setColumnStretch(3, 1);

    const auto run = [=, &browser] {
        HistoryQuery query;
        if (period->isChecked()) {
            query.from = from->dateTime();
            // The minute shown is the last one included, to its last millisecond.
            query.to = to->dateTime().addSecs(60).addMSecs(-1);
        }
        query.badge = badge->text();
        query.name = name->text();
        if (!terminal->text().isEmpty())
            query.terminal = terminal->text().toInt();
        query.outcome = outcome->currentText().trimmed();
        browser.search(query);
    };
    QObject::connect(search, &QPushButton::clicked, bar, run);
    for (QLineEdit *edit : { badge, name, terminal })
        QObject::connect(edit, &QLineEdit::returnPressed, bar, run);
    QObject::connect(recent, &QPushButton::clicked, bar, [&browser] { browser.showRecent(); });
    QObject::connect(&browser, &HistoryBrowser::shownChanged, recent,
        [recent, &browser] { recent->setEnabled(browser.showingResults()); });
    return bar;
}

QWidget *statusLine(HistoryBrowser &browser)
{
    auto *line = new QWidget;
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("lbPesquisaHistorico"));
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("pbPesquisaHistorico"));
    bar->setMaximumWidth(160);
    bar->setTextVisible(false);
    QPushButton *cancel = namedButton(QStringLiteral("Cancelar"), QStringLiteral("btCancelarPesquisa"));
    layout->addWidget(text, 1);
    layout->addWidget(bar);
    layout->addWidget(cancel);
    bar->hide();
    cancel->hide();
    QObject::connect(cancel, &QPushButton::clicked, line, [&browser] { browser.cancel(); });
    QObject::connect(&browser, &HistoryBrowser::statusChanged, text, [text, &browser] { text->setText(browser.statusText()); });
    QObject::connect(&browser, &HistoryBrowser::progress, line, [bar, cancel, &browser](int done, int total) {
        const bool busy = browser.isBusy();
        bar->setVisible(busy);
        cancel->setVisible(busy);
        // A search does not know how many rows it will find: the bar only shows it works.
        bar->setRange(0, total);
        bar->setValue(total > 0 ? done : 0);
    });
    return line;
}

} // namespace HistorySearchBar
