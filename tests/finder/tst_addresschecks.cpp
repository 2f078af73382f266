// The checks of the addresses the modules report (two modules at one address, a module outside
// this computer's network), the tables that carry their results to the grids, and the choice
// of the interface the finder works on, remembered in its settings file. No sockets.
#include "AddressChecks.h"
#include "FinderSettings.h"
#include "IniFile.h"
#include "InterfaceChoice.h"
#include "ModuleTables.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Makes LocalInterface known to the meta-type system, so that interfaceAtStart can carry a
// QList<LocalInterface> as a column of its data table.
Q_DECLARE_METATYPE(LocalInterface)

namespace
{

// The expected texts hold accented letters written as UTF-8 bytes in the source. Decoding them as
// UTF-8 gives the same characters the finder shows, where a Latin-1 reading would turn each accent
// into two characters.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// "ip mac" per module; the mac may be left out (a reply cut short).
std::vector<ReportedAddress> modules(const QStringList &rows)
{
    std::vector<ReportedAddress> out;
    for (const QString &row : rows) {
        const QStringList parts = row.split(u' ');
        out.push_back({ parts.value(0), parts.value(1) });
    }
    return out;
}

// "address/mask", or empty for a computer whose address is not known.
std::optional<LocalInterface> network(const QString &text)
{
    // Splitting an empty text still gives one part, so without this return the read of parts[1]
    // below would run past the end. Any other text must hold a slash.
    if (text.isEmpty())
        return std::nullopt;
    const QStringList parts = text.split(u'/');
    return LocalInterface { QStringLiteral("eth0"), QStringLiteral("eth0"), QHostAddress(parts[0]),
        QHostAddress(parts[1]) };
}

// Per module: "D" another module reports its address, "O" outside the network, "-" neither.
QStringList flags(const std::vector<AddressCheck> &checks)
{
    // One text per check, in the order of the checks, so a whole result compares against a plain
    // list. D is added before O, which makes a row with both flags read "DO".
    QStringList out;
    for (const AddressCheck &check : checks) {
        QString f;
        if (check.duplicate)
            f += u'D';
        if (check.outside)
            f += u'O';
        out.append(f.isEmpty() ? QStringLiteral("-") : f);
    }
    return out;
}

Coletor coletorAt(const QString &ip)
{
    // Only the address is filled in; the table test passes its check results separately, so the
    // other fields can stay at their defaults.
    Coletor row;
    row.ip = ip;
    return row;
}

LocalInterface nic(const QString &name, const QString &address, const QString &mask)
{
    // The label differs from the name on purpose of comparison: a lookup or a settings file that
    // used "eth1 (label)" where the name "eth1" belongs would fail the tests below.
    return { name, name + QStringLiteral(" (label)"), QHostAddress(address), QHostAddress(mask) };
}

} // namespace

// Runs the address checks, the tables and the interface choice one after the other without any
// network traffic. The check tests turn short texts into reported addresses and compare the result
// row by row; the table test then feeds such results to the models and watches which rows they
// announce. The interface tests give each case its own temporary settings file, load an
// InterfaceChoice over a FinderSettings, and read the effect back through the settings and through
// the file. No state passes from one test to the next.
class TestAddressChecks : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        // rows and computer are in the text forms that modules() and network() read; expected
        // holds one text of flags() per row, in the same order.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("computer");
        QTest::addColumn<QStringList>("expected");

        // An empty computer becomes nullopt in network(), so the cases that use it look at
        // duplicates alone: no row can be outside an unknown network.
        const QString none;
        QTest::newRow("nothing found")
            << QStringList() << "10.0.0.5/255.255.255.0" << QStringList();
        QTest::newRow("two modules, two addresses") << QStringList { "10.0.0.50 0.36.119.1.2.3",
            "10.0.0.51 0.36.119.1.2.4" } << none << QStringList { "-", "-" };
        QTest::newRow("two modules at one address") << QStringList { "10.0.0.50 0.36.119.1.2.3",
            "10.0.0.50 0.36.119.1.2.4" } << none << QStringList { "D", "D" };
        // Same address and same hardware address is one module heard twice, not a conflict.
        QTest::newRow("one module that answered twice") << QStringList { "10.0.0.50 0.36.119.1.2.3",
            "10.0.0.50 0.36.119.1.2.3" } << none << QStringList { "-", "-" };
        // The parts are decimal numbers whatever zeros lead them: 036 is 36, as in the first row.
        // Read as octal it would be 30, and one module would be flagged against itself.
        QTest::newRow("one module, its hardware address once with leading zeros")
            << QStringList { "10.0.0.50 0.36.119.1.2.3", "10.0.0.50 000.036.119.001.002.003" }
            << none << QStringList { "-", "-" };
        // The repeated module is flagged in both its rows, because each of them meets a different
        // hardware address at 10.0.0.50.
        QTest::newRow("one module twice and another one at its address: all three") << QStringList {
            "10.0.0.50 0.36.119.1.2.3", "10.0.0.50 0.36.119.1.2.3", "10.0.0.50 0.36.119.1.2.4"
        } << none << QStringList { "D", "D", "D" };
        // The two rows that clash are not neighbours, so comparing a row only with the one before
        // it would miss them.
        QTest::newRow("a pair among three addresses") << QStringList { "10.0.0.50 0.36.119.1.2.3",
            "10.0.0.51 0.36.119.1.2.4", "10.0.0.50 0.36.119.1.2.5" }
                                                      << none << QStringList { "D", "-", "D" };
        // The row without a hardware address may come from the same module as the other one, so it
        // cannot count as a second module.
        QTest::newRow("a reply without hardware address proves nothing")
            << QStringList { "10.0.0.50", "10.0.0.50 0.36.119.1.2.3" } << none
            << QStringList { "-", "-" };
        // Here the other two rows already prove a clash at the address, and the incomplete row is
        // part of it whichever module sent it.
        QTest::newRow("beside two different ones, it is flagged with them")
            << QStringList { "10.0.0.50", "10.0.0.50 0.36.119.1.2.3", "10.0.0.50 0.36.119.1.2.4" }
            << none << QStringList { "D", "D", "D" };
        QTest::newRow("a Tibbo and a SafeSoft module at one address")
            << QStringList { "10.0.0.50 0.36.119.1.2.3", "10.0.0.50 00-11-22-33-44-55" } << none
            << QStringList { "D", "D" };
        // The dotted form is decimal and the dashed one hexadecimal: 36 is 0x24 and 119 is 0x77,
        // so 0.36.119.1.2.3 and 00-24-77-01-02-03 are the same six bytes.
        QTest::newRow("one hardware address written the Tibbo and the SafeSoft way")
            << QStringList { "10.0.0.50 0.36.119.1.2.3", "10.0.0.50 00-24-77-01-02-03" } << none
            << QStringList { "-", "-" };
        QTest::newRow("hexadecimal in either case, dashes or colons")
            << QStringList { "10.0.0.50 00-1a-2B-33-44-55", "10.0.0.50 00:1A:2b:33:44:55" } << none
            << QStringList { "-", "-" };
        // Text comparison keeps the case, so module-a and MODULE-A are two modules. The third
        // value has six parts, but 300 does not fit in a byte, so it is compared as text too.
        QTest::newRow("hardware addresses that are not six bytes compare as text") << QStringList {
            "10.0.0.50 module-a", "10.0.0.50 MODULE-A", "10.0.0.50 0.36.119.1.2.300"
        } << none << QStringList { "D", "D", "D" };

        QTest::newRow("inside and outside a /24")
            << QStringList { "192.168.0.7 m1", "192.168.0.255 m2", "192.168.1.0 m3", "10.0.0.7 m4" }
            << "192.168.0.5/255.255.255.0" << QStringList { "-", "-", "O", "O" };
        QTest::newRow("a /23 takes the next 256 addresses")
            << QStringList { "192.168.1.200 m1", "192.168.0.1 m2", "192.168.2.1 m3" }
            << "192.168.0.5/255.255.254.0" << QStringList { "-", "-", "O" };
        QTest::newRow("a /32 holds only the computer")
            << QStringList { "10.0.0.1 m1", "10.0.0.2 m2" } << "10.0.0.1/255.255.255.255"
            << QStringList { "-", "O" };
        QTest::newRow("a /0 holds everything") << QStringList { "10.0.0.1 m1", "203.0.113.9 m2" }
                                               << "192.168.0.5/0.0.0.0" << QStringList { "-", "-" };
        QTest::newRow("the whole of a /8") << QStringList { "127.200.1.1 m1", "128.0.0.1 m2" }
                                           << "127.0.0.5/255.0.0.0" << QStringList { "-", "O" };
        QTest::newRow("computer address unknown: nobody is outside")
            << QStringList { "10.0.0.1 m1", "203.0.113.9 m2" } << none << QStringList { "-", "-" };
        // The two flags are independent and can meet on one row. The third module shares only the
        // last byte with the pair, which is neither a duplicate nor outside.
        QTest::newRow("a pair outside the network")
            << QStringList { "10.0.1.50 m1", "10.0.1.50 m2", "10.0.0.50 m3" }
            << "10.0.0.5/255.255.255.0" << QStringList { "DO", "DO", "-" };
    }

    void check()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, computer);
        QFETCH(QStringList, expected);
        const auto checks = AddressChecks::check(modules(rows), network(computer));
        QCOMPARE(flags(checks), expected);
        for (const AddressCheck &c : checks) {
            // A flag always says why, and a row without one says nothing.
            QCOMPARE(c.toolTip.isEmpty(), !c.duplicate && !c.outside);
            // A row with both flags has to show one problem, and the duplicate goes first: the
            // "DO" rows of the table give Duplicate, not Outside.
            QCOMPARE(c.worst(),
                c.duplicate ? AddressProblem::Duplicate
                            : (c.outside ? AddressProblem::Outside : AddressProblem::None));
        }
    }

    // What the operator reads on a flagged row: the other modules' hardware addresses as they
    // wrote them, and the network the module is not in.
    void toolTips()
    {
        // Rows 0 and 2 are one module that answered twice, rows 1 and 3 are two others at its
        // address, and row 4 is alone inside the network.
        const auto checks = AddressChecks::check(
            modules({ "10.0.1.50 0.36.119.1.2.3", "10.0.1.50 00-11-22-33-44-55",
                "10.0.1.50 0.36.119.1.2.3", "10.0.1.50 0.36.119.1.2.4", "10.0.0.9 m" }),
            network("10.0.0.5/255.255.255.0"));
        const QString outside
            = u8("Endereço fora da rede deste computador (rede 10.0.0.0/máscara 255.255.255.0)");
        // Row 0 lists rows 1 and 3 in the order they were reported and leaves out row 2, which
        // carries its own hardware address. The duplicate text comes first and the network text on
        // a second line.
        QCOMPARE(checks[0].toolTip,
            u8("Outros módulos informam o mesmo endereço IP (MAC-Address 00-11-22-33-44-55, "
               "0.36.119.1.2.4)\n")
                + outside);
        // Rows 0 and 2 share a hardware address, so it is named once here, not once per row.
        QCOMPARE(checks[1].toolTip,
            u8("Outros módulos informam o mesmo endereço IP (MAC-Address 0.36.119.1.2.3, "
               "0.36.119.1.2.4)\n")
                + outside);
        QCOMPARE(checks[2].toolTip, checks[0].toolTip);
        QCOMPARE(checks[4].toolTip, QString());

        // With just one other module the text changes to the singular; with no network there is no
        // second line.
        const auto pair = AddressChecks::check(
            modules({ "10.0.0.50 0.36.119.1.2.3", "10.0.0.50 0.36.119.1.2.4" }), std::nullopt);
        QCOMPARE(pair[0].toolTip,
            u8("Outro módulo informa o mesmo endereço IP (MAC-Address 0.36.119.1.2.4)"));
        QCOMPARE(pair[1].toolTip,
            u8("Outro módulo informa o mesmo endereço IP (MAC-Address 0.36.119.1.2.3)"));
    }

    // The tables answer the tool tip and the check role per row, and tell the grid only about
    // the rows whose result changed; a new discovery starts without flags.
    void tablesCarryTheChecks()
    {
        ColetoresTable table;
        for (const char *ip : { "10.0.0.50", "10.0.0.51", "10.0.0.52" })
            table.append(coletorAt(QString::fromLatin1(ip)));
        // Results go to the table by position: check 0 belongs to row 0, and so on, so they must
        // be in the order the rows were appended.
        const auto checks = AddressChecks::check(
            modules({ "10.0.0.50 a", "10.0.0.51 b", "10.0.0.50 c" }), std::nullopt);
        // The spy starts once the rows are in, so it counts only what setChecks announces.
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        table.setChecks(checks);
        QCOMPARE(changed.count(), 1);
        // Rows 0 and 2 changed and are announced in one signal, from the first changed row to the
        // last, which also spans the unchanged row 1. All columns are covered because tool tip and
        // role are answered in whichever column is asked.
        QCOMPARE(changed[0][0].value<QModelIndex>(), table.index(0, 0));
        QCOMPARE(
            changed[0][1].value<QModelIndex>(), table.index(2, ColetoresTable::ColumnCount - 1));
        QCOMPARE(table.index(0, ColetoresTable::ColDescricao).data(Qt::ToolTipRole).toString(),
            u8("Outro módulo informa o mesmo endereço IP (MAC-Address c)"));
        QCOMPARE(table.index(2, ColetoresTable::ColIp).data(AddressChecks::kRole).toInt(),
            int(AddressProblem::Duplicate));
        QCOMPARE(table.index(1, 0).data(AddressChecks::kRole).toInt(), int(AddressProblem::None));
        // An unflagged row answers no value at all, not an empty text.
        QVERIFY(!table.index(1, 0).data(Qt::ToolTipRole).isValid());
        QCOMPARE(
            table.index(0, ColetoresTable::ColIp).data().toString(), QStringLiteral("10.0.0.50"));

        // The same results again change nothing; one row that changes is reported alone.
        changed.clear();
        table.setChecks(checks);
        QCOMPARE(changed.count(), 0);
        // Only row 1 differs from what the table holds, so the signal must begin and end at row 1.
        auto next = checks;
        next[1].outside = true;
        next[1].toolTip = QStringLiteral("fora");
        table.setChecks(next);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 1);
        QCOMPARE(changed[0][1].value<QModelIndex>().row(), 1);
        QCOMPARE(
            table.index(1, 0).data(AddressChecks::kRole).toInt(), int(AddressProblem::Outside));

        table.clear();
        // The new row has the same address and position as the flagged row 0 before it, so a
        // result kept across clear() would show up here.
        table.append(coletorAt(QStringLiteral("10.0.0.50")));
        QCOMPARE(table.index(0, 0).data(AddressChecks::kRole).toInt(), int(AddressProblem::None));

        ModulosTable modulos;
        modulos.append(Modulo { QStringLiteral("10.0.0.50"), QStringLiteral("Porta1"),
            QStringLiteral("00-11-22-33-44-55") });
        modulos.setChecks(
            AddressChecks::check(modules({ "10.0.0.50 x" }), network("10.0.1.5/255.255.255.0")));
        QCOMPARE(modulos.index(0, ModulosTable::ColMac).data(Qt::ToolTipRole).toString(),
            u8("Endereço fora da rede deste computador (rede 10.0.1.0/máscara 255.255.255.0)"));
    }

    void interfaceAtStart_data()
    {
        QTest::addColumn<QString>("rememberedName");
        QTest::addColumn<QString>("rememberedAddress");
        QTest::addColumn<QList<LocalInterface>>("interfaces");
        // Index into interfaces of the one in use, or -1 when the list is empty. The chosen column
        // is separate because the first interface may be in use without the operator having picked
        // it.
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("broadcast");

        // Two entries are called eth1, so a name alone does not settle the choice; the remembered
        // address tells them apart.
        const QList<LocalInterface> three { nic("eth0", "192.168.0.5", "255.255.255.0"),
            nic("eth1", "10.1.0.5", "255.255.0.0"), nic("eth1", "10.2.0.5", "255.255.255.0") };
        const QString everywhere = QStringLiteral("255.255.255.255");
        QTest::newRow("nothing chosen: the first, broadcast as always")
            << ""
            << "" << three << 0 << false << everywhere;
        QTest::newRow("the chosen one, with its network's broadcast")
            << "eth1"
            << "10.2.0.5" << three << 2 << true << "10.2.0.255";
        QTest::newRow("its address changed since: the first address of that interface")
            << "eth1"
            << "10.9.9.9" << three << 1 << true << "10.1.255.255";
        QTest::newRow("the chosen interface is not there: as if none had been chosen")
            << "wlan0"
            << "10.3.0.5" << three << 0 << false << everywhere;
        QTest::newRow("no interface at all")
            << "eth1"
            << "10.2.0.5" << QList<LocalInterface>() << -1 << false << everywhere;
    }

    void interfaceAtStart()
    {
        QFETCH(QString, rememberedName);
        QFETCH(QString, rememberedAddress);
        QFETCH(QList<LocalInterface>, interfaces);
        QFETCH(int, current);
        QFETCH(bool, chosen);
        QFETCH(QString, broadcast);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.INI"));
        // Without a remembered name no file is written at all, which lets the end of the test see
        // whether merely loading creates one.
        if (!rememberedName.isEmpty()) {
            IniFile ini;
            ini.writeString(u"Quorvel", u"InterfaceRede", rememberedName);
            ini.writeString(u"Quorvel", u"EnderecoInterface", rememberedAddress);
            QVERIFY(ini.save(path));
        }
        FinderSettings settings(path);
        InterfaceChoice choice(settings);
        // load() matches the remembered name and address against the list and passes the broadcast
        // on to settings, which is why the checks below ask settings for it.
        choice.load(interfaces);
        QCOMPARE(choice.current(), current);
        QCOMPARE(choice.isChosen(), chosen);
        QCOMPARE(choice.currentInterface().has_value(), current >= 0);
        if (current >= 0)
            QCOMPARE(*choice.currentInterface(), interfaces[current]);
        QCOMPARE(settings.broadcastAddress(), QHostAddress(broadcast));
        // Settings read again before a discovery keep the interface's broadcast.
        settings.reload();
        QCOMPARE(settings.broadcastAddress(), QHostAddress(broadcast));

        // A choice that is not there is never forgotten by the start.
        IniFile ini;
        if (!rememberedName.isEmpty()) {
            QVERIFY(ini.load(path));
            QCOMPARE(ini.readString(u"Quorvel", u"InterfaceRede", QString()), rememberedName);
        } else {
            QVERIFY(!QFile::exists(path));
        }
    }

    // The operator's choice is used at once, written beside the other settings, and found
    // again at the next start; the command line's broadcast still wins.
    void interfaceChosen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.INI"));
        IniFile hand;
        hand.writeString(u"TfrmTempo", u"EditTempo_Text", QStringLiteral("750"));
        // A broadcast set by hand, to see which one counts before and after an interface is
        // chosen.
        hand.writeString(u"Quorvel", u"EnderecoBroadcast", QStringLiteral("192.168.0.255"));
        QVERIFY(hand.save(path));
        const QList<LocalInterface> two { nic("eth0", "192.168.0.5", "255.255.255.0"),
            nic("enp3s0", "172.16.4.20", "255.255.240.0") };

        FinderSettings settings(path);
        InterfaceChoice choice(settings);
        choice.load(two);
        // eth0 is in use but was not chosen, so the broadcast of the file stands.
        QCOMPARE(settings.broadcastAddress(), QHostAddress(QStringLiteral("192.168.0.255")));
        // With two interfaces, 2 is just past the end. A refused index must leave both the
        // interface in use and the chosen state as they were.
        QVERIFY(!choice.choose(2));
        QVERIFY(!choice.choose(-1));
        QCOMPARE(choice.current(), 0);
        QVERIFY(!choice.isChosen());

        QVERIFY(choice.choose(1));
        QCOMPARE(choice.current(), 1);
        QVERIFY(choice.isChosen());
        QCOMPARE(settings.broadcastAddress(), QHostAddress(QStringLiteral("172.16.15.255")));
        IniFile ini;
        // choose() has already saved the file; the test reads it from disk with an IniFile of its
        // own.
        QVERIFY(ini.load(path));
        QCOMPARE(ini.readString(u"Quorvel", u"InterfaceRede", QString()), QStringLiteral("enp3s0"));
        QCOMPARE(ini.readString(u"Quorvel", u"EnderecoInterface", QString()),
            QStringLiteral("172.16.4.20"));
        QCOMPARE(ini.readString(u"TfrmTempo", u"EditTempo_Text", QString()), QStringLiteral("750"));
        // The interface's broadcast is used but not written over the one set by hand.
        QCOMPARE(ini.readString(u"Quorvel", u"EnderecoBroadcast", QString()),
            QStringLiteral("192.168.0.255"));

        // New objects over the same path act as the next start of the program; all they know comes
        // from the file.
        FinderSettings again(path);
        InterfaceChoice restored(again);
        restored.load(two);
        QCOMPARE(restored.current(), 1);
        QCOMPARE(again.broadcastAddress(), QHostAddress(QStringLiteral("172.16.15.255")));
        again.overrideBroadcastAddress(QHostAddress(QStringLiteral("127.255.255.255")));
        QCOMPARE(again.broadcastAddress(), QHostAddress(QStringLiteral("127.255.255.255")));

        // Choosing the first one explicitly is a choice too: its own broadcast from now on.
        QVERIFY(restored.choose(0));
        again.reload();
        QCOMPARE(again.rememberedInterface()->name, QStringLiteral("eth0"));
        FinderSettings third(path);
        InterfaceChoice first(third);
        first.load(two);
        // Index 0 was also in use at the first start above, but not as a choice; this is what the
        // saved eth0 changes.
        QVERIFY(first.isChosen());
        QCOMPARE(third.broadcastAddress(), QHostAddress(QStringLiteral("192.168.0.255")));
    }
};

// Item models and signals work without a window, so a core application is enough and the test
// needs no display.
QTEST_GUILESS_MAIN(TestAddressChecks)
#include "tst_addresschecks.moc"
