#include "shell/ui/ConfigurationPage.h"

#include "settings/Settings.h"
#include "shell/ui/CompactLayout.h"
#include "shell/ui/ControlNames.h"
#include "shell/ui/NamedButton.h"
#include "shell/ui/SettingsBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QGroupBox *readersFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Leitores"));
    auto *grid = compact(new QGridLayout(box));
    const std::pair<SettingKey, SettingKey> readers[] = {
        { Key::ckTeclado, Key::cbTeclado },
        { Key::ckBarras, Key::cbBarras },
        { Key::ckBarras2, Key::cbBarras2 },
        { Key::ckProx, Key::cbProx },
        { Key::ckProx2, Key::cbProx2 },
        { Key::ckBio, Key::cbBio },
    };
    int row = 0;
    for (const auto &[check, list] : readers) {
        grid->addWidget(binder.check(check), row, 0);
        grid->addWidget(binder.combo(list), row, 1);
        ++row;
    }
    grid->addWidget(binder.caption(Key::lbIdentifica), row, 0);
    grid->addWidget(binder.combo(Key::cbIdentifica), row, 1);
    return box;
}

QGroupBox *generalFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Geral"));
    auto *column = compact(new QVBoxLayout(box));
    // The entry direction has the widest list and the shortest caption: on a row of its own
    // it does not widen the column of fields below.
    auto *direction = new QHBoxLayout;
    direction->setSpacing(kCompactSpacing);
    direction->addWidget(binder.caption(Key::lbSentidoEntrada));
    direction->addWidget(binder.combo(Key::cbSentidoEntrada), 1);
    column->addLayout(direction);
    auto *form = new QFormLayout;
    form->setSpacing(kCompactSpacing);
    form->addRow(binder.caption(Key::lbPadrao), binder.combo(Key::cbPadrao));
    form->addRow(binder.caption(Key::lbDigitos), binder.edit(Key::EdDigitos));
    form->addRow(binder.settings().spec(Key::edSenha).caption, binder.edit(Key::edSenha));
    form->addRow(binder.settings().spec(Key::edTimeOut).caption, binder.edit(Key::edTimeOut));
    column->addLayout(form);
    return box;
}

QGroupBox *offlineFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Sem Conexão"));
    auto *form = compact(new QFormLayout(box));
    form->addRow(binder.settings().spec(Key::cbEstado).caption, binder.combo(Key::cbEstado));
    form->addRow(QStringLiteral("Tempo de Giro (seg.):"), binder.edit(Key::edTempoAcesso));
    form->addRow(QStringLiteral("Memória Cheia:"), binder.combo(Key::cbMemCheia));
    // Shows what the terminal reported; it is never sent, so the operator cannot change it.
    QCheckBox *bio = binder.check(Key::ckBioTerminal);
    bio->setAttribute(Qt::WA_TransparentForMouseEvents);
    bio->setFocusPolicy(Qt::NoFocus);
    form->addRow(bio);
    return box;
}

QGroupBox *safesFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Cofre"));
    auto *column = compact(new QVBoxLayout(box));
    for (const SettingKey check :
        { Key::ckCofreColetor, Key::ckSensorCofre, Key::ckCofreBurro, Key::ckTotem })
        column->addWidget(binder.check(check));
    return box;
}

QGroupBox *lockFrame(SettingsBinder &binder)
{
    QGroupBox *box = binder.frame(Key::gbFechadura);
    auto *column = compact(new QVBoxLayout(box));
    // The lock type's list beside its short caption, apart from the long caption below.
    auto *type = new QHBoxLayout;
    type->setSpacing(kCompactSpacing);
    type->addWidget(new QLabel(QStringLiteral("Tipo:")));
    type->addWidget(binder.combo(Key::cbTipoFecha), 1);
    column->addLayout(type);
    auto *form = new QFormLayout;
    form->setSpacing(kCompactSpacing);
    form->addRow(QStringLiteral("Aviso Porta Aberta (seg.):"), binder.edit(Key::edtTempoFecha));
    column->addLayout(form);
    column->addWidget(binder.check(Key::ckSencPrinc));
    column->addWidget(binder.check(Key::ckSencSec));
    return box;
}

QGroupBox *choiceFrame(SettingsBinder &binder, SettingKey frameKey, SettingKey box,
    std::initializer_list<SettingKey> choices)
{
    QGroupBox *frame = binder.frame(frameKey);
    auto *layout = compact(new QVBoxLayout(frame));
    layout->addWidget(binder.check(box));
    auto *grid = new QGridLayout;
    int at = 0;
    for (const SettingKey choice : choices) {
        grid->addWidget(binder.radio(choice), at / 2, at % 2);
        ++at;
    }
    layout->addLayout(grid);
    return frame;
}

QGroupBox *resetCountersFrame(SettingsBinder &binder)
{
    QGroupBox *frame = binder.frame(Key::gbResetarContadores);
    // Two rows: three buttons side by side would widen the column.
    auto *grid = compact(new QGridLayout(frame));
    grid->addWidget(namedButton(QStringLiteral("Anti-Horario"), ControlName::btResetAntiH), 0, 0);
    grid->addWidget(namedButton(QStringLiteral("Horário"), ControlName::btResetH), 0, 1);
    grid->addWidget(namedButton(QStringLiteral("Ambos"), ControlName::btResetAmbos), 1, 0);
    return frame;
}

QGroupBox *searchFrame(SettingsBinder &binder)
{
    QGroupBox *frame = binder.frame(Key::gbRevista);
    auto *form = compact(new QFormLayout(frame));
    auto *degree = new QHBoxLayout;
    degree->addWidget(binder.spin(Key::edRevGrau));
    degree->addWidget(binder.output(Key::lbRevGrau));
    form->addRow(QStringLiteral("Grau:"), degree);
    form->addRow(QStringLiteral("Tipo:"), binder.combo(Key::cbRevTipo));
    form->addRow(QStringLiteral("Tempo (seg.):"), binder.edit(Key::edTempoRevista));
    return frame;
}

QGroupBox *secondGenerationFrame(SettingsBinder &binder)
{
    QGroupBox *frame = binder.frame(Key::gbZPT2);
    auto *form = compact(new QFormLayout(frame));
    // The second reader's list under its box, in the column of the other lists.
    form->addRow(binder.check(Key::ckBio2ZPT2));
    form->addRow(QString(), binder.combo(Key::cbBio2ZPT2));
    for (const SettingKey list : { Key::cbOpZPT2, Key::cbPictoEsqZPT2, Key::cbPictoDirZPT2 })
        form->addRow(binder.settings().spec(list).caption, binder.combo(list));
    for (const SettingKey check :
        { Key::ckConsListaZPT2, Key::ckConsHorarioZPT2, Key::ckConsSinaleiroZPT2 })
        form->addRow(binder.check(check));
    return frame;
}

} // namespace

QWidget *buildConfigurationPage(SettingsBinder &binder)
{
    auto *page = new QWidget;
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(2, 2, 2, 2);
    columns->setSpacing(3);

    auto *first = new QVBoxLayout;
    first->setSpacing(kCompactSpacing);
    first->addWidget(readersFrame(binder));
    first->addWidget(generalFrame(binder));
    first->addStretch();

    auto *second = new QVBoxLayout;
    second->setSpacing(kCompactSpacing);
    second->addWidget(offlineFrame(binder));
    // The counter sits where the lock frame is: a model shows one or the other.
    second->addWidget(lockFrame(binder));
    second->addWidget(choiceFrame(binder, Key::gbContador, Key::ckContador,
        { Key::rbContAntiH, Key::rbContH, Key::rbContAmbos }));
    second->addWidget(resetCountersFrame(binder));
    second->addWidget(safesFrame(binder));
    second->addStretch();

    auto *third = new QVBoxLayout;
    third->setSpacing(kCompactSpacing);
    third->addWidget(choiceFrame(binder, Key::gbLiberacaoBraco, Key::ckLiberaGiro,
        { Key::rbAntiH, Key::rbHorario, Key::rbAmbos }));
    third->addWidget(searchFrame(binder));
    third->addWidget(secondGenerationFrame(binder));
    third->addStretch();
    auto *actions = new QGridLayout;
    actions->setSpacing(kCompactSpacing);
    actions->addWidget(namedButton(QStringLiteral("Enviar Parametros"), ControlName::btEnviarParametros), 0, 0);
    actions->addWidget(namedButton(QStringLiteral("Receber Parametros"), ControlName::btReceberParametros), 0, 1);
    actions->addWidget(namedButton(QStringLiteral("Data e Hora"), ControlName::btDataHora), 1, 0);
    third->addLayout(actions);

    // The columns take the room their frames need; what is left goes to the widest.
    columns->addLayout(first);
    columns->addLayout(second);
    columns->addLayout(third, 1);
    return page;
}
