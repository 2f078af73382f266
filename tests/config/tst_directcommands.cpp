// The direct commands: every button's packet from the settings, the model and the clock,
// and the bytes that reach the addressed terminal on a serial line and over TCP.
#include "RawTerminal.h"
#include "SerialLinkFixture.h"
#include "SettingNamed.h"
#include "Win1252.h"
#include "config/DirectCommands.h"
#include "config/ModelRules.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QtTest>

#include <functional>

namespace
{

// An upper limit only, as the waits end once their condition holds. It has to exceed the second
// that passes before a terminal gets the clock.
constexpr int kWaitMs = 5000;
const QDateTime kFriday = SerialLinkFixture::kFriday;

// The settings, link, rules and clock belong to the base, so they exist before the commands are
// built on them and outlive them. Each test makes its own Fixture, and nothing carries over.
struct Fixture : SerialLinkFixture {
    DirectCommands commands { settings, link, rules, clock };
};

// Pairs the action that sends with the function that only builds the packet, so packets() can hold
// both against the same expected bytes.
struct Command {
    std::function<void(DirectCommands &)> press;
    std::function<QString(const DirectCommands &)> packet;
};

const QMap<QString, Command> &commandTable()
{
    // The names let a data row pick a command as plain text. The three resets share one method, so
    // lambdas fix its argument: 1, 2 or 3.
    static const QMap<QString, Command> table {
        { "dataEHora", { &DirectCommands::dataEHora, &DirectCommands::dataEHoraPacket } },
        { "liberar", { &DirectCommands::liberarTerminal, &DirectCommands::liberarPacket } },
        { "bloquear", { &DirectCommands::bloquear, &DirectCommands::bloquearPacket } },
        { "naoCadastrado",
            { &DirectCommands::naoCadastrado, &DirectCommands::naoCadastradoPacket } },
        { "gravarMensagem",
            { &DirectCommands::gravarMensagem, &DirectCommands::gravarMensagemPacket } },
        { "releAuxiliar", { &DirectCommands::releAuxiliar, &DirectCommands::releAuxiliarPacket } },
        { "enviarMensagem",
            { &DirectCommands::enviarMensagem, &DirectCommands::enviarMensagemPacket } },
        { "resetAntiH",
            { [](DirectCommands &c) { c.resetarContadores(1); },
                [](const DirectCommands &c) { return c.resetarContadoresPacket(1); } } },
        { "resetH",
            { [](DirectCommands &c) { c.resetarContadores(2); },
                [](const DirectCommands &c) { return c.resetarContadoresPacket(2); } } },
        { "resetAmbos",
            { [](DirectCommands &c) { c.resetarContadores(3); },
                [](const DirectCommands &c) { return c.resetarContadoresPacket(3); } } },
        { "receberValor", { &DirectCommands::receberValor, &DirectCommands::receberValorPacket } },
        { "verificarVersao",
            { &DirectCommands::verificarVersao, &DirectCommands::verificarVersaoPacket } },
    };
    return table;
}

// Blanks written out, so a line's centring can be read off the expected packet.
QByteArray blanks(int count)
{
    return QByteArray(count, ' ');
}

} // namespace

class TestDirectCommands : public QObject
{
    Q_OBJECT

private slots:
    // A packet is the terminal's number, the command's number and its fields, each closed by a
    // semicolon, then a carriage return. Model -1 means that none is chosen. Inputs are settings
    // by name; a setting that a row leaves out keeps its starting value.
    void packets_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QVariantMap>("inputs");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("expected");

        // Display lines are filled to 16 characters: 5 + 6 + 5 for Acesso. When the blanks cannot
        // be split evenly the extra one goes to the right, as in Entrada with 4 + 7 + 5.
        const QByteArray acesso = blanks(5) + "Acesso" + blanks(5);
        const QByteArray liberado = blanks(4) + "Liberado" + blanks(4);
        const QByteArray liberada = blanks(4) + "Liberada" + blanks(4);
        auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

        // After the command come day, month, year, hour, minute, second and weekday. The weekday
        // counts from Sunday as 1, so Friday is 06, whereas QDate::dayOfWeek() gives 5.
        row("Data e Hora, Friday") << -1 << QVariantMap {} << kFriday << "dataEHora"
                                   << QByteArray("01;01;15;03;24;14;05;09;06;\r");
        // Sunday is the value that needs care: QDate::dayOfWeek() gives 7, but the packet must say
        // 01. Midnight also shows that zeros keep two digits.
        row("Data e Hora, Sunday midnight")
            << 0 << QVariantMap {} << QDateTime(QDate(2024, 12, 1), QTime(0, 0)) << "dataEHora"
            << QByteArray("01;01;01;12;24;00;00;00;01;\r");

        // The letter depends on the model as well as on the index: on models 0 and 2, the indexes
        // 0, 1 and 2 stand for I, E and S. Entry and exit also change both display lines.
        row("Liberar, Catraca ZPT, entry")
            << 0 << QVariantMap { { "cbSentido", 1 }, { "edTempoGiro", "5" } } << kFriday
            << "liberar"
            << "01;02;E;05;" + blanks(4) + "Entrada" + blanks(5) + ";" + liberada + ";\r";
        row("Liberar, Catraca ZPT, irrelevant")
            << 0 << QVariantMap { { "cbSentido", 0 } } << kFriday << "liberar"
            << "01;02;I;05;" + acesso + ";" + liberado + ";\r";
        row("Liberar, Catraca ZPT II, exit")
            << 2 << QVariantMap { { "cbSentido", 2 } } << kFriday << "liberar"
            << "01;02;S;05;" + blanks(5) + "Saida" + blanks(6) + ";" + liberada + ";\r";
        // The same index 1 that gives E on model 0 gives S here. On the other models the list is
        // P, S and D, and the lines stay Acesso and Liberado.
        row("Liberar, Terminal ZPT, secondary")
            << 1 << QVariantMap { { "cbSentido", 1 } } << kFriday << "liberar"
            << "01;02;S;05;" + acesso + ";" + liberado + ";\r";
        row("Liberar, Totem ZPT, all")
            << 3 << QVariantMap { { "cbSentido", 2 } } << kFriday << "liberar"
            << "01;02;D;05;" + acesso + ";" + liberado + ";\r";
        row("Liberar, Terminal ZPT II, main")
            << 5 << QVariantMap { { "cbSentido", 0 } } << kFriday << "liberar"
            << "01;02;P;05;" + acesso + ";" + liberado + ";\r";
        row("Liberar, Terminal Vexa keeps the start list")
            << 4 << QVariantMap { { "cbSentido", 2 } } << kFriday << "liberar"
            << "01;02;D;05;" + acesso + ";" + liberado + ";\r";
        row("Liberar, no model, first entry")
            << -1 << QVariantMap { { "cbSentido", 0 } } << kFriday << "liberar"
            << "01;02;P;05;" + acesso + ";" + liberado + ";\r";
        // Without a model the letter follows the position in the list and not the caption, so
        // index 1 is S and not the E of a turnstile.
        row("Liberar, no model, \"Entrada\" is still S")
            << -1 << QVariantMap { { "cbSentido", 1 } } << kFriday << "liberar"
            << "01;02;S;05;" + acesso + ";" + liberado + ";\r";
        row("Liberar, no model, last entry")
            << -1 << QVariantMap { { "cbSentido", 2 } } << kFriday << "liberar"
            << "01;02;D;05;" + acesso + ";" + liberado + ";\r";
        // The first two digits are kept, so 120 goes as 12, neither limited to 99 nor refused.
        row("Liberar, 120 seconds are cut to two digits")
            << 0 << QVariantMap { { "edTempoGiro", "120" } } << kFriday << "liberar"
            << "01;02;I;12;" + acesso + ";" + liberado + ";\r";
        // The value is too big for an int, yet it is still a number, so it must not fall back to 5
        // as an unreadable time does.
        row("Liberar, a time beyond an int goes as 99")
            << 0 << QVariantMap { { "edTempoGiro", "99999999999" } } << kFriday << "liberar"
            << "01;02;I;99;" + acesso + ";" + liberado + ";\r";
        row("Liberar, empty time falls back to 5")
            << 0 << QVariantMap { { "edTempoGiro", "" } } << kFriday << "liberar"
            << "01;02;I;05;" + acesso + ";" + liberado + ";\r";

        // The time comes from edTempoGiro, the same setting that Liberar uses, and 7 is padded to
        // 07.
        row("Bloquear") << -1 << QVariantMap { { "edTempoGiro", "7" } } << kFriday << "bloquear"
                        << "01;03;07;" + acesso + ";" + blanks(3) + "Bloqueado" + blanks(4) + ";\r";
        row("Bloquear, time not a number")
            << -1 << QVariantMap { { "edTempoGiro", "x1" } } << kFriday << "bloquear"
            << "01;03;05;" + acesso + ";" + blanks(3) + "Bloqueado" + blanks(4) + ";\r";
        // The line is sent without its accent, and the chosen model has no effect on its text.
        row("Nao Cadastrado") << 3 << QVariantMap { { "edTempoGiro", "9" } } << kFriday
                              << "naoCadastrado"
                              << "01;04;09;" + blanks(6) + "Nao" + blanks(7) + ";" + blanks(3)
                + "Cadastrado" + blanks(3) + ";\r";

        row("Gravar Mensagem, own lines")
            << -1 << QVariantMap { { "edLinha1", "LINHA 1" }, { "edLinha2", "BOM DIA" } } << kFriday
            << "gravarMensagem"
            << "01;05;00;" + blanks(4) + "LINHA 1" + blanks(5) + ";" + blanks(4) + "BOM DIA"
                + blanks(5) + ";\r";
        // The tick changes only the third field, from 00 to 01; both lines are sent in either
        // case.
        row("Gravar Mensagem, standard message still sends the lines")
            << -1
            << QVariantMap { { "edLinha1", "LINHA 1" }, { "edLinha2", "BOM DIA" },
                   { "ckMsgPadrao", true } }
            << kFriday << "gravarMensagem"
            << "01;05;01;" + blanks(4) + "LINHA 1" + blanks(5) + ";" + blanks(4) + "BOM DIA"
                + blanks(5) + ";\r";

        row("Rele Auxiliar, usual 10")
            << 0 << QVariantMap {} << kFriday << "releAuxiliar" << QByteArray("01;06;10;\r");
        // The fallback is 5 although the usual value is 10, so an emptied field does not bring the
        // starting value back.
        row("Rele Auxiliar, empty falls back to 5")
            << 0 << QVariantMap { { "edTempoRele", "" } } << kFriday << "releAuxiliar"
            << QByteArray("01;06;05;\r");

        // An empty line goes out as 16 blanks and not as an empty field, so the packet keeps its
        // length.
        row("Enviar BEM VINDO") << -1
                                << QVariantMap { { "edMsg1", "BEM VINDO" }, { "edMsg2", "" },
                                       { "edMsgTempo", "3" } }
                                << kFriday << "enviarMensagem"
                                << "01;17;03;" + blanks(3) + "BEM VINDO" + blanks(4) + ";"
                + blanks(16) + ";\r";
        // Here the fallback is 3, whereas the turn and relay times fall back to 5.
        row("Enviar, time not a number falls back to 3")
            << -1 << QVariantMap { { "edMsg1", "A" }, { "edMsg2", "B" }, { "edMsgTempo", "z" } }
            << kFriday << "enviarMensagem"
            << "01;17;03;" + blanks(7) + "A" + blanks(8) + ";" + blanks(7) + "B" + blanks(8)
                + ";\r";
        row("Enviar, a 20-character line is cut to 16")
            << -1
            << QVariantMap { { "edMsg1", "ABCDEFGHIJKLMNOPQRST" }, { "edMsg2", "" },
                   { "edMsgTempo", "12" } }
            << kFriday << "enviarMensagem"
            << "01;17;12;ABCDEFGHIJKLMNOP;" + blanks(16) + ";\r";
        // The í is one byte in Windows-1252, so the five letters are centred as 5 + 5 + 6. The
        // literal is split after \xED because the d and a that follow are hex digits and would be
        // read as part of the escape.
        row("Enviar, accented line in Windows-1252")
            << -1
            << QVariantMap { { "edMsg1", QStringLiteral("Saída") }, { "edMsg2", "" },
                   { "edMsgTempo", "3" } }
            << kFriday << "enviarMensagem"
            << "01;17;03;" + blanks(5)
                + "Sa\xED"
                  "da"
                + blanks(6) + ";" + blanks(16) + ";\r";

        row("Anti-Horario") << 0 << QVariantMap {} << kFriday << "resetAntiH"
                            << QByteArray("01;23;1;\r");
        row("Horario") << 0 << QVariantMap {} << kFriday << "resetH" << QByteArray("01;23;2;\r");
        row("Ambos") << 0 << QVariantMap {} << kFriday << "resetAmbos" << QByteArray("01;23;3;\r");
        row("Receber Valor") << 0 << QVariantMap {} << kFriday << "receberValor"
                             << QByteArray("01;24;\r");
        row("Verificar") << 0 << QVariantMap {} << kFriday << "verificarVersao"
                         << QByteArray("01;29;\r");
    }

    void packets()
    {
        QFETCH(int, model);
        QFETCH(QVariantMap, inputs);
        QFETCH(QDateTime, now);
        QFETCH(QString, command);
        QFETCH(QByteArray, expected);

        Fixture f;
        f.clock.setNow(now);
        f.chooseModel(model);
        for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
            f.settings.setValue(keyNamed(it.key()), it.value());
        f.startSerial();

        const Command &c = commandTable().value(command);
        QVERIFY(c.press);
        QCOMPARE(Win1252::encode(c.packet(f.commands)), expected);
        c.press(f.commands);
        QCOMPARE(f.ports[0]->written, expected);
        QVERIFY(f.ports[1]->written.isEmpty());
        QVERIFY(f.op.shown.isEmpty());
    }

    void unknownCounterSendsNothing()
    {
        Fixture f;
        f.startSerial();
        // Both warnings are announced before the calls that cause them: building the packet for 0
        // and sending for 4, the neighbours of the valid 1 to 3. QtTest fails the test if either
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, "no counter 0 to reset");
        QTest::ignoreMessage(QtWarningMsg, "no counter 4 to reset");
        QVERIFY(f.commands.resetarContadoresPacket(0).isEmpty());
        f.commands.resetarContadores(4);
        QVERIFY(f.ports[0]->written.isEmpty());
    }

    void verificarShowsTheUnknownVersionFirst()
    {
        Fixture f;
        f.startSerial();
        f.settings.setText(Key::lblVerFirmware, QStringLiteral("3.1.07"));
        f.commands.verificarVersao();
        QCOMPARE(f.settings.text(Key::lblVerFirmware), QStringLiteral("2.2.XX"));
        QCOMPARE(f.ports[0]->written, QByteArray("01;29;\r"));
        // The other commands leave the field alone.
        f.settings.setText(Key::lblVerFirmware, QStringLiteral("3.1.07"));
        f.commands.receberValor();
        QCOMPARE(f.settings.text(Key::lblVerFirmware), QStringLiteral("3.1.07"));
    }

    void secondSerialTerminalGetsItsOwnPrefix()
    {
        Fixture f;
        f.settings.setFlag(Key::ckHabTer1, false);
        f.settings.setFlag(Key::ckHabTer2, true);
        f.settings.setText(Key::edEquipamento2, QStringLiteral("12"));
        f.settings.setIndex(Key::cbTerminal, 1);
        f.link.terminalChoiceChanged();
        f.link.btIniciarClick();
        QVERIFY(f.ports[1]->isOpen());
        f.ports[1]->written.clear();

        f.commands.receberValor();
        f.commands.releAuxiliar();
        QCOMPARE(f.ports[1]->written, QByteArray("12;24;\r12;06;10;\r"));
        QVERIFY(f.ports[0]->written.isEmpty());
    }

    void closedPortShowsTheSendError()
    {
        // Nothing checks that communication runs: the packet is tried and the port refuses.
        Fixture f;
        f.commands.bloquear();
        // The link was never started in this test. One refused packet must give exactly one
        // message, and the count is checked before shown[0] is read.
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].title, QStringLiteral("Atenção"));
        QCOMPARE(f.op.shown[0].text,
            QStringLiteral("Erro ao enviar os dados, verifique se a porta está aberta,\n"
                           "ou se já está sendo utilizada."));
        QVERIFY(f.ports[0]->written.isEmpty());
    }

    void reachesTheAddressedTcpTerminal()
    {
        Fixture f;
        f.settings.setIndex(Key::cbInterface, 1);
        f.settings.setText(Key::edPortaTCP, QStringLiteral("0"));
        f.link.btIniciarClick();
        QVERIFY(f.link.isRunning());
        const quint16 port = f.link.listeningPort();

        RawTerminal first;
        RawTerminal second;
        // Two terminals told apart by their loopback address.
        if (!second.socket.bind(QHostAddress(QStringLiteral("127.0.0.2"))))
            QSKIP("this machine cannot bind 127.0.0.2");
        QVERIFY(first.connectTo(port));
        QTRY_COMPARE_WITH_TIMEOUT(f.link.connectedTerminals().size(), 1, kWaitMs);
        QVERIFY(second.connectTo(port));
        QTRY_COMPARE_WITH_TIMEOUT(f.link.connectedTerminals().size(), 2, kWaitMs);
        QCOMPARE(f.link.connectedTerminals(), QStringList({ "127.0.0.1", "127.0.0.2" }));

        f.link.setTerminalPrefix(QStringLiteral("05"));
        f.settings.setText(Key::edIP, QStringLiteral("127.0.0.2"));
        f.commands.resetarContadores(2);
        f.settings.setText(Key::edIP, QStringLiteral("127.0.0.1"));
        f.commands.receberValor();

        // Each terminal also gets the clock a second after it connected, behind our packet
        // in its stream: once that is in, a packet sent to the wrong terminal would be too.
        const QByteArray clock = "05;01;15;03;24;14;05;09;06;\r";
        const QByteArray &toFirst = first.received;
        const QByteArray &toSecond = second.received;
        QTRY_VERIFY_WITH_TIMEOUT(toSecond.contains("05;23;2;\r"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(toFirst.contains("05;24;\r"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(toSecond.contains(clock), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(toFirst.contains(clock), kWaitMs);
        QVERIFY(!toFirst.contains("05;23;"));
        QVERIFY(!toSecond.contains("05;24;"));
        QVERIFY(f.op.shown.isEmpty());
    }
};

QTEST_MAIN(TestDirectCommands)
#include "tst_directcommands.moc"
