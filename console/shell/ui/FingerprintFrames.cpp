#include "shell/ui/FingerprintFrames.h"

#include "bio/RemovalChoice.h"
#include "settings/Settings.h"
#include "shell/Console.h"
#include "shell/ui/CompactLayout.h"
#include "shell/ui/ControlNames.h"
#include "shell/ui/DigitKeyFilter.h"
#include "shell/ui/NamedButton.h"
#include "shell/ui/SettingsBinder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The chosen option's caption and its explanatory label are red, the others black.
void markChosenRemoval(Settings &settings, QWidget *option, QLabel *explanation, SettingKey key)
{
    auto apply = [&settings, option, explanation, key] {
        const QString colour = settings.flag(key) ? QStringLiteral("color: red;") : QString();
        option->setStyleSheet(colour);
        if (explanation)
            explanation->setStyleSheet(colour);
    };
    QObject::connect(&settings, &Settings::valueChanged, option, [apply, key](SettingKey changed) {
        if (changed == key)
            apply();
    });
    apply();
}

QGroupBox *removalFrame(SettingsBinder &binder)
{
    Settings &settings = binder.settings();
    auto *box = new QGroupBox(QStringLiteral("Apagar Digitais"));
    auto *grid = compact(new QGridLayout(box));

    // Two columns: the ID and the text file's list on the left, the folder's on the right.
    QRadioButton *byId = binder.radio(Key::rbRemoverID);
    QLineEdit *id = binder.edit(Key::edRemoverID);
    id->setMaximumWidth(70);
    grid->addWidget(byId, 0, 0);
    grid->addWidget(id, 0, 1);

    QRadioButton *listed = binder.radio(Key::rbRemoverTxt);
    QLabel *listedLabel = binder.caption(Key::lbTxt);
    listedLabel->setObjectName(Key::lbTxt.name());
    auto *openList = namedButton(QStringLiteral("Abrir TXT"), Key::btnAbrirTxt.name());
    binder.element(openList, Key::btnAbrirTxt);
    grid->addWidget(listed, 1, 0);
    grid->addWidget(listedLabel, 1, 1);
    grid->addWidget(openList, 1, 2);

    QRadioButton *absent = binder.radio(Key::rbRemoverDir);
    QLabel *absentLabel = binder.caption(Key::lbDir);
    absentLabel->setObjectName(Key::lbDir.name());
    absentLabel->setContentsMargins(18, 0, 0, 0); // under the option's caption, not its circle
    grid->addWidget(absent, 0, 3);
    grid->addWidget(absentLabel, 1, 3, 2, 1, Qt::AlignTop);

    auto *execute = namedButton(QStringLiteral("Executar"), Key::btnExecutarDigital.name());
    binder.element(execute, Key::btnExecutarDigital);
    grid->addWidget(execute, 2, 2);
    grid->setColumnStretch(4, 1);

    markChosenRemoval(settings, byId, nullptr, Key::rbRemoverID);
    markChosenRemoval(settings, listed, listedLabel, Key::rbRemoverTxt);
    markChosenRemoval(settings, absent, absentLabel, Key::rbRemoverDir);
    return box;
}

} // namespace

QGroupBox *buildModuleBackupFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Digitais Modo I (Utilzando dll)"));
    auto *layout = compact(new QVBoxLayout(box));
    layout->addWidget(new QLabel(binder.settings().spec(Key::edLocalBackup).caption));
    auto *folder = new QWidget;
    auto *row = flush(new QHBoxLayout(folder));
    row->addWidget(binder.edit(Key::edLocalBackup), 1);
    auto *choose = new QToolButton;
    choose->setObjectName(ControlName::btLocalBackup);
    choose->setText(QStringLiteral("..."));
    row->addWidget(choose);
    row->addWidget(namedButton(QStringLiteral("Efetuar Backup"), ControlName::BitBtn1));
    row->addWidget(namedButton(QStringLiteral("Restaurar Backup"), ControlName::BitBtn2));
    layout->addWidget(folder);
    return box;
}

QGroupBox *buildFingerprintToolFrame(SettingsBinder &binder)
{
    auto *box = new QGroupBox(QStringLiteral("Digitais Modo II (Diretamente com o equipamento)"));
    auto *layout = compact(new QVBoxLayout(box));
    auto *buttons = flush(new QGridLayout);
    buttons->addWidget(namedButton(QStringLiteral("Backup Total"), ControlName::btnBkpTotal), 0, 0);
    buttons->addWidget(namedButton(QStringLiteral("Backup Parcial"), ControlName::btnBkpParcial), 0, 1);
    buttons->addWidget(namedButton(QStringLiteral("Restore Total"), ControlName::btnResTotal), 1, 0);
    buttons->addWidget(namedButton(QStringLiteral("Restore Parcial"), ControlName::btnResParcial), 1, 1);
    QPushButton *format = namedButton(QStringLiteral("Formatar Módulo"), ControlName::btnLimparModulo);
    format->setToolTip(QStringLiteral("Formata a memória de Digitais."));
    buttons->addWidget(format, 0, 2);
    buttons->addWidget(namedButton(QStringLiteral("Abrir Pasta Digitais"), ControlName::btnAbrirPasta), 1, 2);
    layout->addLayout(buttons);
    layout->addWidget(removalFrame(binder));
    return box;
}

void connectFingerprintFrames(QWidget *window, Console &console)
{
    auto clicked = [window](QAnyStringView name, auto handler) {
        QObject::connect(window->findChild<QPushButton *>(name.toString()), &QPushButton::clicked,
            window, handler);
    };
    ModuleBackup &backup = console.moduleBackup();
    clicked(ControlName::BitBtn1, [&backup] { backup.BitBtn1Click(ModuleBackup::Operation::Backup); });
    clicked(ControlName::BitBtn2, [&backup] { backup.BitBtn1Click(ModuleBackup::Operation::Restore); });

    DigitalTool &tool = console.digitalTool();
    using Job = DigitalTool::Job;
    const std::pair<QLatin1StringView, Job> jobs[] = {
        { ControlName::btnBkpTotal, Job::BackupTotal },
        { ControlName::btnBkpParcial, Job::BackupPartial },
        { ControlName::btnResTotal, Job::RestoreTotal },
        { ControlName::btnResParcial, Job::RestorePartial },
        { ControlName::btnLimparModulo, Job::Format },
    };
    for (const auto &[name, job] : jobs)
        clicked(name, [&tool, job = job] { tool.btnFormatarClick(job); });
    clicked(Key::btnExecutarDigital.nameView(), [&tool] { tool.btnExecutarDigitalClick(); });
    clicked(ControlName::btnAtivarRot, [&tool] { tool.btnAtivarRotClick(); });
    clicked(ControlName::btnDesatRot, [&tool] { tool.btnDesatRotClick(); });
    clicked(Key::btnAbrirTxt.nameView(), [&tool] { tool.btnAbrirTxtClick(); });
    clicked(ControlName::btnAbrirPasta, [&tool] { tool.btnAbrirPastaClick(); });

    window->findChild<QLineEdit *>(Key::edRemoverID.name())
        ->installEventFilter(new DigitKeyFilter(DigitKeyFilter::OtherKeys::ActAsBackspace, window));

    // Shown again after the tool, the window does not repeat what its first showing did.
    QObject::connect(&tool, &DigitalTool::toolStarted, window, &QWidget::hide);
    QObject::connect(&tool, &DigitalTool::toolEnded, window, &QWidget::show);
}
