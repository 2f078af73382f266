// Discovery end to end: the finder core against simulated modules on loopback UDP.
#include "FinderTestSupport.h"
#include "FinderTexts.h"

#include <QtTest>

Q_DECLARE_METATYPE(SimulatedModuleConfig)

namespace
{

// The simulator and the finder must be given the same two ports, or they do not hear each other.
constexpr quint16 kTibboPort = 47101;
constexpr quint16 kSafeSoftPort = 47102;
// How long a wait lasts before it expires. It adds directly to the running time: a discovery with
// prompt answers spends two of these, 600 ms.
constexpr int kWaitMs = 300;

// Looks a row up by address, so the tests do not depend on the order of the replies. The pointer
// leads into the table and is to be used before the next discovery empties it; null means the
// module is not listed.
const Coletor *rowAt(ColetoresTable &table, const QString &ip)
{
    for (const Coletor &row : table.rows()) {
        if (row.ip == ip)
            return &row;
    }
    return nullptr;
}

const Modulo *moduloAt(ModulosTable &table, const QString &ip)
{
    for (const Modulo &row : table.rows()) {
        if (row.ip == ip)
            return &row;
    }
    return nullptr;
}

QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

Progress searching(const QString &text)
{
    return { u8("Procurando módulos… ") + text, 0, 0, true };
}

} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void findsBothKindsWithTheirSettings()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        // The three Tibbo modules differ in how they report DHCP: off by default here, on in the
        // second, and not reported in the third. Each state has its own text in the table.
        auto zpt = tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2");
        auto tormida = tibboModule(
            "127.0.0.31", "0.36.119.1.2.4", "Tormida 3", SimulatedModuleConfig::Dhcp::On);
        tormida.mask = "255.255.0.0";
        tormida.gateway = "127.0.0.254";
        tormida.destination.clear(); // "GDI" gets "D"
        auto palvenzo = tibboModule(
            "127.0.0.32", "0.36.119.1.2.5", "Palvenzo", SimulatedModuleConfig::Dhcp::Unreported);
        QVERIFY2(sim.start({ zpt, tormida, palvenzo,
                     safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 2),
                     safeSoftModule("127.0.0.41", "Porta2", "00-11-22-33-44-56", 1) }),
            qPrintable(sim.errorString()));

        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());

        ColetoresTable &tibbo = rig.finder.coletores();
        QCOMPARE(tibbo.size(), 3);
        const Coletor *a = rowAt(tibbo, "127.0.0.30");
        QVERIFY(a);
        // Port and description come from the echo reply: the description joins its last two
        // fields, "Portaria" and "ZPT Coletor 2". The gateway, mask and destination come from the
        // queries that follow.
        QCOMPARE(*a,
            (Coletor { "127.0.0.30", "0.36.119.1.2.3", "1001", "Desativado",
                "Portaria - ZPT Coletor 2", "127.0.0.1", "255.255.255.0", "127.0.0.2" }));
        const Coletor *b = rowAt(tibbo, "127.0.0.31");
        QVERIFY(b);
        // The bare "D" leaves the destination empty without disturbing the gateway and mask read
        // before it.
        QCOMPARE(*b,
            (Coletor { "127.0.0.31", "0.36.119.1.2.4", "1001", "Ativado", "Portaria - Tormida 3",
                "127.0.0.254", "255.255.0.0", "" }));
        const Coletor *c = rowAt(tibbo, "127.0.0.32");
        QVERIFY(c);
        QCOMPARE(c->DHCP, QString::fromUtf8("Não Obitido"));

        ModulosTable &safe = rig.finder.modulos();
        QCOMPARE(safe.size(), 2);
        QCOMPARE(*moduloAt(safe, "127.0.0.40"),
            (Modulo { "127.0.0.40", "Porta1", "00-11-22-33-44-55" }));
        QCOMPARE(*moduloAt(safe, "127.0.0.41"),
            (Modulo { "127.0.0.41", "Porta2", "00-11-22-33-44-56" }));

        // The count takes both tables together: 3 Tibbo and 2 SafeSoft modules.
        QCOMPARE(rig.finder.statusText(), s(u" 5 equipamento(s) encotrado(s)"));
        QVERIFY(rig.op.shown.isEmpty());
        // Prompt answers: the echo phase and the SafeSoft phase each end with one wait.
        QCOMPARE(rig.finder.discovery().figures().expiredWaits, 2);

        // What the modules heard: the two broadcasts and, per Tibbo module, its four queries.
        QStringList heard = sim.receivedLines();
        QCOMPARE(heard.first(), QStringLiteral("127.255.255.255 X"));
        QCOMPARE(heard.last(), QStringLiteral("127.255.255.255 Discovery: Who is out there?"));
        // Without the first and the last line, the two broadcasts, 3 modules times 4 queries leave
        // 12 lines.
        heard = heard.mid(1, heard.size() - 2);
        QStringList expected;
        // Comparing in table order fixes the sequence: a module gets all four queries before the
        // next one is asked.
        for (const Coletor &row : tibbo.rows()) {
            for (const char *q : { "L591470", "GNM", "GGI", "GDI" })
                expected.append(row.ip + u' ' + QLatin1String(q));
        }
        QCOMPARE(heard, expected);
        QCOMPARE(rig.finder.logs().tibbo.size(), 3);
        // The log keeps the sender's address and the reply as it came, before it is split into
        // columns.
        QVERIFY(rig.finder.logs().tibbo.contains(
            "127.0.0.30 A0.36.119.1.2.3/1001/000M/0/Portaria/ZPT Coletor 2"));
        QCOMPARE(rig.finder.logs().safeSoft.size(), 2);
    }

    void moduleFaults_data()
    {
        // The failure travels as a plain int and is cast back to ModuleFailure in the test.
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("valuesRead");
        QTest::addColumn<int>("queriesHeard"); // by the faulty module
        QTest::addColumn<int>("expiredWaits");

        // A refusal is still an answer, so the queries go on without any wait running out: 4
        // heard, and only the 2 waits that end the phases.
        QTest::newRow("login refused: still asked, nothing read")
            << int(ModuleFailure::RefuseLogin) << true << false << 4 << 2;
        // A module that is not listed is not queried, hence 0.
        QTest::newRow("silent: not listed")
            << int(ModuleFailure::Silent) << false << false << 0 << 2;
        QTest::newRow("garbage: not listed")
            << int(ModuleFailure::Garbage) << false << false << 0 << 2;
        // The module answers the broadcast and then nothing: 2 waits for the phases and 1 for each
        // of its 4 queries, 6 in all.
        QTest::newRow("queries lost: each one waits")
            << int(ModuleFailure::EchoOnly) << true << false << 4 << 2 + 4;
        // Garbage ahead of an answer must neither be taken for it nor use up the wait: the values
        // are read and no extra wait expires.
        QTest::newRow("garbage before each answer is skipped")
            << int(ModuleFailure::Noisy) << true << true << 4 << 2;
    }

    void moduleFaults()
    {
        QFETCH(int, failure);
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        auto faulty = tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2");
        faulty.failure = ModuleFailure(failure);
        // The faulty module comes first and so has index 0, which the count of heard queries below
        // relies on. The healthy one after it shows whether the fault spreads.
        QVERIFY(sim.start({ faulty, tibboModule("127.0.0.33", "0.36.119.1.2.9", "ZPT Coletor 9"),
            safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 2) }));

        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());

        QFETCH(bool, listed);
        QFETCH(bool, valuesRead);
        ColetoresTable &tibbo = rig.finder.coletores();
        QCOMPARE(tibbo.size(), listed ? 2 : 1);
        const Coletor *row = rowAt(tibbo, "127.0.0.30");
        QCOMPARE(row != nullptr, listed);
        if (row) {
            // An unread value stays empty; the row itself is kept, since the echo reply was enough
            // to list the module.
            QCOMPARE(row->netmask, valuesRead ? QStringLiteral("255.255.255.0") : QString());
            QCOMPARE(row->gateway, valuesRead ? QStringLiteral("127.0.0.1") : QString());
            QCOMPARE(row->ipDestino, valuesRead ? QStringLiteral("127.0.0.2") : QString());
        }
        // The healthy module is read in full whatever its neighbour does.
        const Coletor *healthy = rowAt(tibbo, "127.0.0.33");
        QVERIFY(healthy);
        QCOMPARE(healthy->netmask, QStringLiteral("255.255.255.0"));
        QCOMPARE(healthy->ipDestino, QStringLiteral("127.0.0.2"));
        QCOMPARE(rig.finder.modulos().size(), 1);

        int heard = 0;
        // Counts what was sent to the faulty module alone. The broadcasts are not among it, as the
        // silent case expects 0.
        for (const ModuleSimulator::Received &r : sim.received())
            heard += r.module == 0 ? 1 : 0;
        QTEST(heard, "queriesHeard");
        QTEST(rig.finder.discovery().figures().expiredWaits, "expiredWaits");
        QVERIFY(rig.op.shown.isEmpty());
        // The 1 added is the SafeSoft module, which is found in every case.
        QCOMPARE(rig.finder.statusText(),
            QStringLiteral(" %1").arg(tibbo.size() + 1) + s(u" equipamento(s) encotrado(s)"));
    }

    // The progress line counts the modules as they answer, names the one whose settings are
    // being read, and at the end says how many were found.
    void countsTheModulesAsTheyAnswer()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2"),
            tibboModule("127.0.0.31", "0.36.119.1.2.4", "Tormida 3"),
            tibboModule("127.0.0.32", "0.36.119.1.2.5", "Palvenzo"),
            safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 2),
            safeSoftModule("127.0.0.41", "Porta2", "00-11-22-33-44-56", 1) }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QList<Progress> shown;
        connect(&rig.finder, &Finder::progressChanged, this,
            [&] { shown.append(rig.finder.progress()); });
        QVERIFY(rig.discover());

        // The rows are in the order the modules answered.
        QCOMPARE(rig.finder.coletores().size(), 3);
        const auto reading = [&](int row) {
            return searching(u8("3 responderam; lendo a configuração de %1 (%2 de 3)…")
                                 .arg(rig.finder.coletores().at(row).ip)
                                 .arg(row + 1));
        };
        const QList<Progress> expected { searching(u8("nenhum respondeu ainda")),
            searching(u8("1 respondeu")), searching(u8("2 responderam")),
            searching(u8("3 responderam")), reading(0), reading(1), reading(2),
            searching(u8("3 responderam")), searching(u8("4 responderam")),
            searching(u8("5 responderam")),
            Progress { u8("Busca concluída: 5 módulos encontrados (3 Tibbo, 2 SafeSoft).") } };
        QCOMPARE(shown, expected);
    }

    void saysHowManyWereFound_data()
    {
        QTest::addColumn<QList<SimulatedModuleConfig>>("modules");
        QTest::addColumn<QString>("found");
        QTest::newRow("none") << QList<SimulatedModuleConfig> {}
                              << u8("Busca concluída: nenhum módulo encontrado.");
        QTest::newRow("one") << QList { safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55",
            2) } << u8("Busca concluída: 1 módulo encontrado (0 Tibbo, 1 SafeSoft).");
        // A module that answers only the echo still counts as found.
        auto lost = tibboModule("127.0.0.31", "0.36.119.1.2.4", "Tormida 3");
        lost.failure = ModuleFailure::EchoOnly;
        QTest::newRow("two kinds")
            << QList { tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2"), lost,
                   safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 1) }
            << u8("Busca concluída: 3 módulos encontrados (2 Tibbo, 1 SafeSoft).");
    }

    void saysHowManyWereFound()
    {
        QFETCH(QList<SimulatedModuleConfig>, modules);
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start(modules));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QSignalSpy progress(&rig.finder, &Finder::progressChanged);
        rig.finder.ToolButton2Click();
        QVERIFY(rig.finder.progress().running);
        QSignalSpy done(&rig.finder, &Finder::discoveryFinished);
        QVERIFY(done.wait(15000));
        QFETCH(QString, found);
        QCOMPARE(rig.finder.progress(), (Progress { found, 0, 0, false }));
        // A running line, counts as they came, and the end.
        QVERIFY(progress.count() >= 2 + int(modules.size()));
    }

    void noModuleGivesZero()
    {
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QSignalSpy status(&rig.finder, &Finder::statusTextChanged);
        QVERIFY(rig.discover());
        QCOMPARE(rig.finder.coletores().size(), 0);
        QCOMPARE(rig.finder.modulos().size(), 0);
        QCOMPARE(rig.finder.statusText(), s(u" 0 equipamento(s) encotrado(s)"));
        // The status text changes once for the whole discovery, not once per phase.
        QCOMPARE(status.count(), 1);
        QCOMPARE(rig.finder.discovery().figures().expiredWaits, 2);
        // With nobody answering, both phases last their full wait, so at least 600 ms must pass.
        QVERIFY(rig.finder.discovery().figures().elapsedMs >= 2 * kWaitMs);
        QVERIFY(rig.op.shown.isEmpty());
    }

    // A new discovery starts from empty tables: a module that went away is gone.
    void tablesHoldOnlyTheLastDiscovery()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2"),
            safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 1) }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        QVERIFY(rig.discover());
        QCOMPARE(rig.finder.coletores().size(), 1);
        // The indexes are positions in the list given to start(): 0 is the Tibbo module and 1 the
        // SafeSoft one. Both stop answering while the same finder, with its filled tables, runs
        // again.
        sim.setFailure(0, ModuleFailure::Silent);
        sim.setFailure(1, ModuleFailure::Silent);
        QVERIFY(rig.discover());
        QCOMPARE(rig.finder.coletores().size(), 0);
        QCOMPARE(rig.finder.modulos().size(), 0);
        QCOMPARE(rig.finder.statusText(), s(u" 0 equipamento(s) encotrado(s)"));
    }

    void socketFailureStillRunsSafeSoft()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        QVERIFY(sim.start({ safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 2) }));
        FinderRig rig(kTibboPort, kSafeSoftPort, kWaitMs);
        rig.settings.overrideTibboPort(0); // no datagram can go to port 0
        // These must come before the discovery. They also make the test fail if either warning
        // does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot send"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Tibbo phase ended"));
        // The discovery still finishes: the failure ends only the Tibbo phase and is told to the
        // operator once.
        QVERIFY(rig.discover());
        QCOMPARE(rig.op.shown.size(), 1);
        QCOMPARE(rig.op.shown[0].title, s(FinderTexts::kAtencao));
        QCOMPARE(rig.op.shown[0].text, s(FinderTexts::kErroAtualizacao));
        QCOMPARE(rig.finder.modulos().size(), 1);
        QCOMPARE(rig.finder.statusText(), s(u" 1 equipamento(s) encotrado(s)"));
        // The busy cursor of "Atualizar" went off before the SafeSoft phase, once.
        QCOMPARE(rig.op.busyChanges, (QList<bool> { true, false }));
    }

    // Busy cursor on for "Atualizar" and activation, never for the timer; the refresh timer
    // runs again once "Atualizar" is done.
    void busyCursorAndTimer()
    {
        FinderRig rig(kTibboPort, kSafeSoftPort, 50);
        // FormCreate is what starts the refresh timer; the list of interfaces is given, so the
        // test does not depend on those of the machine.
        rig.finder.FormCreate(interfacesAt({ localInterface("lo", "127.0.0.1") }));
        QVERIFY(rig.finder.refreshTimer().isActive());
        QCOMPARE(rig.finder.refreshTimer().interval(), 30000);

        QSignalSpy done(&rig.finder, &Finder::discoveryFinished);
        rig.finder.ToolButton2Click();
        // The click returns while the discovery is still running, so the stopped timer and the
        // cursor can be checked before the wait.
        QVERIFY(!rig.finder.refreshTimer().isActive());
        QCOMPARE(rig.op.busyChanges, (QList<bool> { true }));
        QVERIFY(done.wait(5000));
        QCOMPARE(rig.op.busyChanges, (QList<bool> { true, false }));
        QVERIFY(rig.finder.refreshTimer().isActive());

        // The tick is called directly instead of waiting 30 seconds for it. The list of cursor
        // changes must stay as the click left it.
        rig.finder.Timer1Timer();
        QVERIFY(done.wait(5000));
        QCOMPARE(rig.op.busyChanges, (QList<bool> { true, false }));

        rig.finder.FormActivate();
        QVERIFY(done.wait(5000));
        QCOMPARE(rig.op.busyChanges, (QList<bool> { true, false, true, false }));
        // One discovery for each of the three requests, with none started by the timer in between.
        QCOMPARE(done.count(), 3);
    }

    // Never two discoveries over the same tables: ticks and activations meanwhile are dropped,
    // "Atualizar" presses make one more discovery after the running one.
    void requestsDuringADiscovery_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("discoveries");
        QTest::newRow("timer ticks are ignored") << "tick" << 1;
        QTest::newRow("activations are ignored") << "activate" << 1;
        QTest::newRow("Atualizar presses make one more") << "atualizar" << 2;
    }

    void requestsDuringADiscovery()
    {
        QFETCH(QString, request);
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        auto slow = tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2");
        // Its four lost queries take 600 ms at 150 ms each, which leaves time to send requests in
        // the middle.
        slow.failure = ModuleFailure::EchoOnly; // four lost queries: the discovery lasts
        QVERIFY(sim.start({ slow }));
        FinderRig rig(kTibboPort, kSafeSoftPort, 150);
        QSignalSpy started(&rig.finder, &Finder::discoveryStarted);
        QSignalSpy finished(&rig.finder, &Finder::discoveryFinished);
        rig.finder.Timer1Timer();
        QCOMPARE(started.count(), 1);
        // Waits until the module is being queried, so that the requests below surely meet a
        // running discovery.
        QTRY_VERIFY_WITH_TIMEOUT(rig.finder.discovery().phase() == Discovery::Phase::Queries, 5000);
        // Three requests, to tell one more discovery from one per request: three presses must give
        // 2 discoveries in all, not 4.
        for (int i = 0; i < 3; ++i) {
            if (request == u"tick")
                rig.finder.Timer1Timer();
            else if (request == u"activate")
                rig.finder.FormActivate();
            else
                rig.finder.ToolButton2Click();
        }
        QFETCH(int, discoveries);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), discoveries, 10000);
        // Nothing more follows.
        QVERIFY(!finished.wait(500));
        // A discovery here takes six waits of 150 ms, longer than the 500 ms above, so one that
        // had begun but not ended would be seen only in this count.
        QCOMPARE(started.count(), discoveries);
        int echoes = 0;
        // Counts the echo broadcasts on the modules' side, which shows that the dropped requests
        // sent nothing either.
        for (const QString &line : sim.receivedLines())
            echoes += line == u"127.255.255.255 X" ? 1 : 0;
        QCOMPARE(echoes, discoveries);
        QCOMPARE(rig.finder.coletores().size(), 1);
        // FormCreate was not called, so nothing had started the timer; only the end of an
        // "Atualizar" discovery sets it running.
        QCOMPARE(rig.finder.refreshTimer().isActive(), request == u"atualizar");
    }

    // The window's events keep running during a discovery: a repeating timer ticks all along.
    void neverHoldsTheEventLoop()
    {
        ModuleSimulator sim(kTibboPort, kSafeSoftPort);
        auto slow = tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2");
        slow.failure = ModuleFailure::EchoOnly;
        QVERIFY(sim.start({ slow }));
        FinderRig rig(kTibboPort, kSafeSoftPort, 200);
        int ticks = 0;
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this, [&] {
            // The first tick has no tick before it to measure from, so gaps count from the second
            // on.
            if (ticks > 0)
                longestGap = std::max(longestGap, sinceTick.elapsed());
            ++ticks;
            sinceTick.restart();
        });
        sinceTick.start();
        ticker.start();
        // Runs the event loop until the discovery is over, which is what lets the ticker fire
        // meanwhile.
        QVERIFY(rig.discover());
        ticker.stop();
        // Six waits of 200 ms: well over a hundred ticks, none held up for a whole wait.
        QVERIFY2(ticks >= 60, qPrintable(QString::number(ticks)));
        // The limit lies below one wait: a wait that blocked the loop would leave a gap of at
        // least 200 ms.
        QVERIFY2(longestGap < 150, qPrintable(QString::number(longestGap)));
    }
};

// Sockets, timers and signals need only the core event loop, so no display is needed.
QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
