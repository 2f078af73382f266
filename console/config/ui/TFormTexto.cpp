#include "config/ui/TFormTexto.h"

#include "config/TicketText.h"
#include "config/ui/FieldTextValidator.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <tuple>

TFormTexto::TFormTexto(QWidget *mainWindow, TicketText &ticket)
    : QDialog(mainWindow)
    , m_ticket(ticket)
{
    setObjectName(QStringLiteral("TFormTexto"));
    setWindowTitle(QStringLiteral("FormTexto"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Mensagem no corpo do Ticket: (Max. 296 caracteres)")));

    auto *fields = new QFormLayout;
    for (int i = 0; i < TicketText::kLines; ++i) {
        auto *line = new QLineEdit;
        line->setObjectName(QStringLiteral("edTexto%1").arg(i + 1));
        line->setMaxLength(TicketText::kLineWidth);
        line->setValidator(new FieldTextValidator(line));
        // Wide enough to show a full printed line.
        line->setMinimumWidth(
            line->fontMetrics().averageCharWidth() * (TicketText::kLineWidth + 2));
        fields->addRow(QStringLiteral("%1ªLinha").arg(i + 1), line);
        m_lines.append(line);
    }
    layout->addLayout(fields);

    auto *alignments = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    const std::tuple<const char *, const char *, TicketAlignment> choices[] = {
        { "Alinha &Esquerda", "rbEsquerda", TicketAlignment::Left },
        { "Ce&ntraliza", "rbCentraliza", TicketAlignment::Center },
        { "Alinha &Direita", "rbDireita", TicketAlignment::Right },
    };
    for (const auto &[caption, name, alignment] : choices) {
        auto *choice = new QRadioButton(QString::fromUtf8(caption));
        choice->setObjectName(QLatin1String(name));
        group->addButton(choice, int(alignment));
        alignments->addWidget(choice);
        m_alignments.append(choice);
    }
    // Read when a ticket is built, so the choice holds even when the window is cancelled.
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            m_ticket.setAlignment(TicketAlignment(id));
    });
    layout->addLayout(alignments);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&OK"));
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &TFormTexto::accept);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"));
    cancel->setObjectName(QStringLiteral("btCancelar"));
    connect(cancel, &QPushButton::clicked, this, &TFormTexto::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    loadTicket();
}

void TFormTexto::loadTicket()
{
    const QStringList lines = m_ticket.lines();
    // value() gives an empty string past the end of the list, so a ticket with fewer lines blanks
    // the remaining fields instead of leaving old text in them.
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i]->setText(lines.value(i));
    m_alignments.at(int(m_ticket.alignment()))->setChecked(true);
}

int TFormTexto::editTicket()
{
    loadTicket();
    return exec();
}

void TFormTexto::accept()
{
    QStringList lines;
    for (const QLineEdit *line : std::as_const(m_lines))
        lines.append(line->text());
    // The ticket is updated before QDialog::accept() ends exec(), so the caller of editTicket()
    // already finds the new lines when it returns.
    m_ticket.setLines(lines);
    QDialog::accept();
}
