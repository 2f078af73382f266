// Keyboard mnemonics offscreen: on every page each model shows and in every console dialog,
// each push button, check box and radio button has an Alt+letter of its own that no other
// control in sight and no menu of the window uses; the letters follow captions that change,
// and Alt with the letter presses the control.
#include "Clock.h"
#include "QtPortuguese.h"
#include "ScriptedOperator.h"
#include "ShownText.h"
#include "bio/ui/TFormBackup.h"
#include "bio/ui/TFormCadDigital.h"
#include "config/ui/TFormTexto.h"
#include "link/ui/ConnectedTerminalsWindow.h"
#include "link/ui/SerialSetupDialog.h"
#include "link/ui/TformLog.h"
#include "link/ui/TransferProgress.h"
#include "maint/ui/TformProgress.h"
#include "settings/SettingsCatalog.h"
#include "shell/Console.h"
#include "shell/ui/Mnemonics.h"
#include "shell/ui/TFormPrincipal.h"
#include "tables/ui/SendProgress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

constexpr int kWaitMs = 2000;

// The letters and digits of a caption that an Alt key reaches on any keyboard.
QSet<QChar> reachable(const QString &caption)
{
    QSet<QChar> letters;
    for (QChar c : caption) {
        if (c.unicode() <= 0x7F && c.isLetterOrNumber())
            letters.insert(c.toUpper());
    }
    return letters;
}

// What is wrong with the mnemonics of the controls `shown` (a page or a dialog) shows at
// once. Tool buttons are left out: they show symbols ("...", arrows), not words. Where the
// captions in sight hold enough letters, every control the operator can use has one; where
// they do not, only as many go without as the letters fall short, none of them a command,
// and each finds all its own letters taken.
QStringList mnemonicProblems(QWidget *shown, const QSet<QChar> &menuLetters)
{
    QStringList problems;
    QHash<QChar, QString> owners;
    QList<QAbstractButton *> unmarked;
    int operable = 0;
    QSet<QChar> operableLetters;
    auto nameOf = [](const QAbstractButton *button) {
        return button->objectName().isEmpty() ? shownText(button) : button->objectName();
    };
    for (QAbstractButton *button : shown->findChildren<QAbstractButton *>()) {
        if (qobject_cast<QToolButton *>(button) || !button->isVisibleTo(shown)
            || button->window() != shown->window() || shownText(button).isEmpty())
            continue;
        const QString name = nameOf(button);
        // A box that takes no focus only shows what a terminal reported.
        if (button->isEnabled() && button->focusPolicy() != Qt::NoFocus) {
            ++operable;
            operableLetters += reachable(shownText(button)) - menuLetters;
        }
        const QList<QChar> marks = mnemonicMarks(button->text());
        if (marks.size() > 1)
            problems << QStringLiteral("%1 \"%2\" has %3 marks").arg(name, button->text()).arg(marks.size());
        if (marks.isEmpty()) {
            if (button->isEnabled() && button->focusPolicy() != Qt::NoFocus)
                unmarked << button;
            continue;
        }
        const QChar letter = marks.first().toUpper();
        if (letter.unicode() > 0x7F || !letter.isLetterOrNumber())
            problems << QStringLiteral("%1 is marked with '%2'").arg(name, letter);
        if (button->shortcut() != QKeySequence(Qt::ALT | Qt::Key(letter.unicode())))
            problems << QStringLiteral("%1 answers %2").arg(name, button->shortcut().toString());
        if (menuLetters.contains(letter))
            problems << QStringLiteral("%1 takes the menu's Alt+%2").arg(name, letter);
        if (owners.contains(letter))
            problems << QStringLiteral("%1 and %2 share Alt+%3").arg(owners[letter], name, letter);
        owners.insert(letter, name);
    }
    const int shortfall = qMax(0, operable - int(operableLetters.size()));
    if (unmarked.size() > shortfall)
        problems << QStringLiteral("%1 controls have no mnemonic where the letters fall %2 short")
                        .arg(unmarked.size()).arg(shortfall);
    for (const QAbstractButton *button : std::as_const(unmarked)) {
        if (qobject_cast<const QPushButton *>(button))
            problems << QStringLiteral("command %1 has no mnemonic").arg(nameOf(button));
        for (QChar letter : reachable(shownText(button))) {
            if (!owners.contains(letter) && !menuLetters.contains(letter))
                problems << QStringLiteral("%1 has no mnemonic, though Alt+%2 is free").arg(nameOf(button), letter);
        }
    }
    return problems;
}

} // namespace

class TestMnemonics : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;

    template<typename T> T *control(const char *name)
    {
        T *widget = m_window->findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    Settings &settings() { return m_console->settings(); }

    void choose(const char *list, int index)
    {
        auto *box = control<QComboBox>(list);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    QSet<QChar> menuLetters() const
    {
        QSet<QChar> letters;
        for (const QAction *menu : m_window->menuBar()->actions()) {
            const QList<QChar> marks = mnemonicMarks(menu->text());
            if (!marks.isEmpty())
                letters.insert(marks.first().toUpper());
        }
        return letters;
    }

    // The page with its tab chosen: its controls and the tab captions show together, and the
    // captions stay as the system names them.
    QStringList pageProblems(int index)
    {
        QTabWidget *pages = m_window->pages();
        pages->setCurrentIndex(index);
        QStringList problems = mnemonicProblems(pages->widget(index), menuLetters());
        for (int tab = 0; tab < pages->count(); ++tab) {
            if (pages->tabText(tab).contains(u'&'))
                problems << QStringLiteral("tab \"%1\" is marked").arg(pages->tabText(tab));
        }
        return problems;
    }

    QStringList visiblePagesProblems()
    {
        QStringList problems;
        QTabWidget *pages = m_window->pages();
        for (int index = 0; index < pages->count(); ++index) {
            if (!pages->isTabVisible(index))
                continue;
            for (const QString &problem : pageProblems(index))
                problems << pages->tabText(index) + QStringLiteral(": ") + problem;
        }
        return problems;
    }

    // Presses Alt with the button's letter on its window, and waits for the click.
    void pressMnemonic(QAbstractButton *button)
    {
        const QList<QChar> marks = mnemonicMarks(button->text());
        QCOMPARE(marks.size(), 1);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button->window(), Qt::Key(marks.first().toUpper().unicode()), Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 1, kWaitMs);
    }

private slots:
    void initTestCase()
    {
        // The dialogs show Qt's own buttons in Portuguese, as the program does.
        QVERIFY(QtPortuguese::install(*qApp));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_console.reset();
    }

    void everyPageOfEveryModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("interfaceIndex");
        for (int interfaceIndex : { 0, 1 }) {
            const char *interfaceName = interfaceIndex == 0 ? "serial" : "Ethernet";
            QTest::addRow("no model, %s", interfaceName) << -1 << interfaceIndex;
            const QStringList &models = SettingsCatalog::terminalModels();
            for (int model = 0; model < models.size(); ++model)
                QTest::addRow("%s, %s", qPrintable(models[model]), interfaceName)
                    << model << interfaceIndex;
        }
    }

    // With the frames the model shows, then with the service frame (Ctrl+Alt+B) and each way
    // of removing fingerprints, which show buttons of their own.
    void everyPageOfEveryModel()
    {
        QFETCH(int, model);
        QFETCH(int, interfaceIndex);
        if (model >= 0)
            choose("cbTipoTeminal", model);
        choose("cbInterface", interfaceIndex);
        QStringList problems = visiblePagesProblems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));

        // The boxes that enable their frames' choices.
        m_window->pages()->setCurrentIndex(1);
        for (const char *box : { "ckContador", "ckLiberaGiro" }) {
            auto *check = control<QCheckBox>(box);
            if (check->isVisibleTo(m_window.get()) && check->isEnabled() && !check->isChecked())
                check->click();
        }
        problems = pageProblems(1);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));

        settings().setVisible(Key::gbRotate, true);
        for (const char *removal : { "rbRemoverID", "rbRemoverTxt", "rbRemoverDir" }) {
            control<QRadioButton>(removal)->click();
            problems = pageProblems(2);
            QVERIFY2(problems.isEmpty(), qPrintable(QLatin1String(removal) + QStringLiteral(": ")
                + problems.join(QStringLiteral("\n"))));
        }
    }

    // A caption that changes keeps its words and takes a letter no other control in sight has.
    void changedCaptionsKeepLettersApart()
    {
        choose("cbTipoTeminal", 3); // Totem ZPT prints tickets
        auto *alterar = control<QPushButton>("btAlterar");
        alterar->click();
        QCOMPARE(shownText(alterar), QStringLiteral("OK"));
        QStringList problems = pageProblems(0);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));

        choose("cbTipoTeminal", 2); // Catraca ZPT II keeps the offline list
        auto *editar = control<QPushButton>("btnEditarLstOff");
        editar->click();
        QCOMPARE(shownText(editar), QStringLiteral("Cancelar"));
        problems = pageProblems(m_window->pages()->indexOf(control<QWidget>("tsListaOffline")));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        editar->click();
        QCOMPARE(shownText(editar), QStringLiteral("Editar"));
    }

    // The check boxes and radio buttons show the captions the settings hold, word for word.
    void captionsKeepTheirWords()
    {
        int bound = 0;
        for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>()) {
            const std::optional<SettingKey> key = SettingKey::named(button->objectName());
            if (!(qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
                || !key || !settings().contains(*key))
                continue;
            QCOMPARE(shownText(button), settings().spec(*key).caption);
            ++bound;
        }
        QVERIFY(bound > 30);
        QCOMPARE(shownText(control<QPushButton>("btIniciar")), settings().text(Key::btIniciar));
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char *dialog : { "TFormTexto", "SerialSetupDialog", "TformLog", "TFormCadDigital",
                 "SendProgress", "TformProgress", "TFormBackup", "TransferProgress",
                 "ConnectedTerminalsWindow" })
            QTest::newRow(dialog) << QString::fromLatin1(dialog);
    }

    void dialogs()
    {
        QFETCH(QString, dialog);
        std::unique_ptr<QWidget> own;
        QWidget *window = nullptr;
        if (dialog == QLatin1String("TFormTexto"))
            own = std::make_unique<TFormTexto>(m_window.get(), m_console->ticketText());
        else if (dialog == QLatin1String("SerialSetupDialog"))
            own = std::make_unique<SerialSetupDialog>(settings().serialPort(1), m_window.get());
        else if (dialog == QLatin1String("TformLog"))
            own = std::make_unique<TformLog>(&m_console->trafficLog());
        else if (dialog == QLatin1String("TformProgress"))
            own = std::make_unique<TformProgress>(m_window.get());
        else if (dialog == QLatin1String("TFormBackup"))
            own = std::make_unique<TFormBackup>(m_window.get());
        else if (dialog == QLatin1String("ConnectedTerminalsWindow"))
            own = std::make_unique<ConnectedTerminalsWindow>(
                m_console->connectedTerminals(), settings(), m_window.get());
        else if (dialog == QLatin1String("TFormCadDigital"))
            window = m_window->findChild<TFormCadDigital *>();
        else if (dialog == QLatin1String("SendProgress"))
            window = m_window->findChild<SendProgress *>();
        else if (dialog == QLatin1String("TransferProgress"))
            window = m_window->findChild<TransferProgress *>();
        if (own)
            window = own.get();
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->findChildren<QPushButton *>().isEmpty());
        const QStringList problems = mnemonicProblems(window, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
        window->hide();
    }

    // Alt with the start button's letter starts communication, and with the letter of its
    // changed caption stops it; Alt with a check box's letter toggles it.
    void altLetterPressesTheButton()
    {
        choose("cbInterface", 1);
        settings().setText(Key::edPortaTCP, QStringLiteral("0"));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *start = control<QPushButton>("btIniciar");
        QCOMPARE(start->text(), QStringLiteral("&Iniciar Comunicação"));
        pressMnemonic(start);
        QVERIFY(m_console->link().isRunning());
        QCOMPARE(settings().text(Key::btIniciar), QStringLiteral("Parar Comunicação"));
        QCOMPARE(shownText(start), QStringLiteral("Parar Comunicação"));
        pressMnemonic(start);
        QVERIFY(!m_console->link().isRunning());
        QCOMPARE(start->text(), QStringLiteral("&Iniciar Comunicação"));

        // A check box toggles its setting.
        m_window->pages()->setCurrentIndex(1);
        auto *keyboard = control<QCheckBox>("ckTeclado");
        const bool checked = keyboard->isChecked();
        pressMnemonic(keyboard);
        QCOMPARE(keyboard->isChecked(), !checked);
        QCOMPARE(settings().flag(Key::ckTeclado), !checked);
    }

    // A group's controls take the first free letter of their captions, word starts first,
    // never a reserved one; a '&' of a caption shows as one; a control shown again takes a
    // letter, and a hidden one gives its letter up.
    void lettersFollowTheRule()
    {
        QWidget group;
        auto *saveAndQuit = new QPushButton(&group);
        auto *quit = new QPushButton(QStringLiteral("Sair"), &group);
        auto *about = new QCheckBox(QStringLiteral("Sobre o programa"), &group);
        auto *symbol = new QToolButton(&group);
        symbol->setText(QStringLiteral("..."));
        Mnemonics mnemonics;
        mnemonics.reserve(u'a');
        mnemonics.setCaption(saveAndQuit, QStringLiteral("Salvar & Sair"));
        QCOMPARE(saveAndQuit->text(), QStringLiteral("Salvar && Sair"));
        mnemonics.addGroup(&group);
        QCOMPARE(saveAndQuit->text(), QStringLiteral("&Salvar && Sair"));
        QCOMPARE(shownText(saveAndQuit), QStringLiteral("Salvar & Sair"));
        QCOMPARE(quit->text(), QStringLiteral("Sa&ir"));
        QCOMPARE(about->text(), QStringLiteral("Sobre &o programa"));
        QCOMPARE(symbol->text(), QStringLiteral("..."));
        QCOMPARE(Mnemonics::letterOf(about->text()), u'o');
        QCOMPARE(Mnemonics::letterOf(QStringLiteral("A && B")), QChar());

        saveAndQuit->hide();
        QCOMPARE(saveAndQuit->text(), QStringLiteral("Salvar && Sair"));
        QCOMPARE(quit->text(), QStringLiteral("&Sair"));
        QCOMPARE(about->text(), QStringLiteral("Sobre &o programa"));

        mnemonics.setCaption(quit, QStringLiteral("Voltar"));
        QCOMPARE(quit->text(), QStringLiteral("&Voltar"));
        QCOMPARE(about->text(), QStringLiteral("&Sobre o programa"));
    }
};

QTEST_MAIN(TestMnemonics)
#include "tst_mnemonics.moc"
