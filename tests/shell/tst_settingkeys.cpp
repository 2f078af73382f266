// The keys of the settings table and the catalogue built from it: names, look-up by name,
// what each key declares, and the Config.ini orders.
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QSet>
#include <QtTest>

// Covers the settings table by itself, without files: the key table, the catalogue's declarations
// and the change signal.
class TestSettingKeys : public QObject {
    Q_OBJECT

private:
    // Filled once in initTestCase and then just read; tests that need an empty or a changing table
    // build a Settings of their own.
    Settings m_settings;

private slots:
    // Qt Test runs this slot once before the tests, so they all find the catalogue declared.
    void initTestCase() { SettingsCatalog::declareAll(m_settings); }

    void everyKeyHasItsOwnPlaceAndName()
    {
        // Compared first because the loop below indexes kAll up to kCount, and a shorter array
        // would be read past its end.
        QCOMPARE(int(std::size(Key::kAll)), SettingKey::kCount);
        QSet<QString> names;
        for (int at = 0; at < SettingKey::kCount; ++at) {
            const SettingKey key = Key::kAll[at];
            // A key's place in kAll must be its index(), so the indexes run from 0 to kCount - 1
            // with no gap or repeat.
            QCOMPARE(key.index(), at);
            QVERIFY2(!key.name().isEmpty(), qPrintable(QString::number(at)));
            QCOMPARE(key.name(), key.nameView().toString());
            names.insert(key.name());
        }
        // The set drops duplicates, so two keys sharing a name would leave it smaller than kCount.
        QCOMPARE(names.size(), SettingKey::kCount);
    }

    void everyNameFindsItsKey()
    {
        // Goes from key to name and back. The optional is checked before it is dereferenced, and
        // the name is printed on failure.
        for (const SettingKey key : Key::kAll) {
            const std::optional<SettingKey> found = SettingKey::named(key.name());
            QVERIFY2(found, qPrintable(key.name()));
            QVERIFY2(*found == key, qPrintable(key.name()));
        }
    }

    void lookUpByNameIsExact_data()
    {
        // Each row comes close to a real key but differs in case, length or kind, so a look-up
        // that trims, folds case or matches prefixes would fail.
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("other case") << QStringLiteral("ckteclado");
        QTest::newRow("trailing blank") << QStringLiteral("ckTeclado ");
        // "ckHabTer" is the common stem of ckHabTer1 and ckHabTer2 and is no key by itself.
        QTest::newRow("prefix of a name") << QStringLiteral("ckHabTer");
        QTest::newRow("not a setting") << QStringLiteral("btAtualizar");
    }

    void lookUpByNameIsExact()
    {
        QFETCH(QString, name);
        QVERIFY(!SettingKey::named(name));
    }

    // The names the system's files and windows use, from keys written in code.
    void keysCarryTheSystemsNames()
    {
        QCOMPARE(Key::ckTeclado.name(), QStringLiteral("ckTeclado"));
        QCOMPARE(Key::EdDigitos.name(), QStringLiteral("EdDigitos"));
        QCOMPARE(Key::cbTipoTeminal.name(), QStringLiteral("cbTipoTeminal"));
        QCOMPARE(Key::JanelaTerminais.name(), QStringLiteral("JanelaTerminais"));
        QCOMPARE(Key::ckHabTer(1).name(), QStringLiteral("ckHabTer1"));
        QCOMPARE(Key::ckHabTer(2).name(), QStringLiteral("ckHabTer2"));
        // These names are irregular: number 1 has no digit and number 2 ends in 2, unlike
        // ckHabTer, which numbers both.
        QCOMPARE(Key::edEquipamentoOf(1).name(), QStringLiteral("edEquipamento"));
        QCOMPARE(Key::edEquipamentoOf(2).name(), QStringLiteral("edEquipamento2"));
    }

    void catalogueDeclaresEveryKey()
    {
        for (const SettingKey key : Key::kAll)
            QVERIFY2(m_settings.contains(key), qPrintable(key.name()));
        // A Settings that was not passed to declareAll knows no key, so the loop above passes
        // because of the catalogue and not because contains() accepts anything.
        Settings empty;
        QVERIFY(!empty.contains(Key::ckTeclado));
    }

    // What the table says of a key is what the catalogue declares for that key.
    void declarationsLandOnTheirKeys_data()
    {
        QTest::addColumn<QString>("name");
        // The kind travels as an int; the test casts spec.kind the same way before comparing.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QVariant>("initial");
        QTest::addColumn<QString>("caption");

        QTest::newRow("first stored") << "edLinha1" << int(SettingKind::Text) << true
                                      << QVariant(QStringLiteral("LINHA 1")) << QString();
        QTest::newRow("model list") << "cbTipoTeminal" << int(SettingKind::Index) << true
                                    << QVariant(-1) << QStringLiteral("Tipo de Terminal");
        QTest::newRow("integer") << "edRevGrau" << int(SettingKind::Integer) << true << QVariant(0)
                                 << QString();
        QTest::newRow("last stored") << "ckConsSinaleiroZPT2" << int(SettingKind::Flag) << true
                                     << QVariant(false) << QStringLiteral("Consulta Sinaleiros");
        QTest::newRow("transient") << "ckHabTer1" << int(SettingKind::Flag) << false
                                   << QVariant(true) << QStringLiteral("Habilitar Terminal 1");
        QTest::newRow("window place") << "JanelaTerminais" << int(SettingKind::Text) << false
                                      << QVariant(QString()) << QString();
        // An element has a caption but no value: its initial is an invalid QVariant, and it is not
        // stored.
        QTest::newRow("element") << "gbRotate" << int(SettingKind::Element) << false << QVariant()
                                 << QStringLiteral("Rotacionamento de Digital");
    }

    void declarationsLandOnTheirKeys()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(bool, stored);
        QFETCH(QVariant, initial);
        QFETCH(QString, caption);
        const std::optional<SettingKey> key = SettingKey::named(name);
        // A row with a misspelt name stops here, before the empty optional is used.
        QVERIFY(key);
        const SettingSpec &spec = m_settings.spec(*key);
        QCOMPARE(int(spec.kind), kind);
        QCOMPARE(spec.stored, stored);
        QCOMPARE(spec.initial, initial);
        QCOMPARE(spec.caption, caption);
    }

    // Config.ini holds exactly the stored settings, each once, in either order.
    void configOrdersListTheStoredSettings()
    {
        // Indexes stand for the keys, because they are unique and can be hashed as plain ints.
        QSet<int> stored;
        for (const SettingKey key : Key::kAll) {
            if (m_settings.spec(key).stored)
                stored.insert(key.index());
        }
        for (const QList<SettingKey> *order :
            { &SettingsCatalog::configReadOrder(), &SettingsCatalog::configNewFileOrder() }) {
            QSet<int> listed;
            for (const SettingKey key : *order) {
                QVERIFY2(m_settings.spec(key).kind != SettingKind::Element, qPrintable(key.name()));
                // Checked before inserting, since the set would swallow a key listed twice.
                QVERIFY2(!listed.contains(key.index()), qPrintable(key.name()));
                listed.insert(key.index());
            }
            // Equal sets mean that no stored setting is missing from the order and no unstored one
            // is in it.
            QCOMPARE(listed, stored);
        }
    }

    void changesAreSignalledWithTheirKey()
    {
        // A separate object, connected after declareAll, so that the list holds just the changes
        // made below.
        Settings settings;
        SettingsCatalog::declareAll(settings);
        QList<int> changed;
        connect(&settings, &Settings::valueChanged, this,
            [&changed](SettingKey key) { changed.append(key.index()); });
        settings.setFlag(Key::rbHorario, false);
        settings.setFlag(Key::rbAmbos, true);
        // Exactly one signal per call, in the order of the calls; the other radio buttons of the
        // group add none.
        QCOMPARE(changed, QList<int>({ Key::rbHorario.index(), Key::rbAmbos.index() }));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettingKeys)
#include "tst_settingkeys.moc"
