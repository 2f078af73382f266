// Module settings end to end: the configuration of a simulated module, the exact datagrams it
// receives, and the discovery after it that shows the change; the SafeSoft page.
#include "FinderTestSupport.h"
#include "FinderTexts.h"

#include <QtTest>

// Drives the finder against simulated modules on loopback addresses and compares what goes over
// the wire with what the operator would see. A change runs through one chain: discover,
// double-click a row for a request holding the filled form, edit a copy of that form, and hand
// both to applyConfiguration. The work then goes on in the event loop and ends with a new
// discovery, so signal spies have to exist before that call and the test waits for
// discoveryFinished. Simulator and rig are created inside the tests and meet through the same two
// port numbers.
Q_DECLARE_METATYPE(SimulatedModuleConfig)

namespace
{

constexpr quint16 kTibboPort = 47111;
constexpr quint16 kSafeSoftPort = 47112;
constexpr int kWaitMs = 150;
// A marker rather than an empty text, because an empty text would be taken as a value and clear
// the field.
const QString kKeep = QStringLiteral("=");

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

SimulatedModuleConfig zpt()
{
    return tibboModule("127.0.0.50", "0.36.119.5.0.1", "ZPT Coletor 5");
}

// What the modules heard up to the broadcast that begins the next discovery.
QStringList heardBeforeDiscovery(const ModuleSimulator &sim)
{
    QStringList heard;
    for (const QString &line : sim.receivedLines()) {
        if (line == u"127.255.255.255 X")
            break;
        heard.append(line);
    }
    return heard;
}

// The message that ends a change of the module of these tests.
QString ended(const QString &how)
{
    return QStringLiteral("Módulo 0.36.119.5.0.1 (127.0.0.50): ") + how;
}

QString done(const QString &at)
{
    return ended(
        QStringLiteral("configuração concluída; o módulo responde em %1 com a nova configuração.")
            .arg(at));
}

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// Writes the datagrams in the form the simulator uses (address, space, content), so that one
// expected list serves for both sides.
QStringList sentLines(const ConfigurationSender &sender)
{
    QStringList lines;
    for (const OutgoingDatagram &d : sender.sent())
        lines.append(d.to + u' ' + QString::fromLatin1(d.content));
    return lines;
}

} // namespace

class TestSettingsChange : public QObject
{
    Q_OBJECT

private slots:
    void changes_data()
    {
        QTest::addColumn<SimulatedModuleConfig>("module");
        // "=" keeps what the window was filled with.
        QTest::addColumn<QString>("dhcp");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("ipComp");
        QTest::addColumn<QStringList>("datagrams");
        // The row of the discovery that follows: ip, DHCP, netmask, gateway, ipDestino.
        QTest::addColumn<QStringList>("after");
        // The message that ends the change.
        QTest::addColumn<QString>("result");

        const QString at = QStringLiteral("127.0.0.50 ");
        const auto to = [&](const char *what) { return at + QLatin1String(what); };

        QTest::newRow("only the mask")
            << zpt() << kKeep << kKeep << "255.255.0.0" << kKeep << kKeep
            << QStringList { to("L591470"), to("SNM255.255.0.0"), to("E") }
            << QStringList { "127.0.0.50", "Desativado", "255.255.0.0", "127.0.0.1", "127.0.0.2" }
            << done("127.0.0.50");

        QTest::newRow("address and gateway")
            << zpt() << kKeep << "127.0.0.60" << kKeep << "127.0.0.254" << kKeep
            << QStringList { "127.255.255.255 A0.36.119.5.0.1/591470/127.0.0.60",
                   "127.0.0.60 L591470", "127.0.0.60 SGI127.0.0.254", "127.0.0.60 E" }
            << QStringList { "127.0.0.60", "Desativado", "255.255.255.0", "127.0.0.254",
                   "127.0.0.2" }
            << done("127.0.0.60");

        auto unreported = zpt();
        unreported.dhcp = SimulatedModuleConfig::Dhcp::Unreported;
        QTest::newRow("mode not reported forces DHCP")
            << unreported << kKeep << kKeep << kKeep << kKeep << kKeep
            << QStringList { to("L591470"), to("SDH0"), to("E") }
            << QStringList { "127.0.0.50", "Desativado", "255.255.255.0", "127.0.0.1", "127.0.0.2" }
            << done("127.0.0.50");

        QTest::newRow("OK without change: login and close")
            << zpt() << kKeep << kKeep << kKeep << kKeep << kKeep
            << QStringList { to("L591470"), to("E") }
            << QStringList { "127.0.0.50", "Desativado", "255.255.255.0", "127.0.0.1", "127.0.0.2" }
            << done("127.0.0.50");

        QTest::newRow("DHCP on") << zpt() << "Ativado" << kKeep << kKeep << kKeep << kKeep
                                 << QStringList { to("L591470"), to("SDH1"), to("E") }
                                 << QStringList { "127.0.0.50", "Ativado", "255.255.255.0",
                                        "127.0.0.1", "127.0.0.2" }
                                 << done("127.0.0.50");

        QTest::newRow("destination of a ZPT module")
            << zpt() << kKeep << kKeep << kKeep << kKeep << "127.0.0.99"
            << QStringList { to("L591470"), to("SDI127.0.0.99"), to("E") }
            << QStringList { "127.0.0.50", "Desativado", "255.255.255.0", "127.0.0.1",
                   "127.0.0.99" }
            << done("127.0.0.50");

        auto tormida = zpt();
        tormida.device = "Tormida 3";
        QTest::newRow("a Tormida module never gets SDI")
            << tormida << kKeep << kKeep << "255.0.0.0" << kKeep << "127.0.0.99"
            << QStringList { to("L591470"), to("SNM255.0.0.0"), to("E") }
            << QStringList { "127.0.0.50", "Desativado", "255.0.0.0", "127.0.0.1", "127.0.0.2" }
            << done("127.0.0.50");

        QTest::newRow("everything at once, in order")
            << zpt() << "Ativado"
            << "127.0.0.61"
            << "255.255.0.0"
            << "127.0.0.254"
            << "127.0.0.98"
            << QStringList { "127.255.255.255 A0.36.119.5.0.1/591470/127.0.0.61",
                   "127.0.0.61 L591470", "127.0.0.61 SNM255.255.0.0", "127.0.0.61 SGI127.0.0.254",
                   "127.0.0.61 SDI127.0.0.98", "127.0.0.61 SDH1", "127.0.0.61 E" }
            << QStringList { "127.0.0.61", "Ativado", "255.255.0.0", "127.0.0.254", "127.0.0.98" }
            << done("127.0.0.61");

        // A refusal changes nothing of what goes out: the same datagrams, and the next discovery
        // shows that nothing changed (nor could be read); the message names what was refused.
        auto refusing = zpt();
        refusing.failure = ModuleFailure::RefuseLogin;
        QTest::newRow("a module that refuses the login")
            << refusing << kKeep << kKeep << "255.255.0.0" << kKeep << kKeep
            << QStringList { to("L591470"), to("SNM255.255.0.0"), to("E") }
            << QStringList { "127.0.0.50", "Desativado", "", "", "" }
            << ended(u8("o módulo em 127.0.0.50, porta 47111, recusou a senha de acesso; a "
                        "configuração não foi concluída."));
    }

    void changes()
    {
        QFETCH(SimulatedModuleConfig, module);
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY2(sim.start({ module }), qPrintable(sim.errorString()));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        QCOMPARE(rig.finder.coletores().size(), 1);
        QVERIFY(rig.finder.refreshTimer().isActive());

        const std::optional<ConfigurationRequest> request = rig.finder.DBGridEh1DblClick(0);
        QVERIFY(request);
        QVERIFY(!rig.finder.refreshTimer().isActive());

        ConfigurationForm form = request->initial;
        const auto take = [](QString &field, const QString &value) {
            if (value != kKeep)
                field = value;
        };
        QFETCH(QString, dhcp);
        QFETCH(QString, ip);
        QFETCH(QString, mascara);
        QFETCH(QString, gateway);
        QFETCH(QString, ipComp);
        take(form.dhcp, dhcp);
        take(form.ip, ip);
        take(form.mascara, mascara);
        take(form.gateway, gateway);
        take(form.ipComp, ipComp);

        sim.clearReceived();
        rig.op.busyChanges.clear();
        QSignalSpy configured(&rig.finder, &Finder::configurationFinished);
        QSignalSpy discovered(&rig.finder, &Finder::discoveryFinished);
        QVERIFY(rig.finder.applyConfiguration(*request, form));
        QVERIFY(rig.op.busy);
        QVERIFY(rig.finder.isBusy());
        QVERIFY(discovered.wait(15000));
        QCOMPARE(configured.count(), 1);
        QCOMPARE(configured[0][0].toBool(), true);

        QFETCH(QStringList, datagrams);
        QCOMPARE(heardBeforeDiscovery(sim), datagrams);
        QCOMPARE(sentLines(rig.finder.sender()), datagrams);
        // One message, once the discovery has shown what the module did.
        QFETCH(QString, result);
        QCOMPARE(rig.op.shown.size(), 1);
        QCOMPARE(rig.op.shown[0].title, u8("Configuração do módulo"));
        QCOMPARE(rig.op.shown[0].text, result);
        QCOMPARE(rig.finder.progress(), (Progress { result, 0, 0, false }));

        QCOMPARE(rig.finder.coletores().size(), 1);
        const Coletor &row = rig.finder.coletores().at(0);
        QFETCH(QStringList, after);
        QCOMPARE(
            (QStringList { row.ip, row.DHCP, row.netmask, row.gateway, row.ipDestino }), after);
        // The busy cursor from the change to the end of the Tibbo phase of the discovery after
        // it, and the refresh timer running again.
        QCOMPARE(rig.op.busyChanges.first(), true);
        QCOMPARE(rig.op.busyChanges.last(), false);
        QVERIFY(!rig.op.busy);
        QVERIFY(rig.finder.refreshTimer().isActive());
        QVERIFY(!rig.finder.isBusy());
    }

    void unsupportedModelSendsNothing()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ tibboModule("127.0.0.50", "0.36.119.5.0.1", "Leitor 5") }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        sim.clearReceived();
        QVERIFY(!rig.finder.DBGridEh1DblClick(0));
        QCOMPARE(rig.op.shown.size(), 1);
        QCOMPARE(rig.op.shown[0].title, s(FinderTexts::kAtencao));
        QCOMPARE(rig.op.shown[0].text, s(FinderTexts::kOpcaoNaoDisponivel));
        // The refresh timer stays stopped until the next "Atualizar".
        QVERIFY(!rig.finder.refreshTimer().isActive());
        QVERIFY(!rig.finder.isBusy());
        QVERIFY(sim.received().isEmpty());
    }

    // No simulator is started, so the discovery ends with an empty grid and row 0 does not exist.
    // There is no message, but the double-click stops the timer all the same.
    void noRowNoWindow()
    {
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        QVERIFY(rig.finder.refreshTimer().isActive());
        QVERIFY(!rig.finder.DBGridEh1DblClick(0));
        QVERIFY(rig.op.shown.isEmpty());
        QVERIFY(!rig.finder.refreshTimer().isActive());
    }

    void refusedDuringADiscovery()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ zpt() }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        QSignalSpy done(&rig.finder, &Finder::discoveryFinished);
        rig.finder.Timer1Timer();
        QVERIFY(rig.finder.isBusy());
        QVERIFY(!rig.finder.DBGridEh1DblClick(0));
        // Refused without a trace: the timer keeps running.
        QVERIFY(rig.finder.refreshTimer().isActive());
        QVERIFY(done.wait(5000));
        QVERIFY(rig.finder.DBGridEh1DblClick(0));
    }

    void sendFailureIsReportedAndDiscoveryFollows()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ zpt() }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        const auto request = rig.finder.DBGridEh1DblClick(0);
        QVERIFY(request);
        rig.settings.overrideTibboPort(0); // nothing can be sent to port 0
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot send"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settings change stopped"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot send"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Tibbo phase ended"));
        QSignalSpy configured(&rig.finder, &Finder::configurationFinished);
        QSignalSpy discovered(&rig.finder, &Finder::discoveryFinished);
        QList<Progress> shown;
        connect(&rig.finder, &Finder::progressChanged, this,
            [&] { shown.append(rig.finder.progress()); });
        QVERIFY(rig.finder.applyConfiguration(*request, request->initial));
        QVERIFY(discovered.wait(10000));
        // Nothing went out, so no step was shown; the line says the sending stopped.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.first(),
            (Progress { u8("Módulo 0.36.119.5.0.1: o envio parou num erro; procurando o módulo "
                           "para conferir…"),
                0, 2, true }));
        QCOMPARE(configured.count(), 1);
        QCOMPARE(configured[0][0].toBool(), false);
        QVERIFY(rig.finder.sender().sent().empty());
        // One message for the change, one for the discovery that still followed it, and the one
        // that ends the change, naming where it could not send.
        QCOMPARE(rig.op.shown.size(), 3);
        QCOMPARE(rig.op.shown[0].text, s(FinderTexts::kErroAtualizacao));
        QCOMPARE(rig.op.shown[1].text, s(FinderTexts::kErroAtualizacao));
        QCOMPARE(rig.op.shown[2].title, u8("Configuração do módulo"));
        const QString &end = rig.op.shown[2].text;
        const QString where = ended(u8("a configuração não foi concluída: não foi possível enviar "
                                       "para 127.0.0.50, porta 0 ("));
        QVERIFY2(end.startsWith(where) && end.endsWith(u8(").")), qPrintable(end));
        // The socket's own words say why.
        QVERIFY2(end.size() > where.size() + 2, qPrintable(end));
        QVERIFY(rig.finder.refreshTimer().isActive());
    }

    // Each datagram shows as it goes out, with its place in the sequence; the discovery after
    // it counts the modules that answer; the end says how the change went.
    void progressOfAChange()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ zpt() }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        const auto request = rig.finder.DBGridEh1DblClick(0);
        QVERIFY(request);
        const ConfigurationForm form { "Ativado", "127.0.0.61", "255.255.0.0", "127.0.0.254",
            "127.0.0.98" };
        QList<Progress> shown;
        connect(&rig.finder, &Finder::progressChanged, this,
            [&] { shown.append(rig.finder.progress()); });
        QSignalSpy discovered(&rig.finder, &Finder::discoveryFinished);
        QVERIFY(rig.finder.applyConfiguration(*request, form));
        QVERIFY(discovered.wait(15000));

        const auto step = [](const char *text, int n) {
            return Progress { u8("Módulo 0.36.119.5.0.1: ") + u8(text), n, 7, true };
        };
        const auto searching = [](const char *text) { return Progress { u8(text), 0, 0, true }; };
        const QList<Progress> expected {
            step(
                "enviando o novo endereço 127.0.0.61 (broadcast 127.255.255.255, porta 47111)…", 1),
            step("entrando com a senha do módulo em 127.0.0.61, porta 47111…", 2),
            step("gravando a máscara de rede 255.255.0.0…", 3),
            step("gravando o gateway 127.0.0.254…", 4),
            step("gravando o endereço IP do computador 127.0.0.98…", 5),
            step("ativando o DHCP…", 6),
            step("encerrando a configuração…", 7),
            step("configuração enviada; procurando o módulo para conferir…", 7),
            searching("Procurando módulos… nenhum respondeu ainda"),
            searching("Procurando módulos… 1 respondeu"),
            searching("Procurando módulos… 1 respondeu; lendo a configuração de 127.0.0.61 (1 de "
                      "1)…"),
            searching("Procurando módulos… 1 respondeu"),
            Progress { done("127.0.0.61"), 0, 0, false },
        };
        QCOMPARE(shown, expected);
        QCOMPARE(rig.op.shown.size(), 1);
        QCOMPARE(rig.op.shown[0].text, done("127.0.0.61"));
    }

    // What the message says when the module does not do what it was told; each case changes
    // the simulated module at the moment given.
    void endMessageNamesWhatWentWrong_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("beforeSending"); // else once everything has been sent
        QTest::addColumn<QString>("result");
        QTest::newRow("silent to the change") << int(ModuleFailure::Silent) << true
                                              << ended(u8("nenhuma resposta de 127.0.0.50, porta "
                                                          "47111; a configuração não foi "
                                                          "confirmada."));
        QTest::newRow("gone after the change")
            << int(ModuleFailure::Silent) << false
            << ended(u8("a configuração foi enviada, mas o módulo não respondeu à busca seguinte "
                        "(esperado em 127.0.0.50, porta 47111)."));
        QTest::newRow("settings not shown after the change")
            << int(ModuleFailure::RefuseLogin) << false
            << ended(u8("a configuração foi enviada, mas o módulo em 127.0.0.50, porta 47111, "
                        "informa outros valores: máscara de rede sem resposta (esperado "
                        "255.255.0.0); gateway sem resposta (esperado 127.0.0.254)."));
    }

    void endMessageNamesWhatWentWrong()
    {
        QFETCH(int, failure);
        QFETCH(bool, beforeSending);
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ zpt() }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        const auto request = rig.finder.DBGridEh1DblClick(0);
        QVERIFY(request);
        ConfigurationForm form = request->initial;
        form.mascara = "255.255.0.0";
        form.gateway = "127.0.0.254";
        if (beforeSending)
            sim.setFailure(0, ModuleFailure(failure));
        else
            connect(&rig.finder, &Finder::configurationFinished, &sim,
                [&] { sim.setFailure(0, ModuleFailure(failure)); });
        QSignalSpy discovered(&rig.finder, &Finder::discoveryFinished);
        QVERIFY(rig.finder.applyConfiguration(*request, form));
        QVERIFY(discovered.wait(15000));
        QCOMPARE(sentLines(rig.finder.sender()),
            (QStringList { "127.0.0.50 L591470", "127.0.0.50 SNM255.255.0.0",
                "127.0.0.50 SGI127.0.0.254", "127.0.0.50 E" }));
        QFETCH(QString, result);
        QCOMPARE(rig.op.shown.size(), 1);
        QCOMPARE(rig.op.shown[0].title, u8("Configuração do módulo"));
        QCOMPARE(rig.op.shown[0].text, result);
        QVERIFY(!rig.finder.progress().running);
    }

    void aFormThatIsNotAnAddressSendsNothing()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ zpt() }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        auto request = rig.finder.DBGridEh1DblClick(0);
        QVERIFY(request);
        ConfigurationForm form = request->initial;
        // Three parts where an address has four. One such field is enough to refuse the form
        // before a change begins, so the finder is not left busy.
        form.gateway = "127.0.0";
        sim.clearReceived();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not an address"));
        QVERIFY(!rig.finder.applyConfiguration(*request, form));
        QVERIFY(!rig.finder.isBusy());
        // The wait must run out. It also keeps the event loop turning for 450 ms, so a datagram
        // sent by mistake would have time to reach the simulator before the next check.
        QVERIFY(!QSignalSpy(&rig.finder, &Finder::configurationFinished).wait(3 * kWaitMs));
        QVERIFY(sim.received().isEmpty());
    }

    void safeSoftPage_data()
    {
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QString>("opened");
        QTest::newRow("same network: its page opens") << "127.0.0.5"
                                                      << "http://127.0.0.40";
        QTest::newRow("another network: the message") << "192.168.0.5"
                                                      << "";
        QTest::newRow("computer address unknown: the message") << ""
                                                               << "";
    }

    void safeSoftPage()
    {
        QFETCH(QString, computer);
        QFETCH(QString, opened);
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 2) }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        rig.finder.FormCreate(interfacesAt(computer.isEmpty()
                ? QList<LocalInterface>()
                : QList { localInterface("eth0", computer, "255.255.255.0") }));
        QCOMPARE(
            rig.finder.IPComputador(), computer.isEmpty() ? QStringLiteral("0.0.0.0") : computer);
        QCOMPARE(rig.finder.computerAddressText(),
            computer.isEmpty() ? QString() : s(FinderTexts::kIPComputador) + computer);
        QVERIFY(rig.discover());
        QCOMPARE(rig.finder.modulos().size(), 1);

        rig.finder.DBGridEh2DblClick(0);
        if (opened.isEmpty()) {
            QVERIFY(rig.opened.isEmpty());
            QCOMPARE(rig.op.shown.size(), 1);
            QCOMPARE(rig.op.shown[0].title, s(FinderTexts::kAtencao));
            QCOMPARE(rig.op.shown[0].text,
                QString::fromUtf8("A Faixa de ip do módulo está diferente do IP do\r"
                                  "computador. Modifique o IP da placa de rede."));
        } else {
            QCOMPARE(rig.opened.size(), 1);
            QCOMPARE(rig.opened[0].toString(), opened);
            QVERIFY(rig.op.shown.isEmpty());
        }
        // No row, nothing at all.
        rig.finder.DBGridEh2DblClick(1);
        // The sum is the one page or message left from row 0; row 1, past the end, has added
        // neither.
        QCOMPARE(rig.opened.size() + rig.op.shown.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSettingsChange)
#include "tst_settingschange.moc"
