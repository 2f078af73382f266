// The model's visibility table and mode lists, and the option interlocks with their cascades.
#include "SettingNamed.h"
#include "config/ModelRules.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QtTest>

namespace {

// Each row of visibilityPerModel_data lists just the elements expected to show, so a name found
// here but not in the row must be hidden. "tsSAT" is in no row and is therefore expected hidden
// for every model. An element added to a row must be added here too, or it is never looked at.
const QStringList kRuledElements { "gbStatusPorta", "gbContadorDisplay", "gbContador",
    "gbResetarContadores", "gbFechadura", "gbLiberacaoBraco", "ckTotem", "gbZPT2",
    "tsListaOffline", "tsHorarios", "tsSinaleiros", "tsSAT", "gbColetaZPT", "gbColetaZPT2",
    "gbRevista", "gbExpedirTicket", "lbSentidoEntrada", "cbSentidoEntrada", "ckBarras",
    "ckBarras2", "cbBarras", "cbBarras2", "lbDigitos", "EdDigitos", "lbPadrao", "cbPadrao" };

// modeListsPerModel picks the expected entries by name: "cbSentido" gets the release entries,
// names starting with "cbBarras" the bar-code ones, and every other name the reader ones. A new
// list falls into the reader group unless that choice is extended.
const QStringList kModeLists { "cbSentido", "cbTeclado", "cbBarras", "cbProx", "cbBio",
    "cbProx2", "cbBarras2", "cbBio2ZPT2" };

// Members are built in the order written, and the initialiser of rules uses settings, so settings
// has to stay first.
struct Fixture {
    Settings settings;
    // The comma operator makes declareAll run before ModelRules is constructed on the same
    // settings. The inner parentheses are needed, since without them the braces would hold two
    // constructor arguments.
    ModelRules rules { (SettingsCatalog::declareAll(settings), settings) };

    // modelChanged takes no argument, so the index has to be stored before it is called; the other
    // way round the rules would work on the previous model.
    void chooseModel(int model)
    {
        settings.setIndex(Key::cbTipoTeminal, model);
        rules.modelChanged();
    }
    // Leaves the reactions argument at its default, so the interlocks run as they do for a click.
    // startupReaderInterlocks passes Reactions::Skip to avoid exactly that.
    void check(SettingKey box, bool on = true) { settings.setFlag(box, on); }
    bool flag(SettingKey box) const { return settings.flag(box); }
    bool enabled(SettingKey key) const { return settings.isEnabled(key); }
};

} // namespace

// Qt Test runs the private slots one by one and feeds a slot from the one of the same name ending
// in _data. Every test builds its own Fixture, so no box or model carries over and the tests don't
// depend on their order.
class TestModelRules : public QObject {
    Q_OBJECT

private slots:
    void visibilityPerModel_data()
    {
        // Column names must match the QFETCH names in visibilityPerModel, and each row streams its
        // values in this order.
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("shown");

        // Groups of elements that appear together in several rows. Model 2, for instance, is
        // counters, barcode, entry and tabs plus three elements of its own.
        const QStringList barcode { "ckBarras", "ckBarras2", "cbBarras", "cbBarras2",
            "lbDigitos", "EdDigitos", "lbPadrao", "cbPadrao" };
        const QStringList counters { "gbContadorDisplay", "gbContador", "gbResetarContadores" };
        const QStringList door { "gbStatusPorta", "gbFechadura" };
        const QStringList tabs { "tsListaOffline", "tsHorarios", "tsSinaleiros" };
        const QStringList entry { "lbSentidoEntrada", "cbSentidoEntrada" };

        // Index -1 stands for no model chosen. The two bar-code mode lists stay visible then,
        // although the boxes that belong to them are hidden.
        QTest::newRow("none") << -1 << QStringList { "cbBarras", "cbBarras2" };
        QTest::newRow("Catraca ZPT") << 0
                                     << counters + barcode + entry
                + QStringList { "gbLiberacaoBraco", "gbColetaZPT", "gbRevista" };
        QTest::newRow("Terminal ZPT")
            << 1 << door + barcode + QStringList { "ckTotem", "gbColetaZPT", "gbRevista" };
        QTest::newRow("Catraca ZPT II") << 2
                                        << counters + barcode + entry + tabs
                + QStringList { "gbLiberacaoBraco", "gbZPT2", "gbColetaZPT2" };
        QTest::newRow("Totem ZPT") << 3
                                   << door + barcode
                + QStringList { "ckTotem", "gbColetaZPT", "gbRevista", "gbExpedirTicket" };
        // The one real model without the bar-code group: here the two mode lists are hidden as
        // well, unlike with no model.
        QTest::newRow("Terminal Vexa") << 4 << door + QStringList { "gbColetaZPT" };
        QTest::newRow("Terminal ZPT II")
            << 5 << door + barcode + tabs + QStringList { "ckTotem", "gbZPT2", "gbColetaZPT2" };
    }

    void visibilityPerModel()
    {
        QFETCH(int, model);
        QFETCH(QStringList, shown);
        Fixture f;
        f.chooseModel(model);
        // Comparing the two booleans catches both an element that should show and one that should
        // not. For model 4 "tsHorarios" is not in the row, so isVisible must give false.
        for (const QString &element : kRuledElements)
            QVERIFY2(f.settings.isVisible(keyNamed(element)) == shown.contains(element), qPrintable(element));
    }

    void modeListsPerModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("readerEntries");
        QTest::addColumn<QStringList>("barcodeEntries");
        QTest::addColumn<QStringList>("releaseEntries");

        // QCOMPARE checks the entries letter by letter, and the spellings differ between the
        // lists: "S - Saída" for turnstiles, "S - Saida" at the start. Tidying one of them up
        // would break the match.
        const QStringList turnstile { "I - Irrelevante", "E - Entrada", "S - Saída" };
        const QStringList door { "P - Principal", "S - Secundária", "D - Todas" };
        const QStringList start { "I - Irrelevante", "E- Entrada", "S - Saida" };
        const QStringList release { "Entrada e Saida", "Entrada", "Saída" };

        // On turnstiles the bar-code lists have a fourth entry, index 3, which the reader and
        // release lists lack.
        QTest::newRow("Catraca ZPT") << 0 << turnstile << turnstile + QStringList { "C - Controlado" } << turnstile;
        QTest::newRow("Catraca ZPT II") << 2 << turnstile << turnstile + QStringList { "C - Controlado" } << turnstile;
        QTest::newRow("Terminal ZPT") << 1 << door << door << door;
        QTest::newRow("Totem ZPT") << 3 << door << door << door;
        QTest::newRow("Terminal ZPT II") << 5 << door << door << door;
        // Model 4 is expected to show the same entries as no model at all, and to keep the chosen
        // positions, as modeListsPerModel checks.
        QTest::newRow("Terminal Vexa") << 4 << start << start + QStringList { "C - Controlado" } << release;
        QTest::newRow("none") << -1 << start << start + QStringList { "C - Controlado" } << release;
    }

    void modeListsPerModel()
    {
        QFETCH(int, model);
        QFETCH(QStringList, readerEntries);
        QFETCH(QStringList, barcodeEntries);
        QFETCH(QStringList, releaseEntries);
        Fixture f;
        // Index 2 exists in every list and differs from 0, so after the change a reset list can be
        // told from an untouched one.
        for (const QString &list : kModeLists)
            f.settings.setIndex(keyNamed(list), 2);
        f.chooseModel(model);
        // With no model and with model 4 the choice survives, giving 2; the other models refill
        // the lists and put them back on entry 0.
        const bool kept = model == -1 || model == 4;
        for (const QString &list : kModeLists) {
            const bool barcode = list.startsWith(QLatin1String("cbBarras"));
            const bool release = list == QLatin1String("cbSentido");
            QCOMPARE(f.settings.entries(keyNamed(list)),
                barcode ? barcodeEntries : release ? releaseEntries : readerEntries);
            QCOMPARE(f.settings.index(keyNamed(list)), kept ? 2 : 0);
        }
        // The code form does not follow the captions: model 4 shows the start entries just as -1
        // does, yet it uses the door form while -1 uses the turnstile form.
        QCOMPARE(f.rules.codeForm(),
            model == 0 || model == 2 || model == -1 ? ReaderCodeForm::Turnstile : ReaderCodeForm::Door);
    }

    void modelChangeClearsBothBarcodeBoxes_data()
    {
        QTest::addColumn<int>("model");
        // Runs from -1 to 5 inclusive, so the state without a model is covered along with the six
        // real ones.
        for (int model = -1; model <= 5; ++model)
            QTest::addRow("model %d", model) << model;
    }

    // The clearing must happen for every target, including 2, where the boxes may otherwise stand
    // together. The mode list and the digits field must end disabled with them.
    void modelChangeClearsBothBarcodeBoxes()
    {
        QFETCH(int, model);
        Fixture f;
        f.settings.setIndex(Key::cbTipoTeminal, 2); // no exclusions while setting up
        f.check(Key::ckBarras);
        f.check(Key::ckBarras2);
        f.chooseModel(model);
        QVERIFY(!f.flag(Key::ckBarras));
        QVERIFY(!f.flag(Key::ckBarras2));
        QVERIFY(!f.enabled(Key::cbBarras));
        QVERIFY(!f.enabled(Key::EdDigitos));
    }

    // The order of clicks matters because each click runs the rules of its box, and in a conflict
    // the last box clicked stays checked.
    void exclusions_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("clicks"); // boxes checked in this order
        QTest::addColumn<QStringList>("checked"); // boxes checked at the end
        QTest::addColumn<QStringList>("cleared"); // boxes cleared at the end

        QTest::newRow("bar code 1 clears proximity 2")
            << 1 << QStringList { "ckProx2", "ckBarras" } << QStringList { "ckBarras" }
            << QStringList { "ckProx2" };
        // Traced: bar code 1 and ckCofreBurro are both on when ckProx2 is clicked, and that one
        // click clears the two. ckCofreColetor is never clicked here, so its entry checks that no
        // rule switches it on.
        QTest::newRow("proximity 2 clears bar code 1, safes")
            << 0 << QStringList { "ckBarras", "ckCofreBurro", "ckProx2" }
            << QStringList { "ckProx2" } << QStringList { "ckBarras", "ckCofreBurro", "ckCofreColetor" };
        QTest::newRow("proximity 1 and bar code 2 exclude each other")
            << 3 << QStringList { "ckProx", "ckBarras2" } << QStringList { "ckBarras2" }
            << QStringList { "ckProx" };
        QTest::newRow("bar code 2 then proximity 1")
            << 3 << QStringList { "ckBarras2", "ckProx" } << QStringList { "ckProx" }
            << QStringList { "ckBarras2" };
        QTest::newRow("Cofre Burro clears collector and proximity 2")
            << 5 << QStringList { "ckProx2", "ckCofreBurro" } << QStringList { "ckCofreBurro" }
            << QStringList { "ckProx2", "ckTotem" };
        QTest::newRow("collector safe clears bar code 1, proximity 2, Cofre Burro")
            << 1 << QStringList { "ckBarras", "ckCofreBurro", "ckCofreColetor" }
            << QStringList { "ckCofreColetor" } << QStringList { "ckBarras", "ckProx2", "ckCofreBurro" };
        // Model 2 applies no exclusions: all six boxes stay on, and the empty last list leaves the
        // second loop of exclusions nothing to check.
        QTest::newRow("Catraca ZPT II keeps them all")
            << 2 << QStringList { "ckBarras", "ckProx2", "ckCofreBurro", "ckCofreColetor", "ckProx", "ckBarras2" }
            << QStringList { "ckBarras", "ckProx2", "ckCofreBurro", "ckCofreColetor", "ckProx", "ckBarras2" }
            << QStringList {};
        // Index -1 behaves like the models with exclusions, not like model 2.
        QTest::newRow("no model applies the exclusions")
            << -1 << QStringList { "ckProx", "ckBarras2" } << QStringList { "ckBarras2" }
            << QStringList { "ckProx" };
    }

    void exclusions()
    {
        QFETCH(int, model);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, cleared);
        Fixture f;
        // The model comes before the clicks because modelChanged clears both bar-code boxes and
        // would wipe out part of the row.
        f.chooseModel(model);
        for (const QString &box : clicks)
            f.settings.setFlag(keyNamed(box), true);
        for (const QString &box : checked)
            QVERIFY2(f.settings.flag(keyNamed(box)), qPrintable(box + " should be checked"));
        for (const QString &box : cleared)
            QVERIFY2(!f.settings.flag(keyNamed(box)), qPrintable(box + " should be cleared"));
    }

    // Follows one click through several rules. On model 1 the setup has ckProx2, ckTotem and
    // ckBarras2 on together, which works because ckProx2 conflicts with bar code 1, not with bar
    // code 2.
    void collectorSafeCascadeOnTerminalZpt()
    {
        Fixture f;
        f.chooseModel(1);
        f.check(Key::ckProx2);
        QVERIFY(f.enabled(Key::ckTotem));
        f.check(Key::ckTotem);
        f.check(Key::ckBarras2);
        QVERIFY(f.enabled(Key::EdDigitos));

        // This single click must clear ckProx2, whose own rule then clears and disables ckTotem,
        // and it must enable the funnel sensor box.
        f.check(Key::ckCofreColetor);
        QVERIFY(!f.flag(Key::ckProx2));
        QVERIFY(!f.flag(Key::ckTotem)); // cleared in turn by proximity 2's rule
        QVERIFY(!f.enabled(Key::ckTotem));
        QVERIFY(!f.enabled(Key::cbProx2));
        QVERIFY(!f.enabled(Key::cbBarras));
        QVERIFY(f.enabled(Key::ckSensorCofre));
        // The bar-code format is disabled although bar code 2 stays checked.
        QVERIFY(f.flag(Key::ckBarras2));
        for (const SettingKey key : { Key::lbDigitos, Key::EdDigitos, Key::lbPadrao, Key::cbPadrao })
            QVERIFY2(!f.enabled(key), qPrintable(key.name()));
    }

    void collectorSafeClearsBarcodeWithoutItsRules()
    {
        Fixture f;
        f.chooseModel(0);
        f.check(Key::ckBarras);
        QVERIFY(f.enabled(Key::cbBarras));
        // Bar code 1 is cleared from outside here, and its mode list still has to end disabled.
        f.check(Key::ckCofreColetor);
        QVERIFY(!f.flag(Key::ckBarras));
        QVERIFY(!f.enabled(Key::cbBarras));
        // Checking bar code 1 again runs its rules: the collector safe is cleared.
        f.check(Key::ckBarras);
        QVERIFY(!f.flag(Key::ckCofreColetor));
        QVERIFY(!f.flag(Key::ckSensorCofre));
        QVERIFY(!f.enabled(Key::ckSensorCofre));
        // The digits field is enabled again by bar code 1's rule, since bar code 2 was never
        // checked in this test.
        QVERIFY(f.enabled(Key::EdDigitos));
    }

    void collectorSafeClearedDisablesFunnelSensor()
    {
        Fixture f;
        // Model 2 has no exclusions, so the sensor box can only lose its check through the
        // unchecking of ckCofreColetor below.
        f.chooseModel(2);
        f.check(Key::ckCofreColetor);
        QVERIFY(f.enabled(Key::ckSensorCofre));
        f.check(Key::ckSensorCofre);
        f.check(Key::ckCofreColetor, false);
        QVERIFY(!f.flag(Key::ckSensorCofre));
        QVERIFY(!f.enabled(Key::ckSensorCofre));
    }

    void enablingRules_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("followers");
        QTest::addColumn<bool>("inverse");

        QTest::newRow("keyboard") << "ckTeclado" << QStringList { "cbTeclado" } << false;
        QTest::newRow("proximity 1") << "ckProx" << QStringList { "cbProx" } << false;
        QTest::newRow("biometric 1") << "ckBio" << QStringList { "cbBio", "lbIdentifica", "cbIdentifica" } << false;
        QTest::newRow("biometric 2") << "ckBio2ZPT2" << QStringList { "cbBio2ZPT2", "lbIdentifica", "cbIdentifica" } << false;
        QTest::newRow("arm release") << "ckLiberaGiro" << QStringList { "rbAntiH", "rbHorario", "rbAmbos" } << false;
        QTest::newRow("counter") << "ckContador" << QStringList { "rbContAntiH", "rbContH", "rbContAmbos" } << false;
        // The one inverse row: the two message lines can be edited only while the box is off.
        QTest::newRow("standard message") << "ckMsgPadrao" << QStringList { "edLinha1", "edLinha2" } << true;
    }

    void enablingRules()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, followers);
        QFETCH(bool, inverse);
        Fixture f;
        f.chooseModel(2);
        // Starting from false makes the next call a real change from off to on, whatever value the
        // catalog gives the box.
        f.settings.setFlag(keyNamed(box), false);
        f.settings.setFlag(keyNamed(box), true);
        // With inverse false the followers must be enabled while the box is on; with inverse true
        // they must be disabled. The second loop checks the opposite after the box is switched
        // off.
        for (const QString &name : followers)
            QVERIFY2(f.settings.isEnabled(keyNamed(name)) != inverse, qPrintable(name));
        f.settings.setFlag(keyNamed(box), false);
        for (const QString &name : followers)
            QVERIFY2(f.settings.isEnabled(keyNamed(name)) == inverse, qPrintable(name));
    }

    // With both readers on, switching off the first must leave the list enabled because the second
    // still needs it. Only when both are off is it disabled.
    void identificationFollowsEitherReader()
    {
        Fixture f;
        f.check(Key::ckBio);
        f.check(Key::ckBio2ZPT2);
        f.check(Key::ckBio, false);
        QVERIFY(f.enabled(Key::cbIdentifica));
        f.check(Key::ckBio2ZPT2, false);
        QVERIFY(!f.enabled(Key::cbIdentifica));
    }

    void startupReaderInterlocks()
    {
        Fixture f;
        // Values as a settings file may leave them, without their rules having run.
        f.settings.setFlag(Key::ckTeclado, false, Settings::Reactions::Skip);
        f.settings.setFlag(Key::ckProx2, true, Settings::Reactions::Skip);
        f.settings.setFlag(Key::ckBio, false, Settings::Reactions::Skip);
        f.settings.setFlag(Key::ckBio2ZPT2, true, Settings::Reactions::Skip);
        // Brings the enabled states in line with flags that were stored silently. ckProx2 is on,
        // so its list and ckTotem must come out enabled; the keyboard is off, so its list must
        // not.
        f.rules.applyReaderInterlocks();
        QVERIFY(!f.enabled(Key::cbTeclado));
        QVERIFY(f.enabled(Key::cbProx2));
        QVERIFY(f.enabled(Key::ckTotem));
        QVERIFY(f.enabled(Key::cbBio2ZPT2));
        // At start the identification list follows reader 1 only.
        QVERIFY(!f.enabled(Key::cbIdentifica));
        QVERIFY(!f.enabled(Key::lbIdentifica));
    }

    void satPageHiddenForEveryModel()
    {
        Fixture f;
        // The page is visible before modelChanged has run, which shows that the hiding in the
        // loop, starting with -1, comes from the model rules.
        QVERIFY(f.settings.isVisible(Key::tsSAT));
        for (int model = -1; model <= 5; ++model) {
            f.chooseModel(model);
            QVERIFY(!f.settings.isVisible(Key::tsSAT));
        }
    }
};

// A core application is enough because the rules work on Settings without widgets. The moc include
// has to follow, since the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModelRules)
#include "tst_modelrules.moc"
