// The access decisions through the real link: a simulated terminal presents badges over
// loopback TCP and the exact replies and history rows are checked.
#include "Clock.h"
#include "FixedPeriod.h"
#include "PseudoTerminal.h"
#include "ScriptedOperator.h"
#include "SettingNamed.h"
#include "SimulatedTerminal.h"
#include "TerminalPair.h"
#include "shell/Console.h"

#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// The defaults describe a badge that is let in without a finger and without being retained, so a
// test names only what differs. Tests fill it by position: the order of the members is part of its
// use, and a new one belongs at the end. It stands outside the unnamed namespace because the
// metatype declaration has to be made at global scope.
struct Row {
    QString badge;
    QString estado = QStringLiteral("Liberado");
    QString linha1 = QStringLiteral("Acesso");
    QString linha2 = QStringLiteral("Liberado");
    QString exige = QStringLiteral("NAO");
    QString retem = QStringLiteral("NAO");
};
// Lets a Row travel inside a QVariant, which the data column of type Row and its QFETCH need.
Q_DECLARE_METATYPE(Row)

namespace {

// Upper limit for something that must arrive; the waits end as soon as it does, so only a failing
// test takes this long.
constexpr int kWaitMs = 5000;
// How long a test waits to be sure that nothing more arrives.
constexpr int kQuietMs = 150;


// Sixteen characters, the full width of a stored badge, so the text sent, the text in the list and
// the text in the history are the same.
const QString kBadge = QStringLiteral("0000000000012345");
// The moment that request() writes into its last six fields. The fixed clock stands one second
// later, at 10:31:06, so a check of DataHora tells the terminal's time from the console's.
const QDateTime kRequestTime(QDate(2024, 12, 14), QTime(10, 31, 5));

// Builds an access message: terminal, code 09, reader, badge, direction, then day, month, year,
// hour, minute and second. For terminal 07, reader 1, kBadge and E it gives
// 07;09;1;0000000000012345;E;14;12;24;10;31;05.
QString request(const QString &terminal, int reader, const QString &badge, const QString &direction)
{
    return QStringLiteral("%1;09;%2;%3;%4;14;12;24;10;31;05").arg(terminal).arg(reader).arg(badge, direction);
}

} // namespace

// One console and one connected terminal serve all the tests but the serial one, because
// connecting is slow and is not what is tested. What a test leaves behind is undone in init(), so
// a test that touches another setting or table must have it reset there too.
class TestAccessDecisions : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    // Time moves only when a test calls setNow(), so expiry can be tested without waiting. The
    // directory, operator and clock are declared before the console built on them and so are
    // destroyed after it.
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<SimulatedTerminal> m_terminal;

    // Valid only between initTestCase() and cleanupTestCase(), as it goes through m_console; the
    // same holds for history().
    Settings &settings() { return m_console->settings(); }
    Table &history() { return m_console->tables().historico(); }

    // Posts one row through the list's own rules. A failed QVERIFY in here leaves only this
    // helper: the failure is recorded, but the calling test runs on.
    void addRow(const Row &row)
    {
        Table &t = m_console->tables().lista();
        QVERIFY(t.insert());
        t.setValue("Cracha", row.badge);
        // The rules refuse a row without a name. This one is expected again as funcionario in the
        // history.
        t.setValue("Nome", QStringLiteral("FULANO"));
        t.setValue("Estado", row.estado);
        t.setValue("Linha1", row.linha1);
        t.setValue("Linha2", row.linha2);
        t.setValue("ExigeDigital", row.exige);
        t.setValue("Retem", row.retem);
        QVERIFY(t.post());
    }

    // Sends one message and returns the replies (without their carriage returns) once
    // `expected` have come, plus anything that follows within a moment.
    QStringList exchange(const QString &message, int expected)
    {
        // The spy has to exist before the message goes out, or a quick reply could pass uncounted.
        QSignalSpy lines(m_terminal.get(), &SimulatedTerminal::lineReceived);
        m_terminal->sendLine(message);
        QDeadlineTimer deadline(kWaitMs);
        // Waits in slices of 50 ms until enough lines have come or the deadline passes. With 0
        // expected the loop is skipped and the quiet spell alone gives an unwanted reply time to
        // show itself. On a timeout the lines that did come are returned, so the caller's
        // comparison shows what is lacking.
        while (lines.size() < expected && !deadline.hasExpired())
            lines.wait(50);
        expectQuietFor(kQuietMs);
        QStringList replies;
        // The const view keeps the loop from detaching the spy's list. Latin-1 turns each byte
        // into one character, so the comparison sees the line byte for byte.
        for (const QList<QVariant> &line : std::as_const(lines))
            replies << QString::fromLatin1(line.at(0).toByteArray()).remove(QLatin1Char('\r'));
        return replies;
    }

    // Gives each row as one text, such as 0000000000012345|Liberado|7|E|Fechadura; terminal 07
    // appears as 7 because the column holds a number. The walk leaves the table at its end, so
    // callers go back with first() before they read a field.
    QStringList historyRows()
    {
        QStringList rows;
        Table &h = history();
        for (h.first(); !h.eof(); h.next()) {
            rows << QStringList { h.text("Cracha"), h.text("Estado"), h.text("Terminal"), h.text("Sentido"),
                        h.text("TipoTerminal") }
                        .join(QLatin1Char('|'));
        }
        return rows;
    }

private slots:
    // The order matters: the console must have started before its link listens, and the port must
    // be known before the terminal connects. If a check fails here, Qt Test runs none of the
    // tests.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        const quint16 port = listenForTerminals(settings(), m_console->link());
        QVERIFY(port != 0);
        m_terminal = std::make_unique<SimulatedTerminal>(QStringLiteral("07"));
        // Watched from before the connection is made and awaited after it, so the exchange that
        // opens a connection is over before the first test starts counting replies.
        QSignalSpy clockSet(m_terminal.get(), &SimulatedTerminal::dateTimeSet);
        m_terminal->connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs);
        QVERIFY(clockSet.wait(kWaitMs));
    }

    // Qt Test calls this before each test and before each data row, so every row of a table starts
    // from the same state.
    void init()
    {
        m_console->tables().lista().emptyTable();
        history().emptyTable();
        // Slot 0 is the one the TCP terminal uses. Without this, the row that asks for a
        // fingerprint would leave its badge waiting, and the later row with a finger but no card
        // could be granted.
        m_console->dispatcher().access().pending(0) = PendingAccess();
        m_operator.shown.clear();
        for (const SettingKey box : { Key::ckCofreBurro, Key::ckCofreColetor, Key::ckSencPrinc, Key::ckSencSec, Key::ckSensorCofre, Key::ckTotem })
            settings().setFlag(box, false, Settings::Reactions::Skip);
        // Index 0 has the fingerprint compared at the terminal, and model 0 is recorded as
        // Catraca. The 5 and the 10 below come back in the replies as the release time 05 and the
        // relay time 10.
        settings().setIndex(Key::cbIdentifica, 0);
        settings().setIndex(Key::cbTipoTeminal, 0);
        settings().setText(Key::edTempoGiro, QStringLiteral("5"));
        settings().setText(Key::edTempoRele, QStringLiteral("10"));
        // Needed because the exit request test moves the clock forward.
        m_clock.setNow(QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)));
    }

    // The terminal goes first, while the console it is connected to still exists. Both are gone
    // before the operator and the clock that the console works with.
    void cleanupTestCase()
    {
        m_terminal.reset();
        m_console.reset();
    }

    // Each row gives the settings, the listed badge and the message, then the exact replies and
    // history rows. An empty list of rows is a check as well: nothing may have been written when
    // the replies are in.
    void accessRequest_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("identifica");
        QTest::addColumn<QString>("releaseTime");
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QStringList>("rows");

        const Row plain { kBadge };
        // Each display line is centred in 16 characters: Acesso has 5 spaces on both sides,
        // Liberado 4. When the spare is odd the extra space goes to the right, as with PRINCIPAL,
        // 3 before and 4 after. The time 5 is sent as 05.
        const QString grantE = QStringLiteral("07;02;E;05;     Acesso     ;    Liberado    ;");
        QTest::newRow("turnstile grant, history waits for the passage")
            << 0 << QStringList() << 0 << "5" << plain << request("07", 1, kBadge, "E") << QStringList { grantE } << QStringList();
        QTest::newRow("door without sensors writes the row at once")
            << 1 << QStringList() << 0 << "5" << plain << request("07", 1, kBadge, "E") << QStringList { grantE }
            << QStringList { kBadge + "|Liberado|7|E|Fechadura" };
        // Either sensor box is enough to hold the row back: here it is ckSencSec, while
        // settingsChangedBetweenRequestsApply() uses ckSencPrinc.
        QTest::newRow("door with a sensor waits for the passage")
            << 1 << QStringList { "ckSencSec" } << 0 << "5" << plain << request("07", 1, kBadge, "E") << QStringList { grantE }
            << QStringList();
        // Index -1 is a list with nothing selected. It has to take the door's path, writing the
        // row at once as Fechadura.
        QTest::newRow("no model is a door")
            << -1 << QStringList() << 0 << "5" << plain << request("07", 1, kBadge, "E") << QStringList { grantE }
            << QStringList { kBadge + "|Liberado|7|E|Fechadura" };
        // A refusal is recorded at once even on a turnstile, since no passage will follow. The
        // reply carries the badge in place of the first display line and spells Nao without the
        // accent that the history keeps.
        QTest::newRow("not listed")
            << 0 << QStringList() << 0 << "5" << plain << request("07", 1, "0000000000099999", "E")
            << QStringList { "07;04;05;0000000000099999; Nao Cadastrado ;" }
            << QStringList { "0000000000099999|Não Cadastrado|7|E|Catraca" };
        // Only the reply is padded to sixteen digits; the history keeps 99 as the terminal sent
        // it.
        QTest::newRow("not listed, short badge padded in the reply")
            << 0 << QStringList() << 0 << "5" << plain << request("07", 1, "99", "S")
            << QStringList { "07;04;05;0000000000000099; Nao Cadastrado ;" } << QStringList { "99|Não Cadastrado|7|S|Catraca" };
        QTest::newRow("blocked")
            << 0 << QStringList() << 0 << "5" << Row { kBadge, "Bloqueado", "Acesso", "Negado" } << request("07", 1, kBadge, "E")
            << QStringList { "07;03;05;     Acesso     ;     Negado     ;" } << QStringList { kBadge + "|Bloqueado|7|E|Catraca" };
        // The state is compared with its case, so liberado is not Liberado. The row's own lines
        // are still displayed, but the history says Bloqueado.
        QTest::newRow("typed state counts as blocked")
            << 0 << QStringList() << 0 << "5" << Row { kBadge, "liberado" } << request("07", 1, kBadge, "E")
            << QStringList { "07;03;05;     Acesso     ;    Liberado    ;" } << QStringList { kBadge + "|Bloqueado|7|E|Catraca" };
        QTest::newRow("retained on the urn reader with funnel sensor: funnel relay with our prefix")
            << 0 << QStringList { "ckSensorCofre" } << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "NAO", "SIM" }
            << request("07", 4, kBadge, "E") << QStringList { "01;20;10;     Acesso     ;    Liberado    ;" } << QStringList();
        // Without ckSensorCofre the code is 06 instead of 20 and no display lines are sent. In
        // both replies the 10 is the relay time set in init().
        QTest::newRow("retained on the urn reader: relay")
            << 0 << QStringList() << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "NAO", "SIM" }
            << request("07", 4, kBadge, "E") << QStringList { "01;06;10;" } << QStringList();
        QTest::newRow("not retained on the urn reader: use the main reader")
            << 0 << QStringList() << 0 << "5" << plain << request("07", 4, kBadge, "E")
            << QStringList { "07;03;05; UTILIZE LEITOR ;   PRINCIPAL    ;" } << QStringList();
        // Same badge and message as the next row; ckCofreBurro alone changes the third field from
        // 05 to 03.
        QTest::newRow("retained going out with Cofre Burro: urn 03")
            << 0 << QStringList { "ckCofreBurro" } << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "NAO", "SIM" }
            << request("07", 1, kBadge, "S") << QStringList { "07;03;03;COLOQUE O CRACHA;    NA URNA     ;" } << QStringList();
        QTest::newRow("retained going out: urn 05")
            << 0 << QStringList() << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "NAO", "SIM" }
            << request("07", 1, kBadge, "S") << QStringList { "07;03;05;COLOQUE O CRACHA;    NA URNA     ;" } << QStringList();
        // The terminal asked for S, but the grant says E. The collector box replaces the request
        // to use the urn, which the row above gets for the same message.
        QTest::newRow("retained with the collector: turned into an entry")
            << 0 << QStringList { "ckCofreColetor" } << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "NAO", "SIM" }
            << request("07", 1, kBadge, "S") << QStringList { grantE } << QStringList();
        // Reader 3 makes the difference: on reader 1 the same settings send the holder to the urn.
        QTest::newRow("retained with Cofre Burro on another reader: entry")
            << 0 << QStringList { "ckCofreBurro" } << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "NAO", "SIM" }
            << request("07", 3, kBadge, "S") << QStringList { grantE } << QStringList();
        // Two replies to one message, and their order is checked: first the relay with prefix 01,
        // then the grant with the terminal's own number and the direction S unchanged.
        QTest::newRow("kiosk urn: relay, then the grant")
            << 3 << QStringList { "ckTotem", "ckSencPrinc" } << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "NAO", "SIM" }
            << request("07", 6, kBadge, "S")
            << QStringList { "01;06;10;", "07;02;S;05;     Acesso     ;    Liberado    ;" } << QStringList();
        // Sim in mixed case must count like SIM, unlike the state, whose case matters. The reply
        // carries the last eight digits of the badge: 0000000000012345 gives 00012345.
        QTest::newRow("fingerprint required, compared at the terminal")
            << 0 << QStringList() << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "Sim", "NAO" }
            << request("07", 1, kBadge, "E") << QStringList { "07;14;00012345;" } << QStringList();
        // With cbIdentifica at 1 the same request is answered by code 16, which carries no badge.
        QTest::newRow("fingerprint required, compared here")
            << 0 << QStringList() << 1 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "SIM", "NAO" }
            << request("07", 1, kBadge, "E") << QStringList { "07;16;" } << QStringList();
        QTest::newRow("finger without a card first")
            << 0 << QStringList() << 0 << "5" << Row { kBadge, "Liberado", "Acesso", "Liberado", "SIM", "NAO" }
            << request("07", 2, kBadge, "E") << QStringList { "07;03;05;    UTILIZE     ;     CRACHA     ;" } << QStringList();
        // The code is taken as one byte: 265 - 256 = 9.
        QTest::newRow("code 265 is code 9")
            << 0 << QStringList() << 0 << "5" << plain << QStringLiteral("07;265;1;%1;E;14;12;24;10;31;05").arg(kBadge)
            << QStringList { grantE } << QStringList();
        // The terminal reads two digits: a longer time would shift the display lines. The
        // field holds two digits, so a longer value is cut when it is set.
        QTest::newRow("release time of 120 seconds is cut to two digits")
            << 0 << QStringList() << 0 << "120" << plain << request("07", 1, kBadge, "E")
            << QStringList { "07;02;E;12;     Acesso     ;    Liberado    ;" } << QStringList();
        // The same cut applies: the first two of the eleven nines remain, so the value never has
        // to fit an int.
        QTest::newRow("release time beyond an int goes as 99")
            << 0 << QStringList() << 0 << "99999999999" << plain << request("07", 1, kBadge, "E")
            << QStringList { "07;02;E;99;     Acesso     ;    Liberado    ;" } << QStringList();
        // The message is broken: nothing is granted and nothing recorded.
        QTest::newRow("reader code that is not a number")
            << 1 << QStringList() << 0 << "5" << plain
            << QStringLiteral("07;09;x;%1;E;14;12;24;10;31;05").arg(kBadge) << QStringList() << QStringList();
        QTest::newRow("reader code missing")
            << 1 << QStringList() << 0 << "5" << plain
            << QStringLiteral("07;09;;%1;E;14;12;24;10;31;05").arg(kBadge) << QStringList() << QStringList();
        // A text that is no number falls back to 5 seconds, so the reply equals the usual grant.
        QTest::newRow("release time that is not a number")
            << 0 << QStringList() << 0 << "x" << plain << request("07", 1, kBadge, "E")
            << QStringList { grantE } << QStringList();
    }

    void accessRequest()
    {
        QFETCH(int, model);
        QFETCH(QStringList, boxes);
        QFETCH(int, identifica);
        QFETCH(QString, releaseTime);
        QFETCH(Row, row);
        QFETCH(QString, message);
        QFETCH(QStringList, replies);
        QFETCH(QStringList, rows);
        // The settings must be in place before the message is sent, because the decision reads
        // them when the request arrives. They replace the values from init(); boxes not named in
        // the row stay off.
        settings().setIndex(Key::cbTipoTeminal, model);
        for (const QString &box : boxes)
            settings().setFlag(keyNamed(box), true, Settings::Reactions::Skip);
        settings().setIndex(Key::cbIdentifica, identifica);
        settings().setText(Key::edTempoGiro, releaseTime);
        addRow(row);
        // The size tells exchange() how many lines to wait for, and surplus lines are returned
        // too, so one reply too many also fails here.
        QCOMPARE(exchange(message, replies.size()), replies);
        QCOMPARE(historyRows(), rows);
        if (!rows.isEmpty()) {
            history().first();
            // The row must carry the time in the message, 10:31:05, and not the clock's 10:31:06.
            QCOMPARE(history().dateTime("DataHora"), kRequestTime);
        }
    }

    // The operator changes the console between two requests of one terminal: the second
    // request is decided with the new settings.
    void settingsChangedBetweenRequestsApply()
    {
        addRow(Row { kBadge });
        const QString turnstileGrant = QStringLiteral("07;02;E;05;     Acesso     ;    Liberado    ;");
        QCOMPARE(exchange(request("07", 1, kBadge, "E"), 1), QStringList { turnstileGrant });
        QVERIFY(historyRows().isEmpty());

        settings().setText(Key::edTempoGiro, QStringLiteral("7"));
        settings().setIndex(Key::cbTipoTeminal, 1);
        const QString doorGrant = QStringLiteral("07;02;E;07;     Acesso     ;    Liberado    ;");
        QCOMPARE(exchange(request("07", 1, kBadge, "E"), 1), QStringList { doorGrant });
        // One row, not two: the turnstile grant still waiting from the first request is not
        // written when the door request replaces it.
        QCOMPARE(historyRows(), QStringList { kBadge + "|Liberado|7|E|Fechadura" });

        // With a door sensor the row waits for the passage.
        settings().setFlag(Key::ckSencPrinc, true, Settings::Reactions::Skip);
        QCOMPARE(exchange(request("07", 1, kBadge, "E"), 1), QStringList { doorGrant });
        QCOMPARE(historyRows().size(), 1);
        settings().setFlag(Key::ckSencPrinc, false, Settings::Reactions::Skip);
        QCOMPARE(exchange(request("07", 1, kBadge, "E"), 1), QStringList { doorGrant });
        // Two rows after four requests: the one held back by the sensor was replaced by this one
        // and never written.
        QCOMPARE(historyRows().size(), 2);
    }

    // A turnstile grant is only kept as pending; the passage message, code 10, turns it into a
    // history row with the time of the request and the holder's name.
    void passageCompletedWritesTheRequest()
    {
        addRow(Row { kBadge });
        QCOMPARE(exchange(request("07", 1, kBadge, "E"), 1).size(), 1);
        QVERIFY(historyRows().isEmpty());
        QCOMPARE(exchange(QStringLiteral("07;10;0;E;"), 0), QStringList());
        QCOMPARE(historyRows(), QStringList({ kBadge + "|Liberado|7|E|Catraca" }));
        history().first();
        QCOMPARE(history().dateTime("DataHora"), kRequestTime);
        QCOMPARE(history().text("funcionario"), QStringLiteral("FULANO"));
        // The pending access is used up: the next passage has no badge.
        exchange(QStringLiteral("07;10;0;S;"), 0);
        // The history shows the newest row first. The free passage is stamped 10:31:06 and the
        // request 10:31:05, so first() reaches the free passage.
        history().first();
        QCOMPARE(history().text("Cracha"), QStringLiteral("Sentido Livre"));
        QCOMPARE(history().dateTime("DataHora"), m_clock.now());
    }

    // A door without sensors has already written its row at the grant, and a passage message that
    // arrives all the same adds another.
    void doorWritesTwoRowsWithAPassage()
    {
        settings().setIndex(Key::cbTipoTeminal, 1);
        addRow(Row { kBadge });
        exchange(request("07", 1, kBadge, "P"), 1);
        exchange(QStringLiteral("07;10;0;P;"), 0);
        QCOMPARE(historyRows().size(), 2);
    }

    // With no pending access the badge becomes Sentido Livre, and the missing direction is stored
    // empty, hence the two bars side by side.
    void passageWithoutFields()
    {
        exchange(QStringLiteral("07;10"), 0);
        QCOMPARE(historyRows(), QStringList({ "Sentido Livre|Liberado|7||Catraca" }));
    }

    // The card leaves a pending access that the finger on reader 2 completes. The grant uses it
    // up, so the same finger a second time is told to use the card.
    void cardThenFingerThenFingerAgain()
    {
        addRow(Row { kBadge, "Liberado", "Acesso", "Liberado", "SIM", "NAO" });
        QCOMPARE(exchange(request("07", 1, kBadge, "E"), 1), QStringList({ "07;14;00012345;" }));
        QCOMPARE(exchange(request("07", 2, kBadge, "E"), 1),
            QStringList({ "07;02;E;05;     Acesso     ;    Liberado    ;" }));
        QCOMPARE(exchange(request("07", 2, kBadge, "E"), 1),
            QStringList({ "07;03;05;    UTILIZE     ;     CRACHA     ;" }));
    }

    // The elapsed seconds count from the time in the request. The rows with 90 s cross a minute:
    // after 100 s the clock shows 10:32:45, and comparing the seconds alone, 45 - 5 = 40, would
    // wrongly release.
    void exitRequestWithinAndAfterTheReleaseTime_data()
    {
        QTest::addColumn<QString>("releaseTime");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QStringList>("replies");

        QTest::newRow("2 s of 5: released")
            << "5" << 2
            << QStringList { "01;02;S;05;0000000000012345; Saida Liberada ;", "01;06;10;" };
        QTest::newRow("6 s of 5: identify")
            << "5" << 6 << QStringList { "01;03;05;   Por favor    ; Identifique-se ;" };
        QTest::newRow("70 s of 90: released")
            << "90" << 70
            << QStringList { "01;02;S;90;0000000000012345; Saida Liberada ;", "01;06;10;" };
        QTest::newRow("100 s of 90: identify")
            << "90" << 100 << QStringList { "01;03;90;   Por favor    ; Identifique-se ;" };
    }

    void exitRequestWithinAndAfterTheReleaseTime()
    {
        QFETCH(QString, releaseTime);
        QFETCH(int, elapsed);
        QFETCH(QStringList, replies);
        settings().setText(Key::edTempoGiro, releaseTime);
        addRow(Row { kBadge });
        exchange(request("07", 1, kBadge, "E"), 1);
        m_clock.setNow(kRequestTime.addSecs(elapsed));
        // A release takes two replies, the grant with the badge and the relay; a refusal takes
        // one. The branch below relies on that difference.
        QCOMPARE(exchange(QStringLiteral("07;18;"), replies.size()), replies);
        // After an expiry the badge is gone: asking again is an identify as well.
        if (replies.size() == 1) {
            QVERIFY(m_console->dispatcher().access().pending(0).badge.isEmpty());
            QCOMPARE(exchange(QStringLiteral("07;18;"), 1), replies);
        }
    }

    // Code 21 needs neither a listed badge nor an earlier request, unlike code 18, which releases
    // only within the time of one.
    void exitButton()
    {
        QCOMPARE(exchange(QStringLiteral("07;21;"), 1), QStringList({ "01;02;S;05;     SAIDA      ;    LIBERADA    ;" }));
    }

    // Announcing a finger does two things: it opens a pending access for reader 2 with the clock's
    // time, and it switches the channel from lines to raw bytes.
    void fingerprintAnnouncement()
    {
        exchange(QStringLiteral("07;15;E"), 1);
        const PendingAccess &p = m_console->dispatcher().access().pending(0);
        QCOMPARE(p.readerCode, 2);
        QCOMPARE(p.direction, QStringLiteral("E"));
        QCOMPARE(p.requestTime, m_clock.now());
        const ReceiveState &state = m_console->link().reassembly().tcpState(0);
        QCOMPARE(state.announcedTerminal, 7);
        QCOMPARE(state.reception, Reception::Finger);
        // The block ends the raw collection; the channel reads messages again.
        m_terminal->sendRaw(QByteArray(389, '\x11'));
        QTRY_COMPARE_WITH_TIMEOUT(m_console->link().reassembly().tcpState(0).reception, Reception::Messages, kWaitMs);
        QCOMPARE(exchange(QStringLiteral("07;21;"), 1).size(), 1);
    }

    // A request makes the console post a row that is still being edited before it looks the badge
    // up. Once the name is there the post succeeds, 12345 is padded to kBadge, and the same
    // request is granted.
    void rowLeftInEditIsPostedOrTheRequestWaits()
    {
        Table &t = m_console->tables().lista();
        QVERIFY(t.insert());
        t.setValue("Cracha", QStringLiteral("12345"));
        // No name: the rules refuse, the message is shown and the request is not answered.
        QCOMPARE(exchange(request("07", 1, kBadge, "E"), 0), QStringList());
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Informe o Nome!"));
        // A terminal's request must not wait for the operator to close the box.
        QVERIFY(!m_operator.shown[0].waited);
        t.setValue("Nome", QStringLiteral("NOVO"));
        QCOMPARE(exchange(request("07", 1, kBadge, "E"), 1),
            QStringList({ "07;02;E;05;     Acesso     ;    Liberado    ;" }));
    }

    void unreadableDateUsesNow()
    {
        // A door, so that the row is written with the grant and its time can be read without a
        // passage.
        settings().setIndex(Key::cbTipoTeminal, 1);
        addRow(Row { kBadge });
        exchange(QStringLiteral("07;09;1;%1;E;99;99;24;10;31;05").arg(kBadge), 1);
        history().first();
        QCOMPARE(history().dateTime("DataHora"), m_clock.now());
    }

    // The terminal number is echoed as text in the reply but stored as a number in the history, so
    // XX does for the first and fails for the second.
    void terminalNumberThatIsNotANumber()
    {
        QStringList sent;
        connect(&m_console->trafficLog(), &TrafficLog::sent, this, [&sent](const QString &line) { sent << line; });
        // The reply goes out; the history row cannot be written without a terminal number.
        QCOMPARE(exchange(request("XX", 1, "0000000000099999", "E"), 1),
            QStringList({ "XX;04;05;0000000000099999; Nao Cadastrado ;" }));
        QVERIFY(historyRows().isEmpty());
        QVERIFY(sent.contains(QStringLiteral("Erro: 'XX' is not a valid integer value")));
    }

    // The same decisions over a serial port, with a console of its own so that the shared one
    // keeps its TCP connection and settings.
    void grantOverASerialLine()
    {
        PseudoTerminal line;
        QVERIFY(line.isValid());
        QTemporaryDir dir;
        ScriptedOperator op;
        Console console(dir.path(), op, m_clock);
        QVERIFY(console.start());
        // The port's path and the equipment number must be set before btIniciarClick() opens the
        // port.
        console.settings().serialPort(1).port = line.slavePath();
        console.settings().setText(Key::edEquipamento, QStringLiteral("7"));
        Table &lista = console.tables().lista();
        QVERIFY(lista.insert());
        lista.setValue("Cracha", kBadge);
        lista.setValue("Nome", QStringLiteral("FULANO"));
        QVERIFY(lista.post());
        console.link().btIniciarClick();
        QVERIFY(console.link().serialPortOpen(1));
        // The test gives up its own hold on the slave side only after the console has the port
        // open.
        line.releaseSlave();

        auto readUntil = [&line](const QByteArray &end) { return line.readUntil(end, kWaitMs); };
        // The console speaks first when the port opens. This line has to be read off, or the next
        // read would return it in place of the grant.
        QVERIFY(readUntil("\r").startsWith("07;01;"));
        line.write(request("07", 1, kBadge, "E").toLatin1() + "\r");
        QCOMPARE(readUntil("\r"), QByteArray("07;02;E;05;     Acesso     ;    Liberado    ;\r"));
        line.write("07;10;0;E;\r");
        // A passage gets no reply to wait for, so the test polls the history until the row
        // appears.
        QTRY_COMPARE_WITH_TIMEOUT(console.tables().historico().recordCount(), 1, kWaitMs);
    }

    // Covers a code that is no number and a number that has no meaning here; neither may produce a
    // reply or a history row.
    void unknownCodesAreIgnored()
    {
        QCOMPARE(exchange(QStringLiteral("07;xx;1;2;"), 0), QStringList());
        QCOMPARE(exchange(QStringLiteral("07;77;"), 0), QStringList());
        QVERIFY(historyRows().isEmpty());
    }
};

// Runs with a core application: the sockets and timers need an event loop, but no display is
// needed.
QTEST_GUILESS_MAIN(TestAccessDecisions)
#include "tst_accessdecisions.moc"
