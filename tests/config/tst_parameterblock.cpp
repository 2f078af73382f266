// The parameter block: the packet of "Enviar Parametros" from the configuration page, the
// packets it refuses to send, and the terminal's reply read back into the same settings with
// the model interlocks running as it is applied. End to end: the console sends to a terminal
// on loopback TCP and reads its reply.
#include "Clock.h"
#include "Packets.h"
#include "ParameterMemory.h"
#include "RawTerminal.h"
#include "ScriptedOperator.h"
#include "SerialLinkFixture.h"
#include "SettingNamed.h"
#include "SimulatedTerminal.h"
#include "config/ModelRules.h"
#include "config/ParameterBlock.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"
#include "shell/Console.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper limit for the waits on real sockets. The waiting macros return as soon as their condition
// holds, so a larger value costs time only when a test fails.
constexpr int kWaitMs = 5000;
const QDateTime kFriday = SerialLinkFixture::kFriday;

// The terminal's answer to "Receber Parametros" for the worked example below, read by
// position: the fields of the packet, then the "Biometria no Terminal" flag.
const QString kExampleReply
    = QStringLiteral("1;I;0;I;0;I;0;I;D;1;10;123456;0;10;0;0;0;E;10;0;0;0;03;0;0;I;0;0;0;I;00;0;05;0;");

// "name=value" in order, each applied as the operator would set it: flags "1" or "0", list
// positions and integers as numbers, text as it stands.
void applyEdits(Settings &settings, const QStringList &edits)
{
    // Order counts, because flags are set with their interlocks running: on model 0 "ckProx2=1"
    // after "ckBarras=1" leaves bar code 1 off.
    for (const QString &edit : edits) {
        // Splits at the first "=". Nothing after it gives an empty text, which rows such as
        // "edSenha=" use to blank a field.
        const qsizetype at = edit.indexOf(u'=');
        const SettingKey key = keyNamed(edit.left(at));
        const QString value = edit.mid(at + 1);
        // The kind declared in the catalog picks the setter, so a row can write every setting in
        // the same form. "cbTeclado=-1" becomes index -1, meaning no entry chosen.
        switch (settings.spec(key).kind) {
        case SettingKind::Flag:
            settings.setFlag(key, value == u"1");
            break;
        case SettingKind::Index:
            settings.setIndex(key, value.toInt());
            break;
        case SettingKind::Integer:
            settings.setInteger(key, value.toInt());
            break;
        default:
            settings.setText(key, value);
            break;
        }
    }
}

// The base class is constructed before its derived members, so the settings, link and other parts
// that block takes are already there.
struct Fixture : SerialLinkFixture {
    ParameterBlock block { settings, link, rules, op, log, clock };

    void apply(const QStringList &edits) { applyEdits(settings, edits); }

    // The value of a setting written as apply() reads it.
    QString valueText(const QString &text) const
    {
        const SettingKey key = keyNamed(text);
        // Uses the same four cases as applyEdits, which lets "ckBarras=0" serve both as an edit
        // before a reply and as an expected value after it.
        switch (settings.spec(key).kind) {
        case SettingKind::Flag:
            return settings.flag(key) ? QStringLiteral("1") : QStringLiteral("0");
        case SettingKind::Index:
            return QString::number(settings.index(key));
        case SettingKind::Integer:
            return QString::number(settings.integer(key));
        default:
            return settings.text(key);
        }
    }

    // The page as the worked example describes it: keyboard on, every other option off,
    // every list on its first entry.
    void exampleInputs(int model)
    {
        // The model goes first because modelChanged resets mode lists and clears the bar-code
        // boxes; done later, it would undo some of the inputs below.
        chooseModel(model);
        // Every input of the packet is set outright except the direction buttons, so the expected
        // texts don't rest on catalog defaults. The buttons don't matter while ckLiberaGiro and
        // ckContador are off, as both then send 0.
        apply({ "ckTeclado=1", "ckBarras=0", "ckProx=0", "ckBio=0", "ckProx2=0", "ckBarras2=0",
            "ckBio2ZPT2=0", "cbTeclado=0", "cbBarras=0", "cbProx=0", "cbBio=0", "cbProx2=0",
            "cbBarras2=0", "cbBio2ZPT2=0", "cbSentidoEntrada=0", "cbPadrao=0", "EdDigitos=10",
            "edSenha=123456", "cbEstado=0", "edTempoAcesso=10", "cbMemCheia=0", "ckSencPrinc=0",
            "ckSencSec=0", "cbTipoFecha=0", "edtTempoFecha=10", "ckCofreColetor=0",
            "cbIdentifica=0", "ckCofreBurro=0", "edTimeOut=3", "ckLiberaGiro=0",
            "ckSensorCofre=0", "ckContador=0", "edRevGrau=0", "cbRevTipo=0",
            "edTempoRevista=05", "cbOpZPT2=0", "cbPictoDirZPT2=0", "cbPictoEsqZPT2=0",
            "ckConsListaZPT2=0", "ckConsHorarioZPT2=0", "ckConsSinaleiroZPT2=0" });
    }
};

// The worked example with the fields numbered from 1 replaced.
QString exampleWith(const QString &code, const QMap<int, QString> &changed,
    const QStringList &tail = {})
{
    // These are the thirty fields that commands 07 and 47 have in common. What follows them
    // depends on the command and comes in through tail.
    QStringList fields = QStringLiteral("1;I;0;I;0;I;0;I;D;1;10;123456;0;10;0;0;0;E;10;0;0;0;03;0;"
                                        "0;I;0;0;0;I")
                             .split(u';');
    // The tail is added before the replacements, so a key above 30 can reach into it.
    fields += tail;
    // Keys count from 1 as in the packet, the list from 0: { 12, ... } replaces fields[11], the
    // password.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        fields[it.key() - 1] = it.value();
    // Adds the terminal prefix, the command, and the ";" and carriage return that end a packet.
    // With code "07", no changes and kSearchTail the result is the text of the first row in
    // packets_data.
    return QStringLiteral("01;") + code + u';' + fields.join(u';') + QStringLiteral(";\r");
}

// Fields 31 to 33 of command 07: edRevGrau, cbRevTipo and edTempoRevista, the numbers padded to
// two digits.
const QStringList kSearchTail { "00", "0", "05" };
// Fields 31 to 40 of command 47: ckBio2ZPT2, its mode letter, cbOpZPT2, two reserved fields, the
// right and left pictograms, then the list, schedule and signal flags.
const QStringList kSecondGenerationTail { "0", "I", "0", "0", "0", "0", "0", "0", "0", "0" };

QString replaceAt(QString text, int position, const QString &with)
{
    // Positions count characters from 1, and as many characters are overwritten as are put in, so
    // later positions don't move. Position 24 with six characters covers 24 to 29, the password in
    // kExampleReply.
    return text.replace(position - 1, with.size(), with);
}

// A console as the program runs it, listening on a free loopback port for terminals.
struct ListeningConsole {
    // Members are destroyed in reverse order, so the console goes before the directory, operator
    // and clock it was given.
    QTemporaryDir dir;
    ScriptedOperator op;
    FixedClock clock { kFriday };
    Console console { dir.path(), op, clock };

    void start(int model)
    {
        QVERIFY(dir.isValid());
        QVERIFY(console.start());
        console.windowShown();
        Settings &s = console.settings();
        // Same order as in the other fixtures: store the model, then run its rules, so that later
        // edits are not reset by the change.
        s.setIndex(Key::cbTipoTeminal, model);
        console.modelRules().modelChanged();
        s.setIndex(Key::cbInterface, 1);
        console.interfaceChanged();
        // Port 0 lets the system pick a free port, which keeps two consoles or parallel runs from
        // colliding. The number is known only once the link is listening.
        s.setText(Key::edPortaTCP, QStringLiteral("0"));
        s.setText(Key::edIP, QStringLiteral("127.0.0.1"));
        console.link().btIniciarClick();
        QVERIFY(console.link().isRunning());
    }

    // Has a usable value only after start(), because the system chooses the port when listening
    // begins.
    quint16 port() { return console.link().listeningPort(); }
};

} // namespace

// Packets are checked first as text and as bytes on a fake serial port, then refusals, then
// replies decoded by character position. The later tests bring in the simulated terminal's memory
// and finally whole consoles over loopback TCP. A change in the field order therefore shows up in
// several tests at once.
class TestParameterBlock : public QObject {
    Q_OBJECT

private slots:
    // The edits of a row are laid over the page set by exampleInputs, so each row names just what
    // differs from the worked example.
    void packets_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("expected");

        // This row spells its packet out in full, while the others build theirs with exampleWith;
        // it ties the two together.
        QTest::newRow("worked example, Catraca ZPT")
            << 0 << QStringList {}
            << "01;07;1;I;0;I;0;I;0;I;D;1;10;123456;0;10;0;0;0;E;10;0;0;0;03;0;0;I;0;0;0;I;00;0;05;\r";
        QTest::newRow("no model: turnstile letters, command 07")
            << -1 << QStringList {} << exampleWith("07", {}, kSearchTail);
        // Fields 2, 4, 6, 8, 26 and 30 are the mode letters. On a door model the first entry of
        // each list is sent as "P" instead of "I".
        QTest::newRow("Terminal ZPT: door letters")
            << 1 << QStringList {}
            << exampleWith("07", { { 2, "P" }, { 4, "P" }, { 6, "P" }, { 8, "P" }, { 26, "P" },
                               { 30, "P" } },
                   kSearchTail);
        // Door letters follow the position in the list: entry 1 gives "S" for the keyboard and
        // entry 2 gives "D" for the biometric reader.
        QTest::newRow("Totem ZPT: door letters, later entries")
            << 3 << QStringList { "cbTeclado=1", "cbBio=2" }
            << exampleWith("07", { { 2, "S" }, { 4, "P" }, { 6, "P" }, { 8, "D" }, { 26, "P" },
                               { 30, "P" } },
                   kSearchTail);
        // On model 4 the lists still show the start captions, but the letter comes from the
        // position in door form: entry 1 reads "E- Entrada" and is sent as "S".
        QTest::newRow("Terminal Vexa: door letters under turnstile captions")
            << 4 << QStringList { "cbTeclado=1", "cbProx=2" }
            << exampleWith("07", { { 2, "S" }, { 4, "P" }, { 6, "D" }, { 8, "P" }, { 26, "P" },
                               { 30, "P" } },
                   kSearchTail);
        QTest::newRow("Catraca ZPT II: command 47, second-generation fields")
            << 2 << QStringList {} << exampleWith("47", {}, kSecondGenerationTail);
        // Shows the order of the tail. The right pictogram set to 1 lands in field 36 and the left
        // one in 37, after the two reserved zeros; the three consult flags close the packet.
        QTest::newRow("Catraca ZPT II: second-generation choices")
            << 2
            << QStringList { "ckBio2ZPT2=1", "cbBio2ZPT2=2", "cbOpZPT2=2", "cbPictoDirZPT2=1",
                   "cbPictoEsqZPT2=0", "ckConsListaZPT2=1", "ckConsSinaleiroZPT2=1" }
            << exampleWith("47", {}, { "1", "S", "2", "0", "0", "1", "0", "1", "0", "1" });
        QTest::newRow("Catraca ZPT II: operation mode Online, left pictogram green")
            << 2 << QStringList { "cbOpZPT2=1", "cbPictoEsqZPT2=1", "ckConsHorarioZPT2=1" }
            << exampleWith("47", {}, { "0", "I", "1", "0", "0", "0", "1", "0", "1", "0" });
        // Command 47 does not carry edTempoRevista, so an empty value does no harm here. On model
        // 0 the same edit is refused, as refusals_data shows.
        QTest::newRow("Catraca ZPT II: an empty search time is not part of its packet")
            << 2 << QStringList { "edTempoRevista=" }
            << exampleWith("47", {}, kSecondGenerationTail);
        // The second tail field is a mode letter too and follows the door form: "P" where model 2
        // sends "I".
        QTest::newRow("Terminal ZPT II: command 47 with door letters")
            << 5 << QStringList {}
            << exampleWith("47", { { 2, "P" }, { 4, "P" }, { 6, "P" }, { 8, "P" }, { 26, "P" },
                               { 30, "P" } },
                   { "0", "P", "0", "0", "0", "0", "0", "0", "0", "0" });
        // Entry 3 exists only in the bar-code lists and has a letter in the turnstile form alone;
        // on model 4 the same choice is refused.
        QTest::newRow("bar-code lists send C on a turnstile")
            << 0 << QStringList { "cbBarras=3", "cbBarras2=3" }
            << exampleWith("07", { { 4, "C" }, { 30, "C" } }, kSearchTail);
        // Not every list sends its position. cbPadrao is reversed, so entry 1 sends "0" and entry
        // 0 sends "1"; cbSentidoEntrada sends "D" or "E", and cbTipoFecha "E" or "M". The search
        // time 7 is padded to "07".
        QTest::newRow("every other list entry")
            << 0
            << QStringList { "cbSentidoEntrada=1", "cbPadrao=1", "cbEstado=2", "cbMemCheia=1",
                   "cbTipoFecha=1", "cbIdentifica=1", "cbRevTipo=1", "edRevGrau=45",
                   "edTempoRevista=7" }
            << exampleWith("07",
                   { { 9, "E" }, { 10, "0" }, { 13, "2" }, { 15, "1" }, { 18, "M" },
                       { 21, "1" } },
                   { "45", "1", "07" });
        // Each number has its own fallback: 10 for the digits and the access time, 05 for the lock
        // time and 02 for the timeout. The last two differ from the example's 10 and 03, so these
        // fields prove that the fallback was used.
        QTest::newRow("empty numbers fall back")
            << 0
            << QStringList { "EdDigitos=", "edTempoAcesso=", "edtTempoFecha=", "edTimeOut=" }
            << exampleWith("07", { { 11, "10" }, { 14, "10" }, { 19, "05" }, { 23, "02" } },
                   kSearchTail);
        QTest::newRow("numbers that are not numbers fall back")
            << 0
            << QStringList { "EdDigitos=x", "edTempoAcesso=a", "edtTempoFecha=b", "edTimeOut=-" }
            << exampleWith("07", { { 11, "10" }, { 14, "10" }, { 19, "05" }, { 23, "02" } },
                   kSearchTail);
        // Times are read as decimals and rounded before padding: ".6" becomes 1 and is sent as
        // "01", and "2." becomes "02".
        QTest::newRow("short numbers get two digits, times are rounded")
            << 0
            << QStringList { "EdDigitos=8", "edTempoAcesso=.6", "edtTempoFecha=2.",
                   "edTimeOut=9" }
            << exampleWith("07", { { 11, "08" }, { 14, "01" }, { 19, "02" }, { 23, "09" } },
                   kSearchTail);
        // An empty password is replaced by the initial one, while a password that is merely too
        // short is refused.
        QTest::newRow("empty password sends the initial one")
            << 0 << QStringList { "edSenha=" }
            << exampleWith("07", { { 12, "480917" } }, kSearchTail);
        // Field 24 for the arm and field 28 for the counter share one code: 1 for anticlockwise, 2
        // for clockwise, 3 for both. Here that gives 2 and 3.
        QTest::newRow("arm released clockwise, counter on both")
            << 0
            << QStringList { "ckLiberaGiro=1", "rbHorario=1", "ckContador=1", "rbContAmbos=1" }
            << exampleWith("07", { { 24, "2" }, { 28, "3" } }, kSearchTail);
        QTest::newRow("arm released anticlockwise, counter anticlockwise")
            << 0
            << QStringList { "ckLiberaGiro=1", "rbAntiH=1", "ckContador=1", "rbContAntiH=1" }
            << exampleWith("07", { { 24, "1" }, { 28, "1" } }, kSearchTail);
        // With its box off a direction is sent as 0, even though a button is still chosen.
        QTest::newRow("arm and counter off whatever is chosen")
            << 0
            << QStringList { "rbHorario=1", "rbContH=1", "ckLiberaGiro=0", "ckContador=0" }
            << exampleWith("07", {}, kSearchTail);
        // ckCofreColetor comes before ckSensorCofre because checking it is what enables the sensor
        // box, and clearing it would clear the sensor again. ckBarras2 is not among the boxes it
        // switches off, so all of them reach the packet.
        QTest::newRow("flags of the page")
            << 1
            << QStringList { "ckTeclado=0", "ckBio=1", "ckSencPrinc=1", "ckSencSec=1",
                   "ckCofreColetor=1", "ckSensorCofre=1", "ckBarras2=1" }
            << exampleWith("07",
                   { { 1, "0" }, { 2, "P" }, { 4, "P" }, { 6, "P" }, { 7, "1" }, { 8, "P" },
                       { 16, "1" }, { 17, "1" }, { 20, "1" }, { 26, "P" }, { 27, "1" },
                       { 29, "1" }, { 30, "P" } },
                   kSearchTail);
    }

    void packets()
    {
        QFETCH(int, model);
        QFETCH(QStringList, edits);
        QFETCH(QString, expected);

        Fixture f;
        f.exampleInputs(model);
        // The edits must follow exampleInputs, which would otherwise overwrite them.
        f.apply(edits);
        const ParameterBlock::Packet packet = f.block.parametrosPacket();
        // The message may be evaluated even when the check passes, so it tests refusal before
        // reading its text.
        QVERIFY2(!packet.refusal, qPrintable(packet.refusal ? packet.refusal->text : QString()));
        QCOMPARE(packet.text, expected);

        f.startSerial();
        f.block.enviarParametros();
        // The bytes on the port must equal the text built above, which shows that sending adds and
        // drops nothing. Latin-1 gives one byte for each character.
        QCOMPARE(f.ports[0]->written, expected.toLatin1());
        // Nothing comes back from the terminal: one message says where the block went.
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].text, QStringLiteral("Parâmetros enviados ao terminal COM1."));
        QVERIFY(!f.op.shown[0].waited);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");

        const QString atencao = QStringLiteral("Atenção");
        // Builds the sentence shown for a choice that has no value. The captions go through
        // fromUtf8 because some have accents, such as "Memória Cheia".
        auto choose = [](const char *caption) {
            return QStringLiteral("Escolha um valor para \"%1\". Os parâmetros não foram enviados.")
                .arg(QString::fromUtf8(caption));
        };
        QTest::newRow("keyboard mode without an entry")
            << 0 << QStringList { "cbTeclado=-1" } << atencao << choose("Habilita Teclado");
        QTest::newRow("proximity 2 mode without an entry")
            << 1 << QStringList { "cbProx2=-1" } << atencao << choose("Habilita C. Prox. 2");
        // Entry 3 can be chosen on this model because its bar-code lists offer four entries, but
        // the door letters cover only entries 0 to 2.
        QTest::newRow("Terminal Vexa: bar code 1 on C has no door letter")
            << 4 << QStringList { "cbBarras=3" } << atencao << choose("Habilita Barras");
        QTest::newRow("Terminal Vexa: bar code 2 on C has no door letter")
            << 4 << QStringList { "cbBarras2=3" } << atencao << choose("Habilita Barras 2");
        // This list is sent with command 47 only, so the row needs a second-generation model.
        QTest::newRow("Catraca ZPT II: second biometric mode without an entry")
            << 2 << QStringList { "cbBio2ZPT2=-1" } << atencao << choose("Habilita Leitor Bio.2");
        QTest::newRow("memory full without an entry")
            << 0 << QStringList { "cbMemCheia=-1" } << atencao << choose("Memória Cheia");
        // With the box on and all three buttons off there is no code to send. The off state would
        // send 0, which says something else to the terminal, so the block is held back.
        QTest::newRow("arm released without a direction")
            << 0 << QStringList { "ckLiberaGiro=1", "rbAntiH=0", "rbHorario=0", "rbAmbos=0" }
            << atencao << choose("Giro Liberado");
        QTest::newRow("counter on without a direction")
            << 0
            << QStringList { "ckContador=1", "rbContAntiH=0", "rbContH=0", "rbContAmbos=0" }
            << atencao << choose("Habilita Contador");
        // Fields are examined in packet order: the biometric mode is field 8 and the memory
        // setting field 15, so the biometric one is named although the edits list it second.
        QTest::newRow("first missing field is named")
            << 0 << QStringList { "cbMemCheia=-1", "cbBio=-1" } << atencao
            << choose("Habilita Leitor Bio.");
        QTest::newRow("password of five characters")
            << 0 << QStringList { "edSenha=12345" } << atencao
            << QStringLiteral("A senha deve conter 6 dígitos.");
        // The length rule holds for command 47 as well, hence model 5.
        QTest::newRow("password of one character")
            << 5 << QStringList { "edSenha=9" } << atencao
            << QStringLiteral("A senha deve conter 6 dígitos.");
        // Unlike the other numbers, the search time has no fallback: it must be a whole number, or
        // the packet of command 07 is refused under the title "Erro".
        QTest::newRow("empty search time")
            << 0 << QStringList { "edTempoRevista=" } << QStringLiteral("Erro")
            << QStringLiteral("'' is not a valid integer value");
        QTest::newRow("search time not a number")
            << 1 << QStringList { "edTempoRevista=5a" } << QStringLiteral("Erro")
            << QStringLiteral("'5a' is not a valid integer value");
        // A plain integer conversion would accept "-5", so the sign has to be rejected separately.
        QTest::newRow("search time with a sign")
            << 3 << QStringList { "edTempoRevista=-5" } << QStringLiteral("Erro")
            << QStringLiteral("'-5' is not a valid integer value");
    }

    void refusals()
    {
        QFETCH(int, model);
        QFETCH(QStringList, edits);
        QFETCH(QString, title);
        QFETCH(QString, text);

        Fixture f;
        f.exampleInputs(model);
        f.apply(edits);
        const ParameterBlock::Packet packet = f.block.parametrosPacket();
        QVERIFY(packet.refusal);
        // A refused packet has no text at all, so a caller cannot send part of one by accident.
        QVERIFY(packet.text.isEmpty());

        // The port is opened before sending, so the empty buffer checked at the end means that the
        // refusal stopped the block, not a closed link.
        f.startSerial();
        f.block.enviarParametros();
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].title, title);
        QCOMPARE(f.op.shown[0].text, text);
        QVERIFY(!f.op.shown[0].question);
        QVERIFY(f.ports[0]->written.isEmpty());
    }

    // Command 28 asks for the parameters and has no fields. Only the prefix varies, so terminal 12
    // is asked with "12;28;" and a carriage return.
    void receberParametrosAsksTheTerminal_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("01") << "01" << QByteArray("01;28;\r");
        QTest::newRow("12") << "12" << QByteArray("12;28;\r");
    }

    void receberParametrosAsksTheTerminal()
    {
        QFETCH(QString, prefix);
        QFETCH(QByteArray, expected);
        Fixture f;
        f.startSerial();
        f.link.setTerminalPrefix(prefix);
        f.block.receberParametros();
        QCOMPARE(f.ports[0]->written, expected);
        // Asking shows nothing yet; the operator gets a single message when the request ends, as
        // the next test checks.
        QVERIFY(f.op.shown.isEmpty());
    }

    // The operator always hears how "Receber Parametros" ended, on the console's own clock.
    void receiveEndsWithOneMessage_data()
    {
        QTest::addColumn<QString>("reply"); // empty: the terminal never answers
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<QString>("message");
        QTest::newRow("whole block") << kExampleReply << 1000 << "Parâmetros recebidos do terminal COM1.";
        // The empty reply makes the test take the branch that lets the whole waiting time run out.
        QTest::newRow("silence") << QString() << 0
                                 << "O terminal COM1 não respondeu ao pedido de parâmetros em 5 s.";
        // Arrives one millisecond before the limit of 5 s, so it still counts as an answer. Its
        // ten fields are joined back with the closing ";", which gives the 20 characters named in
        // the message; a whole reply needs 78.
        QTest::newRow("short block")
            << kExampleReply.left(20) << 4999
            << "Os parâmetros recebidos do terminal COM1 não puderam ser lidos até o fim: "
               "parâmetros recebidos incompletos (20 caracteres, esperados 78).\nO que foi lido "
               "antes ficou na tela.";
    }

    void receiveEndsWithOneMessage()
    {
        QFETCH(QString, reply);
        QFETCH(int, afterMs);
        QFETCH(QString, message);
        Fixture f;
        f.chooseModel(0);
        // Time moves only through advanceMs, so the limit of five seconds is tested without
        // waiting for it.
        ManualClock clock { QDateTime(QDate(2024, 12, 13), QTime(9, 0)) };
        // A separate block on the manual clock, sharing the fixture's settings, link and operator
        // so that the messages still land in f.op.
        ParameterBlock block { f.settings, f.link, f.rules, f.op, f.log, clock };
        f.startSerial();
        block.receberParametros();
        QVERIFY(block.awaitingReply());
        clock.advanceMs(afterMs);
        if (!reply.isEmpty()) {
            QVERIFY(f.op.shown.isEmpty());
            // split leaves an empty piece after the last ";", and keeping as many pieces as there
            // are separators drops it: kExampleReply has 34 of them and yields 34 fields.
            block.RecebeParametros(reply.split(u';').mid(0, reply.count(u';')));
        } else {
            // Checks both sides of the limit: no message one millisecond before it, and the
            // message once that millisecond has passed.
            clock.advanceMs(ParameterBlock::kReplyWaitMs - 1);
            QVERIFY(f.op.shown.isEmpty());
            clock.advanceMs(1);
        }
        QVERIFY(!block.awaitingReply());
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].text, message);
        QVERIFY(!f.op.shown[0].waited);
        // Whatever the terminal sends later is taken without a second message.
        clock.advanceMs(ParameterBlock::kReplyWaitMs);
        // Covers a late or repeated answer. The request has ended, so the block still accepts the
        // fields but the count of messages stays at 1.
        block.RecebeParametros(kExampleReply.split(u';'));
        QCOMPARE(f.op.shown.size(), 1);
    }

    // A row gives the model, the settings before, the raw reply, the settings expected after it
    // and the lines expected in the traffic log. An empty log list means that decoding must report
    // nothing.
    void replies_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("logged");

        // Shows the whole field order of a first-generation reply. Letters and codes turn back
        // into positions by the same tables as in sending: "0" in field 10 gives cbPadrao entry 1,
        // and "2" in field 24 chooses rbHorario.
        QTest::newRow("every field of a Catraca ZPT")
            << 0 << QStringList { "ckBioTerminal=0", "ckProx=0", "ckBio=0" }
            << QStringLiteral(
                   "0;E;0;I;1;S;1;E;E;0;08;654321;2;15;1;1;1;M;07;0;1;0;05;2;0;S;0;3;0;C;45;1;09;1;")
            << QStringList { "ckTeclado=0", "cbTeclado=1", "ckBarras=0", "ckProx=1", "cbProx=2",
                   "ckBio=1", "cbBio=1", "cbSentidoEntrada=1", "cbPadrao=1", "EdDigitos=08",
                   "edSenha=654321", "cbEstado=2", "edTempoAcesso=15", "cbMemCheia=1",
                   "ckSencPrinc=1", "ckSencSec=1", "cbTipoFecha=1", "edtTempoFecha=07",
                   "ckCofreColetor=0", "cbIdentifica=1", "ckCofreBurro=0", "edTimeOut=05",
                   "ckLiberaGiro=1", "rbHorario=1", "rbAntiH=0", "ckProx2=0", "cbProx2=2",
                   "ckSensorCofre=0", "ckContador=1", "rbContAmbos=1", "rbContAntiH=0",
                   "ckBarras2=0", "cbBarras2=3", "edRevGrau=45", "cbRevTipo=1",
                   "edTempoRevista=09", "ckBioTerminal=1" }
            << QStringList {};
        // The settings start from other values, so they can match only if the reply was applied.
        // edRevGrau is a number and "00" reads back as 0, while edTimeOut is text and keeps its
        // "03".
        QTest::newRow("the worked example reads back")
            << 0
            << QStringList { "ckTeclado=0", "EdDigitos=4", "edSenha=000000", "edTimeOut=9",
                   "edRevGrau=50", "cbPadrao=1", "cbSentidoEntrada=1" }
            << kExampleReply
            << QStringList { "ckTeclado=1", "cbTeclado=0", "cbSentidoEntrada=0", "cbPadrao=0",
                   "EdDigitos=10", "edSenha=123456", "edTimeOut=03", "edRevGrau=0",
                   "edTempoRevista=05", "ckBioTerminal=0" }
            << QStringList {};
        // Position 5 is ckBarras and position 58 ckProx2. Fields are applied in reply order with
        // the interlocks running, so bar code 1 goes on and is cleared again once proximity 2 is
        // set.
        QTest::newRow("bar code 1 then proximity 2: bar code 1 ends cleared")
            << 1 << QStringList {}
            << replaceAt(replaceAt(kExampleReply, 5, "1"), 58, "1")
            << QStringList { "ckBarras=0", "ckProx2=1", "ckTotem=0" } << QStringList {};
        // The first 69 characters are the thirty common fields with their separators, and the ten
        // second-generation fields follow. With no exclusions on model 2, both boxes stay on.
        QTest::newRow("Catraca ZPT II keeps both")
            << 2 << QStringList {}
            << replaceAt(replaceAt(kExampleReply, 5, "1"), 58, "1").left(69)
                + QStringLiteral("0;I;0;0;0;0;0;0;0;0;")
            << QStringList { "ckBarras=1", "ckProx2=1" } << QStringList {};
        // After position 69 this model has other fields, so edRevGrau and ckBioTerminal must keep
        // their earlier values. The left pictogram comes before the right one here, the reverse of
        // the packet.
        QTest::newRow("Catraca ZPT II: second-generation block")
            << 2 << QStringList { "edRevGrau=33", "ckBioTerminal=0" }
            << kExampleReply.left(69) + QStringLiteral("1;E;1;1;0;0;0;1;0;1;")
            << QStringList { "ckBio2ZPT2=1", "cbBio2ZPT2=1", "cbOpZPT2=1", "cbPictoEsqZPT2=1",
                   "cbPictoDirZPT2=0", "ckConsListaZPT2=1", "ckConsHorarioZPT2=0",
                   "ckConsSinaleiroZPT2=1", "edRevGrau=33", "ckBioTerminal=0" }
            << QStringList {};
        // Its 47 packet carries the second-generation fields: a reply that has them is read
        // whole, as a Catraca ZPT II's, so the block sent back is the one the terminal holds.
        QTest::newRow("Terminal ZPT II reads its whole block")
            << 5 << QStringList { "edRevGrau=33", "ckBio2ZPT2=0", "ckBioTerminal=0" }
            << replaceAt(kExampleReply, 3, "D").left(69) + QStringLiteral("1;S;1;1;0;0;0;1;0;1;")
            << QStringList { "cbTeclado=2", "edRevGrau=33", "ckBio2ZPT2=1", "cbBio2ZPT2=1",
                   "cbOpZPT2=1", "cbPictoEsqZPT2=1", "ckConsListaZPT2=1", "ckConsSinaleiroZPT2=1",
                   "ckBioTerminal=0" }
            << QStringList {};
        // Ends one flag early: 69 characters plus 18 make 87 of 88. What was read stays applied,
        // and ckConsSinaleiroZPT2 keeps the value it had.
        QTest::newRow("Terminal ZPT II: part of the second-generation fields")
            << 5 << QStringList { "ckConsSinaleiroZPT2=1" }
            << kExampleReply.left(69) + QStringLiteral("1;S;1;1;0;0;0;1;0;")
            << QStringList { "ckBio2ZPT2=1", "ckConsSinaleiroZPT2=1" }
            << QStringList { QStringLiteral(
                   "Erro: parâmetros recebidos incompletos (87 caracteres, esperados 88)") };
        // Model 5 also accepts a reply that stops after the thirty common fields. The last of them
        // sits at position 68, so its closing ";" is not required and nothing is logged.
        QTest::newRow("Terminal ZPT II: 68 characters are a whole reply")
            << 5 << QStringList { "edSenha=000000" } << replaceAt(kExampleReply, 68, "D").left(68)
            << QStringList { "edSenha=123456", "cbBarras2=2" } << QStringList {};
        // "P" is no turnstile letter, so the list is left without an entry. That is not an error:
        // nothing is logged and the fields after it are still applied.
        QTest::newRow("P keyboard letter under Catraca ZPT chooses no entry")
            << 0 << QStringList {} << replaceAt(kExampleReply, 3, "P")
            << QStringList { "cbTeclado=-1", "cbBarras=0" } << QStringList {};
        // Positions 3, 7 and 11 are the keyboard, bar code 1 and proximity 1 letters. "D" gives
        // entry 2 and "S" entry 1, while "I" belongs to the turnstile form and gives -1.
        QTest::newRow("door letters under Totem ZPT")
            << 3 << QStringList {}
            << replaceAt(replaceAt(replaceAt(kExampleReply, 3, "D"), 7, "S"), 11, "I")
            << QStringList { "cbTeclado=2", "cbBarras=1", "cbProx=-1" } << QStringList {};
        // A 0 does more than switch the box off: it also moves the choice from both directions
        // back to anticlockwise.
        QTest::newRow("arm release 0 clears and chooses anticlockwise")
            << 0 << QStringList { "ckLiberaGiro=1", "rbAmbos=1" } << kExampleReply
            << QStringList { "ckLiberaGiro=0", "rbAntiH=1", "rbAmbos=0" } << QStringList {};
        // Position 56 is the arm field and 64 the counter; both read 1 as anticlockwise and 2 as
        // clockwise.
        QTest::newRow("arm release 1, counter 2")
            << 0 << QStringList {} << replaceAt(replaceAt(kExampleReply, 56, "1"), 64, "2")
            << QStringList { "ckLiberaGiro=1", "rbAntiH=1", "ckContador=1", "rbContH=1" }
            << QStringList {};
        // A digit outside the codes used in sending does not stop the decoding; 7 is taken like 3.
        QTest::newRow("arm release 7 is both")
            << 0 << QStringList {} << replaceAt(kExampleReply, 56, "7")
            << QStringList { "ckLiberaGiro=1", "rbAmbos=1", "rbAntiH=0" } << QStringList {};
        // The cut at 33 falls inside the access time, which fills positions 33 and 34. The state
        // at 31 is complete and is applied; the half-read time leaves 22 in place.
        QTest::newRow("short reply: complete fields applied, the rest left")
            << 0 << QStringList { "edSenha=000000", "cbEstado=1", "edTempoAcesso=22" }
            << kExampleReply.left(33)
            << QStringList { "edSenha=123456", "cbEstado=0", "edTempoAcesso=22" }
            << QStringList { QStringLiteral(
                   "Erro: parâmetros recebidos incompletos (33 caracteres, esperados 78)") };
        // On model 2 the same cut at 87 loses the last flag only: the schedule flag before it is
        // applied as 0, the signal flag keeps its 1.
        QTest::newRow("short reply of a Catraca ZPT II")
            << 2 << QStringList { "ckConsHorarioZPT2=1", "ckConsSinaleiroZPT2=1" }
            << kExampleReply.left(69) + QStringLiteral("1;E;1;1;0;0;0;1;0;")
            << QStringList { "ckBio2ZPT2=1", "ckConsHorarioZPT2=0", "ckConsSinaleiroZPT2=1" }
            << QStringList { QStringLiteral(
                   "Erro: parâmetros recebidos incompletos (87 caracteres, esperados 88)") };
        // With no characters, not even the first flag may be touched, so the keyboard stays off as
        // set before.
        QTest::newRow("empty reply changes nothing")
            << 0 << QStringList { "ckTeclado=0" } << QString()
            << QStringList { "ckTeclado=0" }
            << QStringList { QStringLiteral(
                   "Erro: parâmetros recebidos incompletos (0 caracteres, esperados 78)") };
        // Position 31 is the state. Conversion fails there, so the password before it is already
        // applied and the access time after it is not.
        QTest::newRow("non-digit state stops there")
            << 0 << QStringList { "edSenha=000000", "edTempoAcesso=22" }
            << replaceAt(kExampleReply, 31, "X")
            << QStringList { "edSenha=123456", "cbEstado=0", "edTempoAcesso=22" }
            << QStringList { QStringLiteral("Erro: 'X' is not a valid integer value") };
        // Positions 70 and 71 hold the search degree. Both digits are converted together, so "4a"
        // fails as a whole and the search type that follows is left alone.
        QTest::newRow("non-digit search degree stops there")
            << 0 << QStringList { "cbRevTipo=1", "edRevGrau=12" }
            << replaceAt(kExampleReply, 70, "4a")
            << QStringList { "cbBarras2=0", "edRevGrau=12", "cbRevTipo=1" }
            << QStringList { QStringLiteral("Erro: '4a' is not a valid integer value") };
        // A separator in the pattern's place at position 19 is read as its value, because fields
        // are found by position and not by splitting.
        QTest::newRow("non-digit pattern stops before the digits")
            << 0 << QStringList { "cbSentidoEntrada=1", "EdDigitos=4" }
            << replaceAt(kExampleReply, 19, ";")
            << QStringList { "cbSentidoEntrada=0", "EdDigitos=4" }
            << QStringList { QStringLiteral("Erro: ';' is not a valid integer value") };
    }

    void replies()
    {
        QFETCH(int, model);
        QFETCH(QStringList, before);
        QFETCH(QString, reply);
        QFETCH(QStringList, after);
        QFETCH(QStringList, logged);

        Fixture f;
        f.chooseModel(model);
        f.apply(before);
        // Watches the log only from here on, so lines caused by the setup above are not counted.
        QSignalSpy sent(&f.log, &TrafficLog::sent);
        f.block.decode(reply);

        for (const QString &expected : std::as_const(after)) {
            const QString name = expected.section(u'=', 0, 0);
            // Rebuilds "name=value" from the setting, so a failure shows the name together with
            // both values.
            QCOMPARE(name + u'=' + f.valueText(name), expected);
        }
        QStringList lines;
        for (const QList<QVariant> &signal : std::as_const(sent))
            lines << signal.at(0).toString();
        QCOMPARE(lines, logged);
        // decode itself reports to the log alone; the operator's message belongs to
        // RecebeParametros, which calls for a finished request.
        QVERIFY(f.op.shown.isEmpty());
    }

    void replyFieldsFromTheDispatcher()
    {
        // The dispatcher splits the message at every ";": the block joins it back, so a reply
        // read field by field lands where the same text would.
        Fixture f;
        f.chooseModel(0);
        f.apply({ "edSenha=000000", "ckBioTerminal=0" });
        QStringList fields = kExampleReply.split(u';');
        // Drops the empty piece that split leaves after the closing ";".
        fields.removeLast();
        // Index 11 is field 12, the password, and index 33 is the final flag, so the two changes
        // test the middle and the very end of the joined text.
        fields[11] = QStringLiteral("654321");
        fields[33] = QStringLiteral("1");
        f.block.RecebeParametros(fields);
        QCOMPARE(f.settings.text(Key::edSenha), QStringLiteral("654321"));
        QVERIFY(f.settings.flag(Key::ckBioTerminal));
    }

    void simulatorKeepsWholeBlocks_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("error");

        // The thirty common fields; each row puts the command in front and the rest of the block
        // behind.
        const QString example = QStringLiteral(
            "1;I;0;I;0;I;0;I;D;1;10;123456;0;10;0;0;0;E;10;0;0;0;03;0;0;I;0;0;0;I;");
        QTest::newRow("07 of the worked example") << "07;" + example + "00;0;05;" << QString();
        QTest::newRow("47 of the worked example")
            << "47;" + example + "1;S;2;0;0;1;0;1;0;1;" << QString();
        // The number of fields is checked against the command: 30 plus 3 for command 07, 30 plus
        // 10 for command 47.
        QTest::newRow("07 one field short")
            << "07;" + example + "00;0;" << "command 7 needs 33 fields, got 32";
        QTest::newRow("47 with the search fields")
            << "47;" + example + "00;0;05;" << "command 47 needs 40 fields, got 33";
        // The count is right here, so the width of each field is what gets checked: the password
        // needs six characters, and the message gives its number and text.
        QTest::newRow("07 with a five-character password")
            << "07;" + QString(example).replace("123456", "12345") + "00;0;05;"
            << "field 12 (\"12345\") needs 6 characters";
        QTest::newRow("07 with a one-digit search time")
            << "07;" + example + "00;0;5;" << "field 33 (\"5\") needs 2 characters";
        // Replacing the first four characters "1;I;" with "1;;" empties field 2 but keeps all the
        // separators, so the count still passes and the width check has to find it.
        QTest::newRow("07 with a missing mode letter")
            << "07;" + QString(example).replace(0, 4, "1;;") + "00;0;05;"
            << "field 2 (\"\") needs 1 characters";
        QTest::newRow("no parameter command") << "05;" + example << "command 5 carries no parameter block";
    }

    void simulatorKeepsWholeBlocks()
    {
        QFETCH(QString, block);
        QFETCH(QString, error);
        ParameterMemory memory;
        // Taken before the block is stored, to compare with after a refusal.
        const QStringList factory = memory.fields();
        QString why;
        QCOMPARE(memory.storeText(block, &why), error.isEmpty());
        QCOMPARE(why, error);
        if (error.isEmpty()) {
            // Code and fields put back together must give the stored text exactly, so nothing was
            // padded, trimmed or reordered on the way in.
            QCOMPARE(QString(twoDigits(memory.code()) + u';' + memory.fields().join(u';') + u';'),
                block);
        } else {
            // A refused block leaves both the command and the fields as they were at the start; a
            // half-stored block would make later replies wrong.
            QCOMPARE(memory.code(), ParameterMemory::kSearchBlock);
            QCOMPARE(memory.fields(), factory);
        }
    }

    void simulatorReplyLayout_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("reply");
        const QString example = QStringLiteral(
            "1;I;0;I;0;I;0;I;D;1;10;123456;0;10;0;0;0;E;10;0;0;0;03;0;0;I;0;0;0;I;");
        // The packet has 33 fields and the reply 34: the memory adds the "Biometria no Terminal"
        // flag at the end, 0 here.
        QTest::newRow("07") << "07;" + example + "00;0;05;" << kExampleReply;
        // Packet order: reader 2, mode, operation, two reserved, right then left pictogram,
        // the three consult flags; the reply puts the left pictogram first.
        QTest::newRow("47") << "47;" + example + "1;S;2;0;0;1;0;1;0;1;"
                            << example + "1;S;2;0;1;0;0;1;0;1;";
    }

    void simulatorReplyLayout()
    {
        QFETCH(QString, block);
        QFETCH(QString, reply);
        ParameterMemory memory;
        QVERIFY(memory.storeText(block));
        QCOMPARE(memory.replyText(), reply);
    }

    // Each row changes enough that its packet differs from that of a new console, which the test
    // requires before it reads the block back.
    void roundTripThroughTheSimulator_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("edits");

        QTest::newRow("Catraca ZPT")
            << 0
            << QStringList { "ckTeclado=0", "cbTeclado=2", "ckProx=1", "cbProx=1", "ckBio=1",
                   "cbBio=2", "cbSentidoEntrada=1", "cbPadrao=1", "EdDigitos=08",
                   "edSenha=975310", "cbEstado=2", "edTempoAcesso=25", "cbMemCheia=1",
                   "cbIdentifica=1", "edTimeOut=07", "ckLiberaGiro=1", "rbHorario=1",
                   "ckContador=1", "rbContAmbos=1", "cbBarras2=3", "edRevGrau=64",
                   "cbRevTipo=1", "edTempoRevista=12" };
        QTest::newRow("Terminal ZPT")
            << 1
            << QStringList { "cbTeclado=1", "ckSencPrinc=1", "cbTipoFecha=1",
                   "edtTempoFecha=30", "ckCofreBurro=1", "cbBio=2", "edRevGrau=5" };
        QTest::newRow("Catraca ZPT II")
            << 2
            << QStringList { "ckBarras=1", "cbBarras=3", "ckProx2=1", "cbProx2=2",
                   "ckCofreColetor=1", "ckSensorCofre=1", "ckBio2ZPT2=1", "cbBio2ZPT2=1",
                   "cbOpZPT2=2", "cbPictoEsqZPT2=1", "ckConsHorarioZPT2=1" };
        QTest::newRow("Totem ZPT")
            << 3
            << QStringList { "ckTeclado=1", "cbTeclado=2", "ckBarras2=1", "cbBarras2=1",
                   "edSenha=102938", "edRevGrau=99", "cbRevTipo=1", "edTempoRevista=30" };
        QTest::newRow("Terminal Vexa")
            << 4
            << QStringList { "ckProx=1", "cbProx=2", "cbBarras=1", "ckSencSec=1",
                   "cbTipoFecha=1", "edTimeOut=09" };
        QTest::newRow("Terminal ZPT II")
            << 5
            << QStringList { "ckBarras=1", "cbBarras=2", "ckProx2=1", "cbProx2=1",
                   "ckBio2ZPT2=1", "cbBio2ZPT2=2", "cbOpZPT2=1", "cbPictoDirZPT2=1",
                   "ckConsListaZPT2=1", "ckConsSinaleiroZPT2=1" };
    }

    void roundTripThroughTheSimulator()
    {
        QFETCH(int, model);
        QFETCH(QStringList, edits);

        SimulatedTerminal terminal(QStringLiteral("01"));
        // The spies are attached before the connection, so that no signal of the simulated
        // terminal is lost.
        QSignalSpy stored(&terminal, &SimulatedTerminal::parametersStored);
        QSignalSpy rejected(&terminal, &SimulatedTerminal::parametersRejected);
        QSignalSpy connected(&terminal, &SimulatedTerminal::connected);

        ListeningConsole sender;
        sender.start(model);
        applyEdits(sender.console.settings(), edits);
        // The packet taken from the page after the edits is the reference, not the edits
        // themselves, because interlocks may have changed some of them.
        const ParameterBlock::Packet sent = sender.console.parameterBlock().parametrosPacket();
        QVERIFY(!sent.refusal);

        terminal.connectTcp(QStringLiteral("127.0.0.1"), sender.port(), kWaitMs);
        // The terminal can see its connection open before the console has registered it. Sending
        // has to wait until the console lists the terminal.
        QTRY_COMPARE_WITH_TIMEOUT(sender.console.link().connectedTerminals().size(), 1, kWaitMs);
        sender.console.parameterBlock().enviarParametros();
        QVERIFY(stored.wait(kWaitMs));
        QCOMPARE(rejected.count(), 0);
        // Frees the terminal to connect to the second console; the block it stored stays in its
        // memory.
        terminal.close();

        // A new console with its own temporary directory, so nothing of the sender's page can
        // reach it except through the terminal.
        ListeningConsole receiver;
        receiver.start(model);
        const QString before = receiver.console.parameterBlock().parametrosPacket().text;
        // If the new console already gave the same packet, the comparison below would pass without
        // a reply ever arriving.
        QVERIFY(before != sent.text);
        terminal.connectTcp(QStringLiteral("127.0.0.1"), receiver.port(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(receiver.console.link().connectedTerminals().size(), 1, kWaitMs);
        receiver.console.parameterBlock().receberParametros();
        // The reply arrives through the event loop, so the packet is built again and again until
        // it equals the one sent. Equal packets mean that every field the packet carries survived
        // both directions.
        QTRY_COMPARE_WITH_TIMEOUT(receiver.console.parameterBlock().parametrosPacket().text,
            sent.text, kWaitMs);
        // A count of 1 on each side also shows that starting and connecting raised no messages of
        // their own.
        QCOMPARE(sender.op.shown.size(), 1);
        QCOMPARE(sender.op.shown[0].text, QStringLiteral("Parâmetros enviados ao terminal 127.0.0.1."));
        QCOMPARE(receiver.op.shown.size(), 1);
        QCOMPARE(receiver.op.shown[0].text, QStringLiteral("Parâmetros recebidos do terminal 127.0.0.1."));
        terminal.close();
    }

    // Uses a raw socket instead of the simulated terminal, so that the exact bytes in both
    // directions are under the test's control.
    void consoleSendsAndReadsBackOverTcp()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ScriptedOperator op;
        FixedClock clock { kFriday };
        Console console(dir.path(), op, clock);
        QVERIFY(console.start());
        console.windowShown();
        Settings &s = console.settings();
        s.setIndex(Key::cbTipoTeminal, 1);
        console.modelRules().modelChanged();
        // Interface 1 selects TCP, and interfaceChanged has to run before the link is started.
        s.setIndex(Key::cbInterface, 1);
        console.interfaceChanged();
        s.setText(Key::edPortaTCP, QStringLiteral("0"));
        s.setText(Key::edSenha, QStringLiteral("246810"));
        s.setText(Key::edIP, QStringLiteral("127.0.0.1"));
        console.link().btIniciarClick();
        QVERIFY(console.link().isRunning());

        RawTerminal terminal;
        // A reference, not a copy, so the checks below see bytes as they arrive.
        const QByteArray &received = terminal.received;
        QVERIFY(terminal.connectTo(console.link().listeningPort()));
        QTRY_COMPARE_WITH_TIMEOUT(console.link().connectedTerminals().size(), 1, kWaitMs);

        const ParameterBlock::Packet expected = console.parameterBlock().parametrosPacket();
        QVERIFY(!expected.refusal);
        QVERIFY(expected.text.startsWith(QStringLiteral("01;07;")));
        // The password typed into the page above must appear as a field of its own, between two
        // separators.
        QVERIFY(expected.text.contains(QStringLiteral(";246810;")));
        console.parameterBlock().enviarParametros();
        console.parameterBlock().receberParametros();
        // TCP keeps the order but not the borders between packets, so the two may arrive joined or
        // in pieces. The test waits until both stand in the received bytes, one right after the
        // other.
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(expected.text.toLatin1() + "01;28;\r"), kWaitMs);

        // The terminal answers with another block: the page takes it.
        const QString reply = replaceAt(replaceAt(kExampleReply, 24, "135791"), 78, "1");
        // The answer repeats the prefix and command 28 of the request, then carries the block and
        // ends with a carriage return.
        terminal.send("01;28;" + reply.toLatin1() + "\r");
        // Waits for the password alone. The flag at position 78 belongs to the same reply and is
        // applied in the same pass, so the checks after this need no wait of their own.
        QTRY_COMPARE_WITH_TIMEOUT(s.text(Key::edSenha), QStringLiteral("135791"), kWaitMs);
        QVERIFY(s.flag(Key::ckBioTerminal));
        QCOMPARE(s.index(Key::cbTeclado), -1); // "I" is no door letter
        QStringList texts;
        for (const ScriptedOperator::Shown &shown : std::as_const(op.shown))
            texts << shown.text;
        // The order matters too: the message about sending comes first, and the one about
        // receiving only once the answer has been read.
        QCOMPARE(texts, QStringList({ "Parâmetros enviados ao terminal 127.0.0.1.",
                            "Parâmetros recebidos do terminal 127.0.0.1." }));
        console.link().btIniciarClick();
    }
};

// Creates a fuller application object than the guiless variant used for the model rules tests.
QTEST_MAIN(TestParameterBlock)
#include "tst_parameterblock.moc"
