// The finder's rules without sockets: reading echo and announce replies, which of them list a
// module (repeats, malformed replies, limits), the network test before a browser opens, the
// wait-time text, the model words, the settings-change plan and the settings file.
#include "AddressText.h"
#include "Discovery.h"
#include "FinderSettings.h"
#include "IniFile.h"
#include "ModuleModel.h"
#include "ModuleReplies.h"
#include "ModuleTables.h"
#include "ReplyIntake.h"
#include "SettingsChange.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Plan = std::vector<OutgoingDatagram>;
Q_DECLARE_METATYPE(ModuleModel)
Q_DECLARE_METATYPE(ConfigurationForm)
Q_DECLARE_METATYPE(Coletor)
Q_DECLARE_METATYPE(ReplyIntake::Limits)

namespace
{

// Decodes the literal's bytes as UTF-8. QLatin1String would not do for accented text: the "ã" of
// "Não" takes two bytes and would come out as two characters, so comparisons with the program's
// texts would fail.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

// The base row of formFor_data() and plan_data(): DHCP off and every address complete. It comes
// back by value, so a case can change its own copy without touching another case's.
Coletor zptRow()
{
    Coletor row;
    row.ip = QStringLiteral("192.168.0.50");
    row.MACaddress = QStringLiteral("0.36.119.1.2.3");
    row.Porta = QStringLiteral("1001");
    row.DHCP = QStringLiteral("Desativado");
    // Owner and device are joined with " - ", the same shape that IncluiColetor builds from a
    // reply, so modelOf can find its word here.
    row.descricao = QStringLiteral("Portaria - ZPT Coletor 2");
    row.gateway = QStringLiteral("192.168.0.1");
    row.netmask = QStringLiteral("255.255.255.0");
    row.ipDestino = QStringLiteral("192.168.0.5");
    return row;
}

// Flattens a plan to one "address content" text per datagram, so that a single QCOMPARE checks
// destinations, contents, number and order at once. Latin-1 maps each byte to one character, so no
// byte of the content is lost or merged.
QStringList lines(const Plan &plan)
{
    QStringList out;
    for (const OutgoingDatagram &d : plan)
        out.append(d.to + u' ' + QString::fromLatin1(d.content));
    return out;
}

} // namespace

class TestFinderRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before incluiColetor() because of the "_data" suffix, then calls the
    // test once per row. The text is the reply as received; the last four columns count only where
    // "added" is true.
    void incluiColetor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("dhcp");
        QTest::addColumn<QString>("descricao");

        const QString on = QStringLiteral("Ativado");
        const QString off = QStringLiteral("Desativado");
        const QString unknown = u8("Não Obitido");
        QTest::newRow("the example")
            << "A0.36.119.1.2.3/1001/xxxI/0/Portaria/ZPT Coletor 2" << true << "0.36.119.1.2.3"
            << "1001" << on << "Portaria - ZPT Coletor 2";
        QTest::newRow("lower-case a")
            << "a0.36.119.1.2.3/1001/xxxI/0/Portaria/ZPT Coletor 2" << true << "0.36.119.1.2.3"
            << "1001" << on << "Portaria - ZPT Coletor 2";
        QTest::newRow("M is DHCP off") << "A1/2/000M/0/Own/Dev" << true << "1"
                                       << "2" << off << "Own - Dev";
        QTest::newRow("lower-case mode letters") << "A1/2/000m/0/Own/Dev" << true << "1"
                                                 << "2" << off << "Own - Dev";
        QTest::newRow("lower-case i") << "A1/2/000i/0/Own/Dev" << true << "1"
                                      << "2" << on << "Own - Dev";
        QTest::newRow("other mode letter") << "A1/2/000X/0/Own/Dev" << true << "1"
                                           << "2" << unknown << "Own - Dev";
        QTest::newRow("third field of three characters") << "A1/2/00I/0/Own/Dev" << true << "1"
                                                         << "2" << unknown << "Own - Dev";
        QTest::newRow("only the fourth character counts") << "A1/2/000IM/0/Own/Dev" << true << "1"
                                                          << "2" << on << "Own - Dev";
        // Five slashes separate the six fields. Whatever follows the fifth belongs to the device,
        // so "Dev/ice/x" stays whole.
        QTest::newRow("the device keeps its slashes") << "A1/2/000M/0/Own/Dev/ice/x" << true << "1"
                                                      << "2" << off << "Own - Dev/ice/x";
        // The one slash cuts off "0.36" as the hardware address. The remainder "1001" has no slash
        // left to cut at, so port, mode and owner stay empty and "1001" lands in the last field,
        // giving " - 1001".
        QTest::newRow("missing slashes leave the rest in place") << "A0.36/1001" << true << "0.36"
                                                                 << "" << unknown << " - 1001";
        QTest::newRow("no slash at all") << "Aabc" << true << ""
                                         << "" << unknown << " - abc";
        // The first letter alone decides whether a row is added. With nothing after it the fields
        // are empty and the description is just the joiner.
        QTest::newRow("just the A") << "A" << true << ""
                                    << "" << unknown << " - ";
        // Refused texts start here. A data row must supply a value for each column, hence the
        // empty strings; incluiColetor() returns before it compares them.
        QTest::newRow("empty") << "" << false << ""
                               << ""
                               << ""
                               << "";
        QTest::newRow("blanks only") << "   \t " << false << ""
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("another letter") << "D0.36/1/000I/0/a/b" << false << ""
                                        << ""
                                        << ""
                                        << "";
        // The reply is not trimmed before its first letter is tested, so one leading blank is
        // enough to refuse it.
        QTest::newRow("a blank before the A") << " A1/2/000I/0/a/b" << false << ""
                                              << ""
                                              << ""
                                              << "";
    }

    // Each data row starts with an empty table, so the size tells whether a row was added. A
    // refusal has to show both ways: false as the result and no row left behind.
    void incluiColetor()
    {
        QFETCH(QString, text);
        QFETCH(bool, added);
        ColetoresTable table;
        QCOMPARE(IncluiColetor(table, QStringLiteral("192.168.0.50"), text), added);
        QCOMPARE(table.size(), added ? 1 : 0);
        // A refused reply leaves no row, so at(0) below may be reached only after a successful
        // add.
        if (!added)
            return;
        const Coletor &row = table.at(0);
        QCOMPARE(row.ip, QStringLiteral("192.168.0.50"));
        QTEST(row.MACaddress, "mac");
        QTEST(row.Porta, "porta");
        QTEST(row.DHCP, "dhcp");
        QTEST(row.descricao, "descricao");
        // An echo reply carries none of these three values, so they must be left empty and not
        // guessed. formFor() then shows them as blank fields.
        QVERIFY(row.netmask.isEmpty() && row.gateway.isEmpty() && row.ipDestino.isEmpty());
    }

    // Two reply forms are told apart by the prefix "Found:". With it, the next character is the
    // separator for the rest; without it, the name ends at a CR LF and the hardware address at the
    // next CR.
    void safeSoftReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("equipamento");
        QTest::addColumn<QString>("mac");

        // The seventh character is ";", so the name runs to the next ";" and the hardware address
        // to the one after that.
        QTest::newRow("form 2 with semicolons") << "Found:;Porta1;00-11-22-33-44-55;"
                                                << "Porta1"
                                                << "00-11-22-33-44-55";
        QTest::newRow("form 1") << "Porta1\r\n00-11-22-33-44-55\r"
                                << "Porta1"
                                << "00-11-22-33-44-55";
        QTest::newRow("form 1, what follows is not read") << "Porta1\r\n00-11-22-33-44-55\r\nx\r\n"
                                                          << "Porta1"
                                                          << "00-11-22-33-44-55";
        QTest::newRow("form 2, any separator") << "Found:|Porta 2|00:11|rest"
                                               << "Porta 2"
                                               << "00:11";
        // The first colon belongs to the prefix and the second is the separator, which leaves
        // "a:b:" to be cut into "a" and "b".
        QTest::newRow("form 2, the separator is the seventh character") << "Found::a:b:"
                                                                        << "a"
                                                                        << "b";
        // The hardware address counts only when its closing separator is there. A reply cut short
        // gives an empty value, not the partial "00-11".
        QTest::newRow("form 2 without the last separator") << "Found:;Porta1;00-11"
                                                           << "Porta1"
                                                           << "";
        QTest::newRow("form 2, nothing after Found:") << "Found:"
                                                      << ""
                                                      << "";
        // The prefix is compared with its case. This text is therefore read as form 1, and having
        // no line ends it yields two empty fields.
        QTest::newRow("lower-case found is form 1") << "found:;Porta1;00-11;"
                                                    << ""
                                                    << "";
        QTest::newRow("form 1 without line ends") << "Porta1"
                                                  << ""
                                                  << "";
        QTest::newRow("form 1 without the final CR") << "Porta1\r\n00-11"
                                                     << "Porta1"
                                                     << "";
        // No CR LF is found, so the name is empty and nothing is cut off. The hardware address is
        // then read from the start of the text up to the first CR, which is why "Porta1" ends up
        // there.
        QTest::newRow("form 1, a lone CR is no line end") << "Porta1\r00-11\r"
                                                          << ""
                                                          << "Porta1";
    }

    // leRespostaSafeSoft() has no refusal, unlike IncluiColetor: a text it cannot read still gives
    // a row, with blank fields. The address is the one passed in and does not come from the text.
    void safeSoftReply()
    {
        QFETCH(QString, text);
        const Modulo row = leRespostaSafeSoft(QStringLiteral("10.0.0.9"), text);
        QCOMPARE(row.ip, QStringLiteral("10.0.0.9"));
        QTEST(row.Equipamento, "equipamento");
        QTEST(row.mac, "mac");
    }

    // Which replies of one broadcast list a module. Each reply is "sender|text"; a listed row
    // reads "sender mac".
    void replyIntake_data()
    {
        QTest::addColumn<bool>("safeSoft");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<ReplyIntake::Limits>("limits");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("repeated");
        QTest::addColumn<int>("malformed");
        QTest::addColumn<int>("overLimit");

        const QString zpt = QStringLiteral("A0.36.119.1.2.3/1001/000M/0/Portaria/ZPT Coletor 2");
        const QString zpt4 = QStringLiteral("A0.36.119.1.2.4/1001/000M/0/Portaria/ZPT Coletor 4");
        const QString zpt5 = QStringLiteral("A0.36.119.1.2.5/1001/000M/0/Portaria/ZPT Coletor 5");
        const ReplyIntake::Limits standard;
        const auto at = [](const char *sender, const QString &text) {
            return QString::fromLatin1(sender) + u'|' + text;
        };

        QTest::newRow("a module answering again counts once")
            << false
            << QStringList { at("10.0.0.1", zpt), at("10.0.0.1", zpt), at("10.0.0.1", zpt) }
            << standard << QStringList { "10.0.0.1 0.36.119.1.2.3" } << 2 << 0 << 0;
        QTest::newRow("its hardware address written another way is the same module")
            << false
            << QStringList { at("10.0.0.1", zpt),
                   at("10.0.0.1", "A000.036.119.001.002.003/1001/000M/0/Portaria/ZPT Coletor 2") }
            << standard << QStringList { "10.0.0.1 0.36.119.1.2.3" } << 1 << 0 << 0;
        QTest::newRow("two modules at one address are both listed")
            << false << QStringList { at("10.0.0.1", zpt), at("10.0.0.1", zpt4) } << standard
            << QStringList { "10.0.0.1 0.36.119.1.2.3", "10.0.0.1 0.36.119.1.2.4" } << 0 << 0 << 0;
        QTest::newRow("one hardware address from two senders is two rows")
            << false << QStringList { at("10.0.0.1", zpt), at("10.0.0.2", zpt) } << standard
            << QStringList { "10.0.0.1 0.36.119.1.2.3", "10.0.0.2 0.36.119.1.2.3" } << 0 << 0 << 0;
        QTest::newRow("a reply cut short is a module once")
            << false << QStringList { at("10.0.0.1", "A"), at("10.0.0.1", "a") } << standard
            << QStringList { "10.0.0.1 " } << 1 << 0 << 0;
        QTest::newRow("echo replies that name no module")
            << false
            << QStringList { at("10.0.0.1", ""), at("10.0.0.1", "  "), at("10.0.0.2", "D0.36/1"),
                   at("10.0.0.3", " A0.36.119.1.2.3/1001/000M/0/a/b"), at("10.0.0.4", "#\x01") }
            << standard << QStringList {} << 0 << 5 << 0;
        QTest::newRow("more modules at one sender than its limit")
            << false
            << QStringList { at("10.0.0.1", zpt), at("10.0.0.1", zpt4), at("10.0.0.1", zpt5),
                   at("10.0.0.1", zpt), at("10.0.0.2", zpt5) }
            << ReplyIntake::Limits { 2, 100 }
            << QStringList { "10.0.0.1 0.36.119.1.2.3", "10.0.0.1 0.36.119.1.2.4",
                   "10.0.0.2 0.36.119.1.2.5" }
            << 1 << 0 << 1;
        QTest::newRow("more modules than the limit: a listed one still repeats")
            << false
            << QStringList { at("10.0.0.1", zpt), at("10.0.0.2", zpt), at("10.0.0.3", zpt),
                   at("10.0.0.4", zpt), at("10.0.0.1", zpt) }
            << ReplyIntake::Limits { 16, 2 }
            << QStringList { "10.0.0.1 0.36.119.1.2.3", "10.0.0.2 0.36.119.1.2.3" } << 1 << 0 << 2;
        QTest::newRow("announce replies, either form, count once per module")
            << true
            << QStringList { at("10.0.0.9", "Found:;Porta1;00-11-22-33-44-55;"),
                   at("10.0.0.9", "Porta1\r\n00:11:22:33:44:55\r"),
                   at("10.0.0.9", "Found:;Porta2;00-11-22-33-44-56;") }
            << standard
            << QStringList { "10.0.0.9 00-11-22-33-44-55", "10.0.0.9 00-11-22-33-44-56" } << 1 << 0
            << 0;
        QTest::newRow("announce replies with neither name nor hardware address")
            << true
            << QStringList { at("10.0.0.9", "Porta1"), at("10.0.0.9", ""), at("10.0.0.9", "Found:"),
                   at("10.0.0.9", "Found:;Porta1;00-11") }
            << standard << QStringList { "10.0.0.9 " } << 0 << 3 << 0;
    }

    void replyIntake()
    {
        QFETCH(bool, safeSoft);
        QFETCH(QStringList, replies);
        QFETCH(ReplyIntake::Limits, limits);
        ReplyIntake intake(limits);
        QStringList listed;
        for (const QString &reply : replies) {
            const QString sender = reply.section(u'|', 0, 0);
            const QString text = reply.section(u'|', 1);
            if (safeSoft) {
                if (const std::optional<Modulo> row = intake.announceReply(sender, text))
                    listed.append(row->ip + u' ' + row->mac);
            } else if (const std::optional<Coletor> row = intake.echoReply(sender, text)) {
                QCOMPARE(*row, *leRespostaEco(sender, text));
                listed.append(row->ip + u' ' + row->MACaddress);
            }
        }
        QTEST(listed, "listed");
        QCOMPARE(intake.listed(), listed.size());
        QTEST(intake.counts().repeated, "repeated");
        QTEST(intake.counts().malformed, "malformed");
        QTEST(intake.counts().overLimit, "overLimit");

        // The next discovery starts over.
        intake.clear();
        QCOMPARE(intake.listed(), 0);
        QCOMPARE(intake.counts(), ReplyIntake::Counts {});
        const QString first = replies.value(0).section(u'|', 0, 0);
        if (!listed.isEmpty() && !safeSoft)
            QVERIFY(intake.echoReply(first, replies.first().section(u'|', 1)));
    }

    // Rows that arrive together reach a view in one insertion.
    void rowsArriveInOneInsertion()
    {
        ColetoresTable coletores;
        QSignalSpy inserted(&coletores, &QAbstractItemModel::rowsInserted);
        coletores.append(zptRow());
        std::vector<Coletor> batch(3, zptRow());
        batch[2].ip = QStringLiteral("192.168.0.52");
        coletores.append(batch);
        coletores.append(std::vector<Coletor> {});
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(inserted[1].at(1).toInt(), 1);
        QCOMPARE(inserted[1].at(2).toInt(), 3);
        QCOMPARE(coletores.size(), 4);
        QCOMPARE(coletores.at(3).ip, QStringLiteral("192.168.0.52"));

        ModulosTable modulos;
        QSignalSpy modulosInserted(&modulos, &QAbstractItemModel::rowsInserted);
        modulos.append(std::vector<Modulo>(5, Modulo { "10.0.0.9", "Porta1", "00-11" }));
        QCOMPARE(modulosInserted.count(), 1);
        QCOMPARE(modulosInserted[0].at(2).toInt(), 4);
        QCOMPARE(modulos.size(), 5);
    }

    // A module that never stops talking fills a traffic log up to its bound, and no further.
    void trafficLogIsBounded()
    {
        QStringList log;
        for (qsizetype i = 0; i < TrafficLogs::kMaxLines + 10; ++i)
            TrafficLogs::add(log, QStringLiteral("10.0.0.1 A0.36.119.1.2.3/%1").arg(i));
        QCOMPARE(log.size(), TrafficLogs::kMaxLines);
        QCOMPARE(log.last(),
            QStringLiteral("10.0.0.1 A0.36.119.1.2.3/%1").arg(TrafficLogs::kMaxLines - 1));
    }

    // Both arguments must be complete four-part addresses, and then their first three parts are
    // compared. No netmask is involved, so this is a narrower question than the window's check
    // against the interface's network.
    void mesmaRede_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("computer");
        QTest::addColumn<bool>("same");

        QTest::newRow("same network") << "192.168.0.7"
                                      << "192.168.0.200" << true;
        QTest::newRow("third part differs") << "10.0.0.1"
                                            << "10.0.1.1" << false;
        QTest::newRow("module elsewhere") << "192.168.1.20"
                                          << "192.168.0.5" << false;
        QTest::newRow("module here") << "192.168.1.20"
                                     << "192.168.1.5" << true;
        QTest::newRow("first part differs") << "11.0.0.1"
                                            << "10.0.0.1" << false;
        // "001" and "1" are the same number but different texts, so the answer is false. Comparing
        // numerically would change this case.
        QTest::newRow("compared as texts") << "192.168.001.20"
                                           << "192.168.1.5" << false;
        // All zeros is a well-formed address, yet its first three parts match no real module's, so
        // an unknown computer address gives false.
        QTest::newRow("computer address unknown") << "192.168.0.7"
                                                  << "0.0.0.0" << false;
        QTest::newRow("empty address") << ""
                                       << "192.168.0.5" << false;
        QTest::newRow("three parts") << "192.168.0"
                                     << "192.168.0.5" << false;
        // From here on the first three parts mostly match and only the rest of the text is wrong.
        // The whole text has to be an address, although its last part plays no role in choosing
        // the network.
        QTest::newRow("a word for the last part") << "192.168.0.evil"
                                                  << "192.168.0.5" << false;
        QTest::newRow("a path after it") << "192.168.0.7/x"
                                         << "192.168.0.5" << false;
        QTest::newRow("an option after it") << "192.168.0.7 --x"
                                            << "192.168.0.5" << false;
        QTest::newRow("a number above 255") << "192.168.0.300"
                                            << "192.168.0.5" << false;
        QTest::newRow("five parts") << "192.168.0.7.1"
                                    << "192.168.0.5" << false;
        // The computer's address is held to the same form as the module's.
        QTest::newRow("computer not an address") << "192.168.0.7"
                                                 << "192.168.0.x" << false;
    }

    void mesmaRede()
    {
        QFETCH(QString, address);
        QFETCH(QString, computer);
        QTEST(AddressText::MesmaRede(address, computer), "same");
    }

    // Whatever is not a whole number from 0 up within 32 bits gives the default of 2000 ms. Zero
    // is a valid choice, no wait at all, and must not be mistaken for a failed conversion.
    void tempoAguardo_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms");

        QTest::newRow("default") << "2000" << 2000;
        QTest::newRow("shorter") << "500" << 500;
        QTest::newRow("no wait") << "0" << 0;
        QTest::newRow("blanks around") << " 300 " << 300;
        QTest::newRow("a word") << "abc" << 2000;
        QTest::newRow("empty") << "" << 2000;
        QTest::newRow("a fraction") << "1.5" << 2000;
        QTest::newRow("digits and text") << "300ms" << 2000;
        // 99999999999 is larger than 2147483647, the highest 32-bit int, so the conversion fails
        // and does not wrap round.
        QTest::newRow("beyond 32 bits") << "99999999999" << 2000;
        // "-5" would convert to an int without error, so the range needs a test of its own.
        QTest::newRow("negative") << "-5" << 2000;
    }

    void tempoAguardo()
    {
        QFETCH(QString, text);
        QTEST(FinderSettings::tempoAguardoFrom(text), "ms");
    }

    // The model is found by searching the description for a known word, case included, wherever it
    // stands.
    void modelOf_data()
    {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<ModuleModel>("model");

        QTest::newRow("ZPT") << "Portaria - ZPT Coletor 2" << ModuleModel::Zpt;
        QTest::newRow("Tormida") << "Portaria - Tormida 3" << ModuleModel::Tormida;
        QTest::newRow("Palvenzo") << "Garagem - Palvenzo TX" << ModuleModel::Palvenzo;
        QTest::newRow("case matters") << "Portaria - zpt coletor" << ModuleModel::None;
        // Both words are present and Tormida comes first in the text, yet Zpt is the answer: the
        // order of the tests decides, not the position in the text.
        QTest::newRow("ZPT wins") << "Tormida - ZPT" << ModuleModel::Zpt;
        // The word stands in the owner's half. The description is searched as one text, so it
        // counts all the same.
        QTest::newRow("owner's words count too") << "ZPT Sede - Leitor" << ModuleModel::Zpt;
        QTest::newRow("nothing known") << "Portaria - Leitor" << ModuleModel::None;
        QTest::newRow("empty") << " - " << ModuleModel::None;
    }

    void modelOf()
    {
        QFETCH(QString, descricao);
        // The "::" is needed: inside the class the plain name means this test slot, which hides
        // the free function.
        QTEST(::modelOf(descricao), "model");
    }

    // The braces fill ConfigurationForm in the order DHCP choice, address, mask, gateway,
    // destination. The cases share one row and change it step by step, so their order matters;
    // streaming the row into the table copies it as it is at that moment.
    void formFor_data()
    {
        QTest::addColumn<Coletor>("row");
        QTest::addColumn<ModuleModel>("model");
        QTest::addColumn<ConfigurationForm>("form");

        Coletor row = zptRow();
        QTest::newRow("ZPT, DHCP off") << row << ModuleModel::Zpt
                                       << ConfigurationForm { "Desativado", "192.168.0.50",
                                              "255.255.255.0", "192.168.0.1", "192.168.0.5" };
        QTest::newRow("Tormida shows no destination")
            << row << ModuleModel::Tormida
            << ConfigurationForm { "Desativado", "192.168.0.50", "255.255.255.0", "192.168.0.1",
                   "0.0.0.0" };
        row.DHCP = QStringLiteral("Ativado");
        QTest::newRow("DHCP on") << row << ModuleModel::Zpt
                                 << ConfigurationForm { "Ativado", "192.168.0.50", "255.255.255.0",
                                        "192.168.0.1", "192.168.0.5" };
        // A mode that was not read is shown as "Desativado", and a text that is no address as a
        // blank field. plan_data() relies on both.
        row.DHCP = u8("Não Obitido");
        row.netmask.clear();
        row.gateway.clear();
        row.ipDestino = QStringLiteral("not an address");
        QTest::newRow("mode and values not read")
            << row << ModuleModel::Zpt
            << ConfigurationForm { "Desativado", "192.168.0.50", "", "", "" };
        // "000" is shown as "0". The row still has the empty gateway and the unusable destination
        // of the case before, hence the two blanks.
        row.netmask = QStringLiteral("255.255.255.000");
        QTest::newRow("leading zeros dropped")
            << row << ModuleModel::Zpt
            << ConfigurationForm { "Desativado", "192.168.0.50", "255.255.255.0", "", "" };
    }

    void formFor()
    {
        QFETCH(Coletor, row);
        QFETCH(ModuleModel, model);
        QTEST(::formFor(row, model), "form");
    }

    // Most cases start from the form as first shown and change a few fields, so the list holds
    // just the commands those changes cause. The single entry "refused" stands for no plan at all.
    void plan_data()
    {
        QTest::addColumn<Coletor>("row");
        QTest::addColumn<ModuleModel>("model");
        QTest::addColumn<ConfigurationForm>("form");
        QTest::addColumn<QStringList>("datagrams");

        const Coletor row = zptRow();
        const ConfigurationForm same = ::formFor(row, ModuleModel::Zpt);
        const QString at = QStringLiteral("192.168.0.50 ");
        // Builds an expected line for a module that keeps its address. Cases that change the
        // address spell out the new destination themselves.
        const auto to = [&](const char *what) { return at + QLatin1String(what); };

        // The login and the closing command frame the plan even when nothing lies between them.
        QTest::newRow("no change: login and close")
            << row << ModuleModel::Zpt << same << QStringList { to("L591470"), to("E") };

        ConfigurationForm f = same;
        f.mascara = QStringLiteral("255.255.0.0");
        QTest::newRow("only the mask")
            << row << ModuleModel::Zpt << f
            << QStringList { to("L591470"), to("SNM255.255.0.0"), to("E") };

        // The new address goes out first, by broadcast, and names the module by its hardware
        // address. Everything after it, the login included, is sent to the new address ending in
        // .60, because the module no longer answers at .50.
        f = same;
        f.ip = QStringLiteral("192.168.0.60");
        f.gateway = QStringLiteral("192.168.0.254");
        QTest::newRow("address and gateway")
            << row << ModuleModel::Zpt << f
            << QStringList { QStringLiteral("255.255.255.255 A0.36.119.1.2.3/591470/192.168.0.60"),
                   QStringLiteral("192.168.0.60 L591470"),
                   QStringLiteral("192.168.0.60 SGI192.168.0.254"),
                   QStringLiteral("192.168.0.60 E") };

        // The form shows "Desativado" for the unread mode and nobody changed it, yet SDH0 is sent.
        // The choice is compared with what the module reported, not with what the form first
        // showed.
        Coletor unreported = row;
        unreported.DHCP = u8("Não Obitido");
        QTest::newRow("mode not reported forces DHCP")
            << unreported << ModuleModel::Zpt << ::formFor(unreported, ModuleModel::Zpt)
            << QStringList { to("L591470"), to("SDH0"), to("E") };

        f = same;
        f.dhcp = QStringLiteral("Ativado");
        QTest::newRow("DHCP on") << row << ModuleModel::Zpt << f
                                 << QStringList { to("L591470"), to("SDH1"), to("E") };

        f = same;
        f.ipComp = QStringLiteral("192.168.0.9");
        QTest::newRow("destination of a ZPT module")
            << row << ModuleModel::Zpt << f
            << QStringList { to("L591470"), to("SDI192.168.0.9"), to("E") };

        // The destination differs from the one shown, but this model gets no SDI. The mask changed
        // in the same form is still sent, so just that one command is left out.
        Coletor tormida = row;
        tormida.descricao = QStringLiteral("Portaria - Tormida 3");
        f = ::formFor(tormida, ModuleModel::Tormida);
        f.ipComp = QStringLiteral("192.168.0.9");
        f.mascara = QStringLiteral("255.0.0.0");
        QTest::newRow("a Tormida module never gets SDI")
            << tormida << ModuleModel::Tormida << f
            << QStringList { to("L591470"), to("SNM255.0.0.0"), to("E") };

        // Fixes the full order: address, login, mask, gateway, destination, DHCP, close. Seven
        // datagrams, the first to the broadcast address and the other six to the new one.
        f = same;
        f.ip = QStringLiteral("192.168.0.61");
        f.mascara = QStringLiteral("255.255.0.0");
        f.gateway = QStringLiteral("192.168.0.2");
        f.ipComp = QStringLiteral("192.168.0.8");
        f.dhcp = QStringLiteral("Ativado");
        QTest::newRow("everything, in order")
            << row << ModuleModel::Zpt << f
            << QStringList { QStringLiteral("255.255.255.255 A0.36.119.1.2.3/591470/192.168.0.61"),
                   QStringLiteral("192.168.0.61 L591470"),
                   QStringLiteral("192.168.0.61 SNM255.255.0.0"),
                   QStringLiteral("192.168.0.61 SGI192.168.0.2"),
                   QStringLiteral("192.168.0.61 SDI192.168.0.8"),
                   QStringLiteral("192.168.0.61 SDH1"), QStringLiteral("192.168.0.61 E") };

        // The values were not read, so the form shows blanks. They must not be sent, or an empty
        // mask and gateway would go to the module.
        Coletor unread = row;
        unread.netmask.clear();
        unread.gateway.clear();
        f = ::formFor(unread, ModuleModel::Zpt);
        QTest::newRow("blank fields for values not read send nothing")
            << unread << ModuleModel::Zpt << f << QStringList { to("L591470"), to("E") };

        // Here the blank does differ from the value shown, but blank means "leave it as it is", so
        // no SNM goes out.
        f = same;
        f.mascara.clear();
        QTest::newRow("a field emptied keeps the module's value")
            << row << ModuleModel::Zpt << f << QStringList { to("L591470"), to("E") };

        // Blank and incomplete are different things: three parts are a mistake, and one bad field
        // refuses the whole plan, so the module is not left half changed.
        f = same;
        f.mascara = QStringLiteral("255.255.0");
        QTest::newRow("a partial address is refused")
            << row << ModuleModel::Zpt << f << QStringList { QStringLiteral("refused") };
        f = same;
        f.ip = QStringLiteral("192.168.0.60; reboot");
        QTest::newRow("a text that is no address is refused")
            << row << ModuleModel::Zpt << f << QStringList { QStringLiteral("refused") };
        f = same;
        f.dhcp = QStringLiteral("Talvez");
        QTest::newRow("an unknown DHCP choice is refused")
            << row << ModuleModel::Zpt << f << QStringList { QStringLiteral("refused") };
    }

    void plan()
    {
        QFETCH(Coletor, row);
        QFETCH(ModuleModel, model);
        QFETCH(ConfigurationForm, form);
        QFETCH(QStringList, datagrams);
        // The request carries the form as first shown, and "form" is the one after editing;
        // planSettingsChange() works out the commands from the two. The local "plan" hides the
        // slot of that name.
        const ConfigurationRequest request { row, model, ::formFor(row, model) };
        const auto plan = planSettingsChange(
            request, form, QStringLiteral("591470"), QStringLiteral("255.255.255.255"));
        if (datagrams == QStringList { QStringLiteral("refused") }) {
            QVERIFY(!plan);
            return;
        }
        // QVERIFY returns from the slot when it fails, so an empty result is not dereferenced on
        // the next line.
        QVERIFY(plan);
        QCOMPARE(lines(*plan), datagrams);
    }

    // The main window's place as the file keeps it: four whole numbers and the maximised
    // flag; anything else is no place at all, and the window opens at its default.
    void windowPlace_data()
    {
        QTest::addColumn<QStringList>("values"); // Left, Top, Width, Height, Maximizado
        QTest::addColumn<QRect>("geometry"); // null: no place
        QTest::addColumn<bool>("maximized");
        QTest::newRow("a place") << QStringList { "40", "30", "931", "560", "0" }
                                 << QRect(40, 30, 931, 560) << false;
        QTest::newRow("maximised, left of the first screen")
            << QStringList { "-1200", "0", "900", "500", "1" } << QRect(-1200, 0, 900, 500) << true;
        QTest::newRow("no flag: not maximised")
            << QStringList { "40", "30", "931", "560", "" } << QRect(40, 30, 931, 560) << false;
        QTest::newRow("a size of nothing")
            << QStringList { "40", "30", "0", "560", "0" } << QRect() << false;
        QTest::newRow("not a number")
            << QStringList { "40", "x", "931", "560", "0" } << QRect() << false;
        QTest::newRow("a value missing")
            << QStringList { "40", "30", "", "560", "0" } << QRect() << false;
    }

    void windowPlace()
    {
        QFETCH(QStringList, values);
        QFETCH(QRect, geometry);
        QFETCH(bool, maximized);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.INI"));
        IniFile ini;
        const char16_t *keys[] = { u"Left", u"Top", u"Width", u"Height", u"Maximizado" };
        for (int i = 0; i < 5; ++i) {
            if (!values[i].isEmpty())
                ini.writeString(u"FormPrincipal", keys[i], values[i]);
        }
        ini.writeString(u"Quorvel", u"SenhaModulo", QStringLiteral("123456"));
        QVERIFY(ini.save(path));
        FinderSettings settings(path);
        const auto place = settings.windowPlace();
        QCOMPARE(place.has_value(), !geometry.isNull());
        if (!place)
            return;
        QCOMPARE(place->geometry, geometry);
        QCOMPARE(place->maximized, maximized);

        // Written back as read, keeping the rest of the file.
        QVERIFY(settings.rememberWindowPlace({ QRect(1, 2, 300, 400), !maximized }));
        FinderSettings again(path);
        QCOMPARE(again.windowPlace(),
            (FinderSettings::WindowPlace { QRect(1, 2, 300, 400), !maximized }));
        QCOMPARE(again.SenhaModulo(), QStringLiteral("123456"));
    }

    // One file goes through several stages, each building on what the last one left: no file, a
    // first write, edits by hand, unusable values and an override. The order of the blocks cannot
    // be changed.
    void settingsFile()
    {
        QTemporaryDir dir;
        // The folder "sub" does not exist yet. The first checks therefore see the defaults, and
        // the first write has to create the folder as well as the file.
        const QString path = dir.filePath(QStringLiteral("sub/Quorvel.INI"));
        FinderSettings settings(path);
        QCOMPARE(settings.TempoAguardo(), 2000);
        QCOMPARE(settings.SenhaModulo(), QStringLiteral("591470"));
        QCOMPARE(settings.broadcastAddress(), QHostAddress(QStringLiteral("255.255.255.255")));
        QCOMPARE(settings.tibboPort(), quint16(65535));
        QCOMPARE(settings.safeSoftPort(), quint16(30303));

        QVERIFY(settings.setTempoAguardoText(QStringLiteral("750")));
        IniFile ini;
        QVERIFY(ini.load(path));
        QCOMPARE(ini.readString(u"TfrmTempo", u"EditTempo_Text", QString()), QStringLiteral("750"));

        // The other settings, written by hand, survive the window's write.
        ini.writeString(u"Quorvel", u"SenhaModulo", QStringLiteral("123456"));
        ini.writeString(u"Quorvel", u"EnderecoBroadcast", QStringLiteral("192.168.0.255"));
        ini.writeString(u"Quorvel", u"PortaTibbo", QStringLiteral("5000"));
        ini.writeString(u"Quorvel", u"PortaSafeSoft", QStringLiteral("5001"));
        QVERIFY(ini.save(path));
        // "settings" has not reloaded since the edits by hand. Its write must change its own entry
        // in the file as it now stands; writing back what it had in memory would undo the four
        // values.
        QVERIFY(settings.setTempoAguardoText(QStringLiteral("not a number")));
        settings.reload();
        // The text is kept as typed, while the number taken from it falls back to 2000.
        QCOMPARE(settings.tempoAguardoText(), QStringLiteral("not a number"));
        QCOMPARE(settings.TempoAguardo(), 2000);
        QCOMPARE(settings.SenhaModulo(), QStringLiteral("123456"));
        QCOMPARE(settings.broadcastAddress(), QHostAddress(QStringLiteral("192.168.0.255")));
        QCOMPARE(settings.tibboPort(), quint16(5000));
        QCOMPARE(settings.safeSoftPort(), quint16(5001));

        // What cannot be used falls back to the defaults.
        QVERIFY(ini.load(path));
        ini.writeString(u"Quorvel", u"SenhaModulo", QStringLiteral("12/456"));
        ini.writeString(u"Quorvel", u"EnderecoBroadcast", QStringLiteral("everywhere"));
        // 70000 is above 65535, the highest port; the 0 on the next line fits the type but is
        // refused too.
        ini.writeString(u"Quorvel", u"PortaTibbo", QStringLiteral("70000"));
        ini.writeString(u"Quorvel", u"PortaSafeSoft", QStringLiteral("0"));
        QVERIFY(ini.save(path));
        // Each ignoreMessage() swallows one matching warning and fails the test if none arrives.
        // The four expectations are used up by a reload, so this must be called anew before each
        // one.
        const auto expectFallbacks = [] {
            for (const char *pattern :
                { "SenhaModulo", "EnderecoBroadcast", "PortaTibbo", "PortaSafeSoft" })
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1String(pattern)));
        };
        expectFallbacks();
        settings.reload();
        QCOMPARE(settings.SenhaModulo(), QStringLiteral("591470"));
        QCOMPARE(settings.broadcastAddress(), QHostAddress(QStringLiteral("255.255.255.255")));
        QCOMPARE(settings.tibboPort(), quint16(65535));
        QCOMPARE(settings.safeSoftPort(), quint16(30303));

        // Overrides win for the run and are not written.
        settings.overrideTibboPort(47001);
        // The override does not stop the file's value from being read and judged, so the warning
        // for PortaTibbo is expected again.
        expectFallbacks();
        settings.reload();
        QCOMPARE(settings.tibboPort(), quint16(47001));
        QVERIFY(ini.load(path));
        QCOMPARE(ini.readString(u"Quorvel", u"PortaTibbo", QString()), QStringLiteral("70000"));
    }

    // Columns are addressed by number, so the titles are compared as whole lists: an added,
    // dropped or moved column fails here.
    void tableColumns()
    {
        ColetoresTable coletores;
        QStringList titles;
        for (int c = 0; c < coletores.columnCount(); ++c)
            titles.append(coletores.headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles,
            QStringList({ "DHCP", u8("Endereço IP"), u8("Máscara de Rede"), "Gateway",
                u8("Proprietário/Equipamento"), "MAC-Address", "End. IP do Computador" }));
        ModulosTable modulos;
        titles.clear();
        for (int c = 0; c < modulos.columnCount(); ++c)
            titles.append(modulos.headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles, QStringList({ u8("Endereço IP"), "Equipamento", "MAC-Adress" }));

        // The whole value stays: a long description keeps its model word, and the mode text
        // its last letter.
        IncluiColetor(coletores, QStringLiteral("10.0.0.1"),
            u8("A1/2/000-/0/Portaria principal do bloco A/ZPT Coletor"));
        // The fourth mode character is "-", so the mode is the unknown text. It is read through
        // data() to check what the table hands to a view, not just what the row stores.
        QCOMPARE(coletores.data(coletores.index(0, ColetoresTable::ColDHCP)).toString(),
            u8("Não Obitido"));
        QCOMPARE(::modelOf(coletores.at(0).descricao), ModuleModel::Zpt);
    }
};

// Creates a QCoreApplication only, so these tests run without a display and must not use widgets.
// The moc file is included below because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestFinderRules)
#include "tst_finderrules.moc"
