// Config.ini: key order, kinds and defaults, radio groups, serial sections, and the
// interlocks running while the file is read.
#include "IniFile.h"
#include "SettingNamed.h"
#include "config/ModelRules.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"
#include "settings/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The keys in the order a new file receives them.
const QStringList kNewFileOrder { "edLinha1", "edLinha2", "edArquivo", "edLocalBackup",
    "edSenha", "EdDigitos", "cbPadrao", "cbSentidoEntrada", "cbTipoFecha", "ckTeclado",
    "ckBarras", "ckProx", "ckBio", "ckSencPrinc", "ckSencSec", "ckCofreColetor", "cbTeclado",
    "cbBarras", "cbProx", "cbBio", "edIP", "edTempoGiro", "edTempoRele", "edtTempoFecha",
    "cbTipoTeminal", "cbMemCheia", "edTempoAcesso", "cbIdentifica", "edMsg1", "edMsg2",
    "edMsgTempo", "edTimeOut", "ckCofreBurro", "cbInterface", "rbAntiH", "rbHorario", "rbAmbos",
    "ckLiberaGiro", "ckSensorCofre", "ckProx2", "cbProx2", "rbContAntiH", "rbContH",
    "rbContAmbos", "ckContador", "ckTotem", "ckBarras2", "cbBarras2", "cbRevTipo", "edRevGrau",
    "edTempoRevista", "ckBio2ZPT2", "cbBio2ZPT2", "cbPictoEsqZPT2", "cbPictoDirZPT2",
    "cbOpZPT2", "ckConsListaZPT2", "ckConsHorarioZPT2", "ckConsSinaleiroZPT2" };

// Turns keys into names, so that a failed comparison of two orders prints something readable.
QStringList names(const QList<SettingKey> &keys)
{
    QStringList names;
    for (const SettingKey key : keys)
        names.append(key.name());
    return names;
}

// Reads the raw lines instead of using IniFile, so the order and spelling are those on disk. Keys
// outside [CONFIGS] are left out, and a file that cannot be opened gives an empty list.
QStringList keysOnDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList keys;
    bool inConfigs = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Trimming also removes the carriage return that splitting at the line feed leaves behind.
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            // Each header decides anew: [CONFIGS] turns collecting on and the next section, such
            // as a serial port's, turns it off.
            inConfigs = trimmed == "[CONFIGS]";
            continue;
        }
        if (inConfigs && trimmed.contains('='))
            keys.append(QString::fromLatin1(trimmed.left(trimmed.indexOf('='))));
    }
    return keys;
}

// Gives each test its own declared settings with the model rules attached, so nothing set in one
// test reaches another.
struct Fixture {
    Settings settings;
    // The comma expression declares the catalogue first and then yields settings as the
    // constructor's argument, so the rules start on a filled table. The members must stay in this
    // order: they are initialised as declared, and settings has to exist before declareAll uses
    // it.
    ModelRules rules { (SettingsCatalog::declareAll(settings), settings) };
};

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run and is removed with the test object. Config.ini in it is
    // overwritten by each writeConfig call, while the other tests use file names of their own.
    QTemporaryDir m_dir;

    QString writeConfig(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("Config.ini"));
        QFile file(path);
        // Without its input no test here means anything, so the run is aborted instead of failing
        // one check.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the fixture");
        file.write(content);
        // The file object is destroyed on return, which flushes and closes the file before the
        // caller reads it.
        return path;
    }

private slots:
    void newFileHoldsAllKeysInNewFileOrder()
    {
        Fixture f;
        const QString path = m_dir.filePath(QStringLiteral("new.ini"));
        // The file does not exist yet, so the writer has no earlier key order to keep and uses its
        // own.
        QVERIFY(SettingsFile::write(path, f.settings));
        QCOMPARE(keysOnDisk(path), kNewFileOrder);
        // Both the file and the catalogue are held against the list written out above; comparing
        // them just with each other would miss a change made in both.
        QCOMPARE(names(SettingsCatalog::configNewFileOrder()), kNewFileOrder);

        IniFile ini;
        QVERIFY(ini.load(path));
        // These are the declared initial values as text: an index of -1 stays "-1", a set flag is
        // "1", and "05" keeps its leading zero because that setting is text.
        QCOMPARE(ini.readString(u"CONFIGS", u"cbTipoTeminal", {}), QStringLiteral("-1"));
        QCOMPARE(ini.readString(u"CONFIGS", u"edTimeOut", {}), QStringLiteral("3"));
        QCOMPARE(ini.readString(u"CONFIGS", u"edTempoRevista", {}), QStringLiteral("05"));
        QCOMPARE(ini.readString(u"CONFIGS", u"rbHorario", {}), QStringLiteral("1"));
        QCOMPARE(ini.readString(u"ComPort1", u"Port", {}), QStringLiteral("COM1"));
        QCOMPARE(ini.readString(u"ComPort2", u"BaudRate", {}), QStringLiteral("115200"));
        // A port at its initial settings writes no CustomBaudRate; serialSections shows the key
        // written for a port set to Custom.
        QVERIFY(!ini.hasKey(u"ComPort1", u"CustomBaudRate"));
    }

    void existingFileKeepsItsOrderAndOtherSections()
    {
        // Reversing the list gives an order the writer would not produce by itself, so a match
        // below proves that it followed the file.
        QStringList reversed = kNewFileOrder;
        std::reverse(reversed.begin(), reversed.end());
        QByteArray content = "[Outra]\r\nChave=valor\r\n[CONFIGS]\r\n";
        for (const QString &key : reversed)
            content += key.toLatin1() + "=0\r\n";
        const QString path = writeConfig(content);
        Fixture f;
        // The settings were not read from this file first; the writer has to find the old order
        // and the foreign section in the file itself.
        QVERIFY(SettingsFile::write(path, f.settings));
        QCOMPARE(keysOnDisk(path), reversed);
        IniFile ini;
        QVERIFY(ini.load(path));
        QCOMPARE(ini.readString(u"Outra", u"Chave", {}), QStringLiteral("valor"));
    }

    // A key missing from the file does not simply keep its declared value. edTimeOut is "3" in a
    // new file but "2" here, edTempoRevista "05" becomes "5", cbTipoTeminal goes from -1 to 0, and
    // the choice moves from rbHorario to rbAmbos.
    void emptyConfigsSectionGivesMissingValues()
    {
        const QString path = writeConfig("[CONFIGS]\r\n");
        Fixture f;
        SettingsFile::read(path, f.settings);
        Settings &s = f.settings;
        QCOMPARE(s.index(Key::cbTipoTeminal), 0);
        QCOMPARE(s.chosenEntry(Key::cbMemCheia), QStringLiteral("Travado"));
        QVERIFY(s.flag(Key::rbAmbos) && !s.flag(Key::rbAntiH) && !s.flag(Key::rbHorario));
        QVERIFY(s.flag(Key::rbContAmbos) && !s.flag(Key::rbContAntiH) && !s.flag(Key::rbContH));
        QCOMPARE(s.text(Key::edLinha1), QStringLiteral("LINHA1"));
        QCOMPARE(s.text(Key::edMsg1), QStringLiteral("LINHA 1"));
        QCOMPARE(s.text(Key::edTimeOut), QStringLiteral("2"));
        QCOMPARE(s.text(Key::edTempoRevista), QStringLiteral("5"));

        // What the window's first showing does next.
        f.rules.modelChanged();
        // The reading and the model change together decide these flags: four are still set, and
        // the three after them were cleared by an interlock on the way.
        QVERIFY(s.flag(Key::ckTeclado));
        QVERIFY(s.flag(Key::ckBio));
        QVERIFY(s.flag(Key::ckBio2ZPT2));
        QVERIFY(s.flag(Key::ckProx2));
        QVERIFY(!s.flag(Key::ckProx)); // cleared when bar code 2 was read
        QVERIFY(!s.flag(Key::ckBarras)); // cleared when proximity 2 was read
        QVERIFY(!s.flag(Key::ckBarras2)); // cleared by the model change
    }

    // Each row puts one raw value under one key. The type of the expected value matters too,
    // because valueKinds picks the getter by it.
    void valueKinds_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("index decimal") << "cbPadrao" << QByteArray("1") << QVariant(1);
        // An index may be written in hexadecimal with either case of the x; the Integer kind
        // refuses that form, as the edRevGrau row with 0x10 shows.
        QTest::newRow("index hex") << "cbTipoTeminal" << QByteArray("0x3") << QVariant(3);
        QTest::newRow("index upper hex") << "cbTipoTeminal" << QByteArray("0X5") << QVariant(5);
        QTest::newRow("index none") << "cbTipoTeminal" << QByteArray("-1") << QVariant(-1);
        // Text that is no number and a number past the list both give the key's own fallback, 1
        // for cbMemCheia, while cbOpZPT2 falls back to 0.
        QTest::newRow("index not a number") << "cbMemCheia" << QByteArray("abc") << QVariant(1);
        QTest::newRow("index past its list") << "cbMemCheia" << QByteArray("7") << QVariant(1);
        // -1 is accepted as no entry chosen, so -2 is the first value below the allowed range.
        QTest::newRow("index below none") << "cbOpZPT2" << QByteArray("-2") << QVariant(0);
        QTest::newRow("flag any non-zero") << "ckContador" << QByteArray("5") << QVariant(true);
        QTest::newRow("flag zero") << "ckTeclado" << QByteArray("0") << QVariant(false);
        // For ckTeclado, text that is no number counts as set; just below, an empty value leaves
        // ckCofreBurro not set.
        QTest::newRow("flag not a number") << "ckTeclado" << QByteArray("yes") << QVariant(true);
        QTest::newRow("flag empty") << "ckCofreBurro" << QByteArray("") << QVariant(false);
        QTest::newRow("integer") << "edRevGrau" << QByteArray("42") << QVariant(42);
        QTest::newRow("integer hex is not decimal") << "edRevGrau" << QByteArray("0x10") << QVariant(0);
        QTest::newRow("integer not a number") << "edRevGrau" << QByteArray("1.5") << QVariant(0);
        QTest::newRow("integer at the top of its range") << "edRevGrau" << QByteArray("99") << QVariant(99);
        // A number outside the range in the file becomes 0 and not the nearest limit: 500 reads as
        // 0 here, whereas setValue(500) in limitsHoldForEverySource ends at 99.
        QTest::newRow("integer above its range") << "edRevGrau" << QByteArray("500") << QVariant(0);
        QTest::newRow("integer below its range") << "edRevGrau" << QByteArray("-1") << QVariant(0);
        QTest::newRow("text raw") << "edMsg1" << QByteArray("BEM VINDO")
                                  << QVariant(QStringLiteral("BEM VINDO"));
        QTest::newRow("text empty stays empty")
            << "edLinha1" << QByteArray("") << QVariant(QString());
        // The escapes spell the Windows-1252 bytes for ç, ã and €, so the input does not depend on
        // the encoding of this source.
        QTest::newRow("text Windows-1252")
            << "edMsg2" << QByteArray("Aten\xe7\xe3o \x80") << QVariant(QStringLiteral("Atenção €"));
        QTest::newRow("text cut to its width")
            << "edSenha" << QByteArray("12345678") << QVariant(QStringLiteral("123456"));
        // The times are texts cut to their first two characters, not numbers held to a limit:
        // 123456 gives 12, not 99.
        QTest::newRow("release time cut to two digits")
            << "edTempoGiro" << QByteArray("99999999999") << QVariant(QStringLiteral("99"));
        QTest::newRow("relay time cut to two digits")
            << "edTempoRele" << QByteArray("123456") << QVariant(QStringLiteral("12"));
        QTest::newRow("offline turn time cut to two digits")
            << "edTempoAcesso" << QByteArray("100") << QVariant(QStringLiteral("10"));
        QTest::newRow("software wait cut to two digits")
            << "edTimeOut" << QByteArray("123") << QVariant(QStringLiteral("12"));
        QTest::newRow("display line without separators")
            << "edMsg1" << QByteArray("BEM;VINDO;") << QVariant(QStringLiteral("BEMVINDO"));
        QTest::newRow("display line without carriage returns")
            << "edMsg2" << QByteArray("A\rB\rC") << QVariant(QStringLiteral("ABC"));
        QTest::newRow("message line without separators")
            << "edLinha2" << QByteArray(";LINHA;2") << QVariant(QStringLiteral("LINHA2"));
        // The order of the two steps shows here. Removing the separator first gives 1234567 and
        // then 123456; cutting first would leave "12;345" and end as 12345.
        QTest::newRow("password without separators, then cut")
            << "edSenha" << QByteArray("12;34567") << QVariant(QStringLiteral("123456"));
        // The semicolon is removed from display lines and the password, but in a path it may be
        // part of a file name.
        QTest::newRow("a path keeps its separators")
            << "edArquivo" << QByteArray("/tmp/a;b.hex") << QVariant(QStringLiteral("/tmp/a;b.hex"));
    }

    void valueKinds()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, raw);
        QFETCH(QVariant, expected);
        const QString path = writeConfig("[CONFIGS]\r\n" + key.toLatin1() + "=" + raw + "\r\n");
        Fixture f;
        SettingsFile::read(path, f.settings);
        // Indexes and integers share the last branch, so integer() must also answer for keys such
        // as cbPadrao.
        if (expected.typeId() == QMetaType::QString)
            QCOMPARE(f.settings.text(keyNamed(key)), expected.toString());
        else if (expected.typeId() == QMetaType::Bool)
            QCOMPARE(f.settings.flag(keyNamed(key)), expected.toBool());
        else
            QCOMPARE(f.settings.integer(keyNamed(key)), expected.toInt());
    }

    void limitsHoldForEverySource_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("set");
        QTest::addColumn<QVariant>("expected");
        // A line feed inside a value can come just from setValue, since in the file it would end
        // the line; it is removed like the carriage return and the semicolon.
        QTest::newRow("display line") << "edMsg1" << QVariant(QStringLiteral("A;B\r\nC"))
                                      << QVariant(QStringLiteral("ABC"));
        QTest::newRow("minute message line") << "edLinha1" << QVariant(QStringLiteral("\r;"))
                                             << QVariant(QString());
        QTest::newRow("release time") << "edTempoGiro" << QVariant(QStringLiteral("99999999999"))
                                      << QVariant(QStringLiteral("99"));
        // Set from code, a number is brought to the nearest end of its range: 500 gives 99 and -5
        // gives 0.
        QTest::newRow("search degree above") << "edRevGrau" << QVariant(500) << QVariant(99);
        QTest::newRow("search degree below") << "edRevGrau" << QVariant(-5) << QVariant(0);
    }

    // A parameter reply or a rule sets values the same way the file does.
    void limitsHoldForEverySource()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, set);
        QFETCH(QVariant, expected);
        Fixture f;
        f.settings.setValue(keyNamed(key), set);
        QCOMPARE(f.settings.value(keyNamed(key)), expected);
    }

    void radioGroups_data()
    {
        QTest::addColumn<QByteArray>("stored"); // rbAntiH, rbHorario, rbAmbos
        QTest::addColumn<QString>("chosen");

        QTest::newRow("one set") << QByteArray("010") << "rbHorario";
        // The buttons are read one after the other and each set one takes the choice over, so with
        // "110" rbHorario replaces rbAntiH.
        QTest::newRow("last set wins") << QByteArray("110") << "rbHorario";
        QTest::newRow("first and last") << QByteArray("101") << "rbAmbos";
        QTest::newRow("all set") << QByteArray("111") << "rbAmbos";
        // An empty name equals none of the keys, so all three flags must be false. Explicit zeros
        // thus differ from missing keys, which make rbAmbos the choice.
        QTest::newRow("none set leaves no choice") << QByteArray("000") << "";
    }

    void radioGroups()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, chosen);
        QByteArray content = "[CONFIGS]\r\n";
        const char *keys[] = { "rbAntiH", "rbHorario", "rbAmbos" };
        for (int i = 0; i < 3; ++i)
            content += QByteArray(keys[i]) + "=" + stored.at(i) + "\r\n";
        const QString path = writeConfig(content);
        Fixture f;
        SettingsFile::read(path, f.settings);
        // Checks all three buttons, so a second one left set fails as surely as a wrong choice.
        for (const char *key : keys)
            QCOMPARE(f.settings.flag(keyNamed(QString::fromLatin1(key))), chosen == QLatin1String(key));
    }

    void interlocksRunWhileReading_data()
    {
        QTest::addColumn<int>("model");
        // True where proximity 2 must switch off ckBarras and ckCofreBurro for that model.
        QTest::addColumn<bool>("exclusive");

        QTest::newRow("Catraca ZPT") << 0 << true;
        QTest::newRow("Terminal ZPT") << 1 << true;
        // The second-generation turnstile has all these options at once.
        QTest::newRow("Catraca ZPT II") << 2 << false;
    }

    void interlocksRunWhileReading()
    {
        QFETCH(int, model);
        QFETCH(bool, exclusive);
        // Read in the catalogue's order: ckBarras, cbTipoTeminal, ckCofreBurro, ckProx2.
        const QString path = writeConfig("[CONFIGS]\r\nckProx2=1\r\nckCofreBurro=1\r\ncbTipoTeminal="
            + QByteArray::number(model) + "\r\nckBarras=1\r\n");
        Fixture f;
        // The file lists the four keys the other way round. Were they read in file order, ckProx2
        // would come before the model and ckBarras last.
        SettingsFile::read(path, f.settings);
        // Proximity 2 comes last and clears bar code 1 and "Cofre Burro", but only once the
        // model read before it allows.
        QVERIFY(f.settings.flag(Key::ckProx2));
        // With models 0 and 1 both flags end cleared although the file sets them; with model 2 all
        // three options stay.
        QCOMPARE(f.settings.flag(Key::ckBarras), !exclusive);
        QCOMPARE(f.settings.flag(Key::ckCofreBurro), !exclusive);
    }

    // The first port is given most of its keys and the second just its rate, so the same read
    // shows values taken, refused and missing.
    void serialSections()
    {
        const QString path = writeConfig("[CONFIGS]\r\n[ComPort1]\r\nPort=/dev/ttyUSB0\r\n"
                                         "BaudRate=Custom\r\nCustomBaudRate=19200\r\n"
                                         "Parity=Even\r\nFlowControl=Bogus\r\n"
                                         "[ComPort2]\r\nBaudRate=9600\r\n");
        Fixture f;
        SettingsFile::read(path, f.settings);
        const SerialSettings &one = f.settings.serialPort(1);
        QCOMPARE(one.port, QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(one.baudRate, QStringLiteral("Custom"));
        QCOMPARE(one.customBaudRate, 19200);
        QCOMPARE(one.parity, QStringLiteral("Even"));
        QCOMPARE(one.flowControl, QStringLiteral("None")); // unknown value keeps the current one
        const SerialSettings &two = f.settings.serialPort(2);
        QCOMPARE(two.port, QStringLiteral("COM2")); // missing key keeps the current one
        QCOMPARE(two.baudRate, QStringLiteral("9600"));

        // Written to a new file, so the keys follow the writer's order and not that of the file
        // just read.
        const QString out = m_dir.filePath(QStringLiteral("serial-out.ini"));
        QVERIFY(SettingsFile::write(out, f.settings));
        IniFile ini;
        QVERIFY(ini.load(out));
        QCOMPARE(ini.readInteger(u"ComPort1", u"CustomBaudRate", 0), 19200);
        // 9600 is named directly in BaudRate, so the second port has no custom rate to write.
        QVERIFY(!ini.hasKey(u"ComPort2", u"CustomBaudRate"));
        QCOMPARE(ini.keys(u"ComPort1"),
            QStringList({ "Port", "BaudRate", "CustomBaudRate", "StopBits", "DataBits", "Parity",
                "FlowControl" }));
    }

    void roundTripKeepsEveryValue()
    {
        Fixture f;
        Settings &s = f.settings;
        // Each kind gets a value that a fresh Settings would not have, and the text mixes an
        // accent, a euro sign and a percent sign to test the encoding.
        s.setIndex(Key::cbTipoTeminal, 3);
        s.setText(Key::edMsg1, QStringLiteral("Olá € 100%"));
        s.setText(Key::edIP, QStringLiteral("192.168.0.10"));
        s.setInteger(Key::edRevGrau, 55);
        s.setFlag(Key::ckContador, true);
        s.setFlag(Key::rbContH, true);
        const QString path = m_dir.filePath(QStringLiteral("roundtrip.ini"));
        QVERIFY(SettingsFile::write(path, s));

        // The second fixture starts from the declared values, so a changed value can reach it just
        // through the file.
        Fixture g;
        SettingsFile::read(path, g.settings);
        // Walks the stored settings alone; the others are not in the file and have nothing to come
        // back from.
        for (const SettingKey key : SettingsCatalog::configReadOrder())
            QCOMPARE(g.settings.value(key), s.value(key));
    }

    void unwritableFileReportsError()
    {
        const QString path = m_dir.filePath(QStringLiteral("folder.ini"));
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        Fixture f;
        QString error;
        // The target cannot be opened as a file, so write() must return false and fill the
        // optional message.
        QVERIFY(!SettingsFile::write(path, f.settings, &error));
        QVERIFY(!error.isEmpty());
    }
};

// Settings and files need no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
