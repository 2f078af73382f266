/*
 * Builds the two-column maintenance page from small functions that each return one titled frame.
 * The binder supplies the fields, check box and readouts, already tied to their settings; the
 * buttons get only a caption and an object name here, with no click connected, so a handler
 * depends on that name. Frames made with binder.frame follow a setting's enabled and visible
 * state, while those made here as a plain QGroupBox do not. Widgets start without a parent and get
 * one from the layout that takes them in.
 */
#include "shell/ui/MaintenancePage.h"

#include "settings/Settings.h"
#include "shell/ui/CompactLayout.h"
#include "shell/ui/ControlNames.h"
#include "shell/ui/FingerprintFrames.h"
#include "shell/ui/FrameTitleMark.h"
#include "shell/ui/NamedButton.h"
#include "shell/ui/SettingsBinder.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The chooser button carries only its name, and its click is not connected here. A path written to
// the setting shows in the line by itself, because binder.edit follows the setting's changes.
QWidget *pathWithChooser(SettingsBinder &binder, SettingKey setting, const QString &chooser)
{
    auto *row = new QWidget;
    auto *layout = flush(new QHBoxLayout(row));
    layout->addWidget(binder.edit(setting));
    auto *choose = new QToolButton;
    choose->setObjectName(chooser);
    choose->setText(QStringLiteral("..."));
    layout->addWidget(choose);
    return row;
}

QWidget *firmwareButtons()
{
    auto *buttons = new QWidget;
    auto *layout = flush(new QHBoxLayout(buttons));
    layout->addWidget(namedButton(QStringLiteral("Atualizar Firmware"), ControlName::btAtualizar));
    layout->addWidget(namedButton(QStringLiteral("Firmware Direto"), ControlName::Button2));
    // The update goes to the address typed on the communication page, whichever terminal
    // is listed: a wrong address would flash another terminal.
    auto *note = new QLabel(QStringLiteral("Confira se o IP do Coletor (Aba Comunicação)\n"
                                           "   está preenchido com o IP a ser atualizado!"));
    // palette() gives a read-only reference, so a copy is changed and set back. Only WindowText,
    // the role a label draws its text with, differs from the inherited colours.
    QPalette red = note->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(red);
    // Stretch 1 gives the note the spare width, and the two buttons keep their own.
    layout->addWidget(note, 1);
    return buttons;
}

QGroupBox *firmwareFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Atualização de Firmware"));
    auto *layout = compact(new QVBoxLayout(box));
    // binder.edit makes the line alone, without its caption, so the caption is read from the
    // setting's spec.
    layout->addWidget(new QLabel(binder.settings().spec(Key::edArquivo).caption));
    layout->addWidget(pathWithChooser(binder, Key::edArquivo, ControlName::SpeedButton1));
    layout->addWidget(firmwareButtons());
    return box;
}

// The buttons have no setting of their own: when the setting disables or hides this frame, Qt does
// the same to the widgets inside it.
QGroupBox *rotationFrame(SettingsBinder &binder)
{
    QGroupBox *box = binder.frame(Key::gbRotate);
    auto *layout = compact(new QHBoxLayout(box));
    layout->addWidget(namedButton(QStringLiteral("Ativar"), ControlName::btnAtivarRot));
    layout->addWidget(namedButton(QStringLiteral("Desativar"), ControlName::btnDesatRot));
    return box;
}

QGroupBox *collectionFrame(SettingsBinder &binder)
{
    QGroupBox *box = binder.frame(Key::gbColetaZPT);
    auto *layout = compact(new QHBoxLayout(box));
    layout->addWidget(namedButton(QStringLiteral("Coletar"), ControlName::btColetar));
    return box;
}

// Tied to a different setting from collectionFrame, so either frame can be hidden or disabled
// while the other stays usable.
QGroupBox *secondGenerationCollectionFrame(SettingsBinder &binder)
{
    QGroupBox *box = binder.frame(Key::gbColetaZPT2);
    new FrameTitleMark(box, QStringLiteral("2"), QStringLiteral("lbColetaZPT2"));
    auto *layout = compact(new QHBoxLayout(box));
    layout->addWidget(namedButton(QStringLiteral("Total"), ControlName::btnTotalZPT2));
    layout->addWidget(namedButton(QStringLiteral("Parcial"), ControlName::btnParcialZPT2));
    layout->addWidget(namedButton(QStringLiteral("Formatar"), ControlName::btnFormatarZPT2));
    return box;
}

// Typing in the two lines or ticking the box changes the settings at once, without waiting for the
// button.
QGroupBox *minuteMessageFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Mensagem de Virada do Minuto"));
    auto *form = compact(new QFormLayout(box));
    form->addRow(QStringLiteral("Linha 1:"), binder.edit(Key::edLinha1));
    form->addRow(QStringLiteral("Linha 2:"), binder.edit(Key::edLinha2));
    form->addRow(binder.check(Key::ckMsgPadrao));
    form->addRow(
        namedButton(QStringLiteral("Gravar Mensagem"), ControlName::btGravarMensagem));
    return box;
}

QGroupBox *firmwareVersionFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Versão Firmware"));
    auto *row = compact(new QHBoxLayout(box));
    // The label is rewritten whenever its setting changes, so a newly read version needs no call
    // to this page.
    row->addWidget(binder.output(Key::lblVerFirmware), 1);
    row->addWidget(namedButton(QStringLiteral("Verificar"), ControlName::btVerificarFirmware));
    return box;
}

QGroupBox *versionsFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Atualização de Software"));
    auto *form = compact(new QFormLayout(box));
    form->addRow(QStringLiteral("Versão do PC:"), binder.output(Key::lbVersaoPC));
    form->addRow(QStringLiteral("Versão WEB:"), binder.output(Key::lbVersaoWeb));
    form->addRow(namedButton(QStringLiteral("Verificar"), ControlName::btnVerificarAt));
    return box;
}

} // namespace

QWidget *buildMaintenancePage(SettingsBinder &binder)
{
    // Returned without a parent: the caller has to place it in a window, which then owns it and
    // everything inside.
    auto *page = new QWidget;
    auto *columns = new QHBoxLayout(page);
    columns->setContentsMargins(4, 4, 4, 2);
    columns->setSpacing(6);

    // Made without a parent because the page already has its layout, columns; a widget can hold
    // only one top-level layout.
    auto *left = flush(new QVBoxLayout);
    left->setSpacing(3);
    left->addWidget(firmwareFrame(binder));
    left->addWidget(buildModuleBackupFrame(binder));
    left->addWidget(buildFingerprintToolFrame(binder));
    left->addWidget(rotationFrame(binder));
    // The stretch takes the height left over, so the shorter column keeps its frames together at
    // the top.
    left->addStretch();

    auto *right = flush(new QVBoxLayout);
    right->setSpacing(3);
    right->addWidget(collectionFrame(binder));
    right->addWidget(secondGenerationCollectionFrame(binder));
    right->addWidget(minuteMessageFrame(binder));
    right->addWidget(firmwareVersionFrame(binder));
    right->addWidget(versionsFrame(binder));
    right->addStretch();

    // Adding the column to the page's layout makes the page the parent of the frames collected in
    // it.
    columns->addLayout(left);
    columns->addLayout(right);
    return page;
}
