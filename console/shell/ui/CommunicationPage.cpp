#include "shell/ui/CommunicationPage.h"

#include "config/ui/LcdLabel.h"
#include "settings/Settings.h"
#include "shell/ui/CompactLayout.h"
#include "shell/ui/ControlNames.h"
#include "shell/ui/NamedButton.h"
#include "shell/ui/SettingsBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QWidget *serialTerminal(SettingsBinder &binder, int terminal)
{
    auto *box = new QGroupBox;
    auto *layout = compact(new QFormLayout(box));
    layout->addRow(binder.check(Key::ckHabTer(terminal)));
    const SettingKey equipment = Key::edEquipamentoOf(terminal);
    layout->addRow(binder.settings().spec(equipment).caption, binder.edit(equipment));
    layout->addRow(namedButton(QStringLiteral("Configurar"), ControlName::btConfigurar(terminal)));
    return box;
}

QWidget *serialPanel(SettingsBinder &binder)
{
    auto *panel = new QWidget;
    binder.element(panel, Key::pnSerial);
    auto *layout = flush(new QHBoxLayout(panel));
    layout->addWidget(serialTerminal(binder, 1));
    layout->addWidget(serialTerminal(binder, 2));
    return panel;
}

QWidget *ethernetPanel(SettingsBinder &binder)
{
    auto *panel = new QWidget;
    binder.element(panel, Key::pnEthernet);
    auto *layout = flush(new QHBoxLayout(panel));
    auto *ports = flush(new QFormLayout);
    QLineEdit *local = binder.edit(Key::edIPLocal);
    local->setReadOnly(true);
    ports->addRow(QStringLiteral("IP do Computador"), local);
    ports->addRow(binder.settings().spec(Key::edPortaTCP).caption, binder.edit(Key::edPortaTCP));
    ports->addRow(
        binder.settings().spec(Key::edPortaTeminal).caption, binder.edit(Key::edPortaTeminal));
    layout->addLayout(ports);
    auto *connected = flush(new QVBoxLayout);
    connected->addWidget(new QLabel(QStringLiteral("Terminais Conectados")));
    auto *list = new QListWidget;
    list->setObjectName(ControlName::ListBoxTerminais);
    // As tall as the port fields beside it; it scrolls when many terminals connect.
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    connected->addWidget(list);
    layout->addLayout(connected);
    return panel;
}

QWidget *addressingPanel(SettingsBinder &binder)
{
    auto *panel = new QWidget;
    auto *layout = flush(new QFormLayout(panel));
    layout->addRow(binder.caption(Key::lbTerminal), binder.combo(Key::cbTerminal));
    layout->addRow(binder.caption(Key::lbIP), binder.edit(Key::edIP));
    layout->addRow(binder.caption(Key::lbNumeroTerminal), binder.edit(Key::edNumeroTerminal));
    QPushButton *finder
        = namedButton(QStringLiteral("Verif. IP no Terminal"), Key::btnIPColetor.name());
    binder.element(finder, Key::btnIPColetor);
    layout->addRow(finder);
    return panel;
}

// The display counter as the terminal shows it: a dot-matrix line that follows its setting.
QWidget *displayCounter(SettingsBinder &binder)
{
    auto *display = new LcdLabel;
    binder.element(display, Key::lbLCD);
    Settings *settings = &binder.settings();
    display->setText(settings->text(Key::lbLCD));
    QObject::connect(
        settings, &Settings::valueChanged, display, [settings, display](SettingKey key) {
            if (key == Key::lbLCD)
                display->setText(settings->text(key));
        });
    return display;
}

QWidget *statusFrames(SettingsBinder &binder)
{
    auto *panel = new QWidget;
    auto *layout = flush(new QVBoxLayout(panel));

    // The display counter takes the place of the last door status: a model shows one of
    // the two.
    QGroupBox *status = binder.frame(Key::gbStatusPorta);
    auto *statusLayout = compact(new QFormLayout(status));
    statusLayout->addRow(QStringLiteral("Terminal:"), binder.output(Key::lbNumTerminal));
    statusLayout->addRow(QStringLiteral("Porta:"), binder.output(Key::lbPorta));
    QLabel *doorState = binder.output(Key::lbStatusPorta);
    QFont bold = doorState->font();
    bold.setBold(true);
    doorState->setFont(bold);
    // Open doors in red, closed ones in blue, so the state reads at a glance.
    Settings *settings = &binder.settings();
    QObject::connect(settings, &Settings::valueChanged, doorState, [settings, doorState](SettingKey key) {
        if (key != Key::lbStatusPorta)
            return;
        const QString text = settings->text(key);
        const QColor color = text == QStringLiteral("Porta Aberta") ? QColor(Qt::red)
            : text == QStringLiteral("Porta Fechada")                  ? QColor(Qt::blue)
                                                                       : doorState->palette().color(QPalette::WindowText);
        QPalette palette = doorState->palette();
        palette.setColor(QPalette::WindowText, color);
        doorState->setPalette(palette);
    });
    statusLayout->addRow(QStringLiteral("Status:"), doorState);
    layout->addWidget(status);

    QGroupBox *counter = binder.frame(Key::gbContadorDisplay);
    auto *counterLayout = compact(new QVBoxLayout(counter));
    counterLayout->addWidget(displayCounter(binder));
    counterLayout->addWidget(
        namedButton(QStringLiteral("Receber Valor"), ControlName::btReceberValor));
    layout->addWidget(counter);

    // The number is enabled only while the operator edits it ("Alterar").
    QGroupBox *ticket = binder.frame(Key::gbExpedirTicket);
    auto *ticketLayout = compact(new QFormLayout(ticket));
    ticketLayout->addRow(QStringLiteral("Próximo Número:"), binder.edit(Key::edNumTicket));
    auto *ticketButtons = new QHBoxLayout;
    ticketButtons->addWidget(namedButton(QStringLiteral("Alterar"), ControlName::btAlterar));
    ticketButtons->addWidget(namedButton(QStringLiteral("Texto"), ControlName::btTexto));
    ticketLayout->addRow(ticketButtons);
    layout->addWidget(ticket);

    auto *message = new QGroupBox(QStringLiteral("Exibir Mensagem"));
    auto *messageLayout = compact(new QFormLayout(message));
    messageLayout->addRow(QStringLiteral("Linha 1:"), binder.edit(Key::edMsg1));
    messageLayout->addRow(QStringLiteral("Linha 2:"), binder.edit(Key::edMsg2));
    messageLayout->addRow(QStringLiteral("Tempo (seg.):"), binder.edit(Key::edMsgTempo));
    messageLayout->addRow(
        namedButton(QStringLiteral("Enviar"), ControlName::btEnviarMensagem));
    layout->addWidget(message);
    layout->addStretch();
    return panel;
}

QWidget *commandInputs(SettingsBinder &binder)
{
    auto *panel = new QWidget;
    auto *layout = flush(new QHBoxLayout(panel));

    auto *release = new QGroupBox(QStringLiteral("Liberação"));
    auto *releaseLayout = compact(new QFormLayout(release));
    releaseLayout->addRow(QStringLiteral("Sentido:"), binder.combo(Key::cbSentido));
    releaseLayout->addRow(QStringLiteral("Tempo (seg.):"), binder.edit(Key::edTempoGiro));
    auto *releaseButtons = new QHBoxLayout;
    const std::pair<const char *, QLatin1StringView> releaseCommands[] = {
        { "Liberar Terminal", ControlName::btLiberar },
        { "Bloquear", ControlName::btBloquear },
        { "Não Cadastrado", ControlName::btNaoCadastrado },
    };
    for (const auto &[caption, name] : releaseCommands)
        releaseButtons->addWidget(namedButton(QString::fromUtf8(caption), name));
    releaseLayout->addRow(releaseButtons);
    layout->addWidget(release, 3);

    auto *relay = new QGroupBox(QStringLiteral("Relé Auxiliar"));
    auto *relayLayout = compact(new QFormLayout(relay));
    relayLayout->addRow(
        binder.settings().spec(Key::edTempoRele).caption, binder.edit(Key::edTempoRele));
    relayLayout->addRow(
        namedButton(QStringLiteral("Relé Auxiliar"), ControlName::btReleAuxiliar));
    layout->addWidget(relay, 2);
    return panel;
}

} // namespace

QWidget *buildCommunicationPage(SettingsBinder &binder)
{
    auto *page = new QWidget;
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(4, 4, 4, 2);
    columns->setSpacing(6);

    auto *left = flush(new QVBoxLayout);
    left->setSpacing(3);
    auto *choices = flush(new QFormLayout);
    choices->addRow(QStringLiteral("Interface:"), binder.combo(Key::cbInterface));
    choices->addRow(
        binder.settings().spec(Key::cbTipoTeminal).caption, binder.combo(Key::cbTipoTeminal));
    left->addLayout(choices);
    left->addWidget(serialPanel(binder));
    left->addWidget(ethernetPanel(binder));
    left->addWidget(addressingPanel(binder));

    auto *run = flush(new QHBoxLayout);
    run->addWidget(binder.button(Key::btIniciar));
    run->addWidget(namedButton(QStringLiteral("Restaurar Comunicação"), ControlName::Button8));
    run->addWidget(namedButton(QStringLiteral("Testar"), ControlName::btnTestarComun));
    run->addWidget(binder.output(Key::lbOnline));
    left->addLayout(run);
    left->addWidget(commandInputs(binder));
    left->addStretch();

    columns->addLayout(left, 3);
    columns->addWidget(statusFrames(binder), 2);
    return page;
}
