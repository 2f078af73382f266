// Fingerprint data from a terminal (an in-memory serial line): the checksum, the search of the
// store one-to-one or one-to-many, the access decision for the matched badge, and the
// enrolment from a terminal; asserted as reply bytes, history rows and status text.
#include "Clock.h"
#include "MemorySerialPort.h"
#include "ScriptedOperator.h"
#include "SimulatedFinger.h"
#include "SimulatedTerminal.h"
#include "shell/Console.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

struct ListRow {
    QString badge;
    QString estado;
    QString linha1;
    QString linha2;
};

// "badge:finger" entries of the store, in table order; finger 0 stores an empty template.
using Stored = QStringList;
using ListRows = QList<ListRow>;

// The fixed clock starts here, so history rows must carry exactly 2024-12-14T10:31:06.
const QDateTime kNow(QDate(2024, 12, 14), QTime(10, 31, 6));
const QString kBadgeA = QStringLiteral("0000000000001111");
const QString kBadgeB = QStringLiteral("0000000000002222");

QByteArray fingerBlock(quint32 finger, quint32 capture,
    SimulatedTerminal::FingerprintChecksum checksum = SimulatedTerminal::FingerprintChecksum::Good)
{
    return SimulatedTerminal::makeFingerprintBlock(SimulatedFinger::capture(finger, capture), checksum);
}

// The store keeps a template as upper-case hex text, without the wrapping that
// makeFingerprintBlock adds for the line. The verification tests store one capture of a finger and
// present another, so a match depends on the matcher rather than on equal text.
QString hexOf(quint32 finger, quint32 capture)
{
    return QString::fromLatin1(SimulatedFinger::capture(finger, capture).toHex().toUpper());
}

} // namespace

// Lets ListRows travel through a test data column. Stored needs no such line because it is a
// QStringList, which Qt knows already.
Q_DECLARE_METATYPE(ListRows)

class TestFingerprintVerification : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { kNow };
    // Observers only: the factory in init() hands ownership of each port away, so these pointers
    // must not be used once the console is gone.
    QList<MemorySerialPort *> m_ports;
    std::unique_ptr<Console> m_console;

    Settings &settings() { return m_console->settings(); }
    // Index 0 exists only after the console has called the port factory.
    MemorySerialPort &port() { return *m_ports[0]; }
    Table &digitais() { return m_console->tables().digitais(); }
    // A badge left here steers the next finger: set, it is compared one-to-one with that badge's
    // templates; empty or all zeros, the whole store is searched.
    PendingAccess &pending() { return m_console->dispatcher().access().pending(1); }
    QString mainStatus() { return m_console->fingerprints().mainStatus().text(0); }

    // A failing QVERIFY leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    void addListRow(const ListRow &row)
    {
        Table &t = m_console->tables().lista();
        QVERIFY(t.insert());
        t.setValue("Cracha", row.badge);
        t.setValue("Nome", QStringLiteral("FULANO"));
        t.setValue("Estado", row.estado);
        t.setValue("Linha1", row.linha1);
        t.setValue("Linha2", row.linha2);
        t.setValue("ExigeDigital", QStringLiteral("Sim"));
        t.setValue("Retem", QStringLiteral("NAO"));
        QVERIFY(t.post());
    }

    // Rows are appended, so table order is the order of the calls, which decides the winner when
    // two badges hold the same finger.
    void store(const QString &badge, const QString &hex)
    {
        QVERIFY(digitais().append());
        digitais().setValue("Cracha", badge);
        digitais().setValue("Digital", hex);
        QVERIFY(digitais().post());
    }

    // Message 15 with its direction, the go-ahead, then the block: what the console wrote
    // after the go-ahead.
    QByteArray sendFinger(const QByteArray &block, const QString &direction = QStringLiteral("E"))
    {
        port().written.clear();
        // The port answers within feed(), so the reply can be read at once without running the
        // event loop. An empty direction sends "01;15;\r", the same bytes as the expected
        // go-ahead.
        port().feed(QStringLiteral("01;15;%1\r").arg(direction).toLatin1());
        // The returned text cannot equal an expected reply, so the caller's comparison fails and
        // prints what came instead of the go-ahead.
        if (port().written != QByteArray("01;15;\r"))
            return "no go-ahead: " + port().written;
        port().written.clear();
        port().feed(block);
        return port().written;
    }

    // Joins one row into one string, such as "0000000000000000|Digital Invalida|E|1|Catraca
    // ZPT|2024-12-14T10:31:06", so that order, number and content of rows are compared at once.
    // The walk moves the table's cursor to the end.
    QStringList historyRows()
    {
        QStringList rows;
        Table &h = m_console->tables().historico();
        for (h.first(); !h.eof(); h.next()) {
            rows << QStringList { h.text("Cracha"), h.text("Estado"), h.text("Sentido"), h.text("Terminal"),
                        h.text("TipoTerminal"), h.dateTime("DataHora").toString(Qt::ISODate) }
                        .join(QLatin1Char('|'));
        }
        return rows;
    }

private slots:
    void init()
    {
        // The previous directory is deleted by this assignment; cleanup() has already destroyed
        // the console that worked in it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_operator = ScriptedOperator();
        m_ports.clear();
        m_clock.setNow(kNow);
        // The raw pointer is noted before the unique_ptr is returned, since afterwards the test
        // has no other way to reach the port.
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock, [this] {
            auto memory = std::make_unique<MemorySerialPort>();
            m_ports.append(memory.get());
            return memory;
        });
        QVERIFY(m_console->start());
        settings().setIndex(Key::cbTipoTeminal, 0);
        // Called after the index is set, so that the rules work from the new model.
        m_console->modelRules().modelChanged();
        // Replies carry this value as two digits: 5 becomes the "05" seen in the expected bytes.
        settings().setText(Key::edTempoGiro, QStringLiteral("5"));
        m_console->link().btIniciarClick();
        QVERIFY(port().isOpen());
    }

    // Ends the console after each test, before init() drops the port pointers and replaces the
    // directory.
    void cleanup() { m_console.reset(); }

    // Finger 7 is in the store, so the refusal comes from the checksum and not from a failed
    // search. The history row carries the zero badge, as nobody was identified.
    void damagedMessage()
    {
        store(kBadgeA, hexOf(7, 1));
        const QByteArray reply = sendFinger(fingerBlock(7, 2, SimulatedTerminal::FingerprintChecksum::Bad));
        // The example reply: 44 characters with its carriage return.
        QCOMPARE(reply, QByteArray("01;03;05;    Digital     ;    Invalida    ;\r"));
        // 9 characters of "01;03;05;", two texts of 16 each followed by a semicolon (34), and the
        // carriage return: 44.
        QCOMPARE(reply.size(), 44);
        QCOMPARE(historyRows(),
            QStringList { "0000000000000000|Digital Invalida|E|1|Catraca ZPT|2024-12-14T10:31:06" });
    }

    void oneTemplateByteChanged()
    {
        QByteArray block = fingerBlock(7, 2);
        // One bit changes after the checksum was computed, so the block keeps its length but no
        // longer agrees with its checksum.
        block[10] = static_cast<char>(block[10] ^ 0x01);
        QCOMPARE(sendFinger(block), QByteArray("01;03;05;    Digital     ;    Invalida    ;\r"));
        QCOMPARE(historyRows().size(), 1);
    }

    // Each row sets up the store, the access list and the pending badge, then names the finger
    // presented and the four results: reply, history, status text and the badge left pending.
    void verification_data()
    {
        QTest::addColumn<QString>("pendingBadge");
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<ListRows>("list");
        QTest::addColumn<quint32>("finger");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<bool>("matcherFails");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pendingAfter");

        const ListRow released { kBadgeA, "Liberado", "Bem vindo", "FULANO" };
        const ListRow releasedB { kBadgeB, "Liberado", "Ola", "CICRANO" };
        const ListRow blocked { kBadgeA, "Bloqueado", "x", "y" };
        const QByteArray releaseA("01;02;E;05;   Bem vindo    ;     FULANO     ;\r");
        // The second text tells the searches apart: ENCONTRADA answers a search of the whole
        // store, CONFERE a comparison with the pending badge.
        const QByteArray noMatchMany("01;03;03;  DIGITAL NAO   ;   ENCONTRADA   ;\r");
        const QByteArray noMatchOne("01;03;03;  DIGITAL NAO   ;    CONFERE     ;\r");
        const QString at = QStringLiteral("2024-12-14T10:31:06");
        // A failed search is logged with the zero badge, even when a badge was pending. The
        // terminal type reads "Catraca ZPT" here, but "Catraca" in the rows written for a matched
        // badge.
        const QString many = "0000000000000000|Digital não ENCONTRA|E|1|Catraca ZPT|" + at;
        const QString one = "0000000000000000|Digital não CONFERE|E|1|Catraca ZPT|" + at;

        // The other badge's template comes first in the table, so the match shows that the search
        // reaches the pending badge's own row. A release writes no history row here and leaves the
        // badge pending.
        QTest::newRow("one-to-one, the badge's finger")
            << kBadgeA << Stored { kBadgeB + ":8", kBadgeA + ":7" } << ListRows { released } << 7u << "E"
            << false << releaseA << QStringList() << "Result: Match" << kBadgeA;
        // Finger 8 is stored and its badge B is released in the list, so a search of the whole
        // store would open. The refusal proves that a pending badge restricts the search.
        QTest::newRow("one-to-one, another badge's finger")
            << kBadgeA << Stored { kBadgeB + ":8", kBadgeA + ":7" } << ListRows { released, releasedB }
            << 8u << "E" << false << noMatchOne << QStringList { one } << "Result: Not Match" << kBadgeA;
        // A pending badge with no templates does not fall back to the whole store, although finger
        // 7 is there under badge A.
        QTest::newRow("pending badge without templates")
            << kBadgeB << Stored { kBadgeA + ":7" } << ListRows { released, releasedB } << 7u << "E" << false
            << noMatchOne << QStringList { one } << "Result: Not Match" << kBadgeB;
        QTest::newRow("no pending badge, one-to-many")
            << QString() << Stored { kBadgeB + ":8", kBadgeA + ":7" } << ListRows { released } << 7u << "E"
            << false << releaseA << QStringList() << "Result: Match" << kBadgeA;
        QTest::newRow("pending badge zero, one-to-many")
            << "0000000000000000" << Stored { kBadgeA + ":7" } << ListRows { released } << 7u << "E"
            << false << releaseA << QStringList() << "Result: Match" << kBadgeA;
        QTest::newRow("empty store") << QString() << Stored {} << ListRows { released } << 7u << "E" << false
                                     << noMatchMany << QStringList { many } << "Result: Not Match" << QString();
        QTest::newRow("empty template skipped")
            << QString() << Stored { kBadgeB + ":0", kBadgeA + ":7" } << ListRows { released } << 7u << "E"
            << false << releaseA << QStringList() << "Result: Match" << kBadgeA;
        // Both badges are listed as released and both hold finger 7; B is appended first, so B's
        // texts are shown and B becomes the pending badge.
        QTest::newRow("two badges with the same finger: first in table order")
            << QString() << Stored { kBadgeB + ":7", kBadgeA + ":7" } << ListRows { released, releasedB }
            << 7u << "E" << false << QByteArray("01;02;E;05;      Ola       ;    CICRANO     ;\r")
            << QStringList() << "Result: Match" << kBadgeB;
        // Finding the finger and granting access are separate steps: the status says Match while
        // the list refuses. The history row therefore names badge A, and the refusal leaves no
        // badge pending.
        QTest::newRow("matched badge blocked")
            << QString() << Stored { kBadgeA + ":7" } << ListRows { blocked } << 7u << "S" << false
            << QByteArray("01;03;05;     Acesso     ;   Bloqueado    ;\r")
            << QStringList { kBadgeA + "|Bloqueado|S|1|Catraca|" + at } << "Result: Match" << QString();
        // Unlike the reply for a blocked badge, this one carries the direction between 03 and the
        // time.
        QTest::newRow("matched badge not listed")
            << QString() << Stored { kBadgeA + ":7" } << ListRows {} << 7u << "E" << false
            << QByteArray("01;03;E;05;     Acesso     ; Nao Cadastrado ;\r")
            << QStringList { kBadgeA + "|Não Cadastrado|E|1|Catraca|" + at } << "Result: Match" << QString();
        QTest::newRow("no direction in the notice: I")
            << kBadgeA << Stored { kBadgeA + ":7" } << ListRows { released } << 7u << "" << false
            << QByteArray("01;02;I;05;   Bem vindo    ;     FULANO     ;\r") << QStringList()
            << "Result: Match" << kBadgeA;
        // Terminal and history see an ordinary failed search; only the status text tells that the
        // matcher failed.
        QTest::newRow("matcher failure stops the search")
            << QString() << Stored { kBadgeA + ":7" } << ListRows { released } << 7u << "E" << true
            << noMatchMany << QStringList { many } << "Verify Error" << QString();
    }

    void verification()
    {
        QFETCH(QString, pendingBadge);
        QFETCH(Stored, stored);
        QFETCH(ListRows, list);
        QFETCH(quint32, finger);
        QFETCH(QString, direction);
        QFETCH(bool, matcherFails);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, history);
        QFETCH(QString, status);
        QFETCH(QString, pendingAfter);
        for (const ListRow &row : list)
            addListRow(row);
        for (const QString &entry : stored) {
            const QStringList parts = entry.split(QLatin1Char(':'));
            const quint32 storedFinger = parts.at(1).toUInt();
            // Finger 0 becomes an empty text, which stands for a row without a template.
            store(parts.at(0), storedFinger == 0 ? QString() : hexOf(storedFinger, 1));
        }
        m_console->fingerprints().simulatedMatcher()->setFailing(matcherFails);
        pending().badge = pendingBadge;
        QCOMPARE(sendFinger(fingerBlock(finger, 2), direction), reply);
        QCOMPARE(historyRows(), history);
        QCOMPARE(mainStatus(), status);
        QCOMPARE(pending().badge, pendingAfter);
        // Holds for the failing matcher too: an error in the search must not leave a session open.
        QCOMPARE(m_console->fingerprints().simulatedMatcher()->openSessions(), 0);
    }

    // The refusal clears badge A. Were it still pending, finger 8 would be compared with A's
    // template alone and answered with CONFERE instead of being found under B.
    void nextFingerAfterARefusalIsOneToMany()
    {
        addListRow({ kBadgeA, "Bloqueado", "x", "y" });
        addListRow({ kBadgeB, "Liberado", "Ola", "CICRANO" });
        store(kBadgeA, hexOf(7, 1));
        store(kBadgeB, hexOf(8, 1));
        pending().badge = kBadgeA;
        QCOMPARE(sendFinger(fingerBlock(7, 2)), QByteArray("01;03;05;     Acesso     ;   Bloqueado    ;\r"));
        QCOMPARE(pending().badge, QString());
        QCOMPARE(sendFinger(fingerBlock(8, 3)), QByteArray("01;02;E;05;      Ola       ;    CICRANO     ;\r"));
    }

    // With "abc" the reply carries 05, the same figure as the 5 set in init(). The later 12 takes
    // effect with the next finger, without restarting communication.
    void releaseTimeNotANumber()
    {
        addListRow({ kBadgeA, "Bloqueado", "x", "y" });
        store(kBadgeA, hexOf(7, 1));
        settings().setText(Key::edTempoGiro, QStringLiteral("abc"));
        QCOMPARE(sendFinger(fingerBlock(7, 2)), QByteArray("01;03;05;     Acesso     ;   Bloqueado    ;\r"));
        settings().setText(Key::edTempoGiro, QStringLiteral("12"));
        QCOMPARE(sendFinger(fingerBlock(7, 3)), QByteArray("01;03;12;     Acesso     ;   Bloqueado    ;\r"));
    }

    // Verification shares the table with the enrolment view. Of three rows the filter leaves the
    // two of badge A; the search must still find B's row and afterwards leave filter, count and
    // current row as they were.
    void searchLeavesTheEnrolmentFilter()
    {
        store(kBadgeA, hexOf(7, 1));
        store(kBadgeB, hexOf(8, 1));
        store(kBadgeA, hexOf(9, 1));
        addListRow({ kBadgeB, "Liberado", "Ola", "CICRANO" });
        digitais().setFilterText(QStringLiteral("Cracha = '%1'").arg(kBadgeA));
        digitais().setFiltered(true);
        digitais().moveTo(1);
        // Finger 8 is stored only under the badge the filter hides.
        QCOMPARE(sendFinger(fingerBlock(8, 2)), QByteArray("01;02;E;05;      Ola       ;    CICRANO     ;\r"));
        QVERIFY(digitais().filtered());
        QCOMPARE(digitais().recordCount(), 2);
        QCOMPARE(digitais().currentRow(), 1);
    }

    void storeConvertedOnceTheProgramRuns()
    {
        TemplateIndex &index = m_console->fingerprints().templates();
        QCOMPARE(index.rebuilds(), 0);
        // The first conversion is left to the event loop, which QTRY_COMPARE runs; straight after
        // init() the counter is still 0.
        QTRY_COMPARE(index.rebuilds(), 1);
    }

    void storeConvertedOnceUntilItChanges()
    {
        store(kBadgeA, hexOf(7, 1));
        TemplateIndex &index = m_console->fingerprints().templates();
        sendFinger(fingerBlock(9, 1));
        // Taken as a baseline after the first finger, so the checks below count only later
        // rebuilds.
        const int first = index.rebuilds();
        sendFinger(fingerBlock(9, 2));
        QCOMPARE(index.rebuilds(), first);
        store(kBadgeB, hexOf(9, 1));
        addListRow({ kBadgeB, "Liberado", "Ola", "CICRANO" });
        QCOMPARE(sendFinger(fingerBlock(9, 3)), QByteArray("01;02;E;05;      Ola       ;    CICRANO     ;\r"));
        QCOMPARE(index.rebuilds(), first + 1);
        QCOMPARE(index.conversions(), 2); // the new row only
        // A row whose text changes is converted again, and only that one.
        digitais().last();
        digitais().setValue("Digital", hexOf(11, 1));
        QVERIFY(digitais().post());
        // The release above left badge B pending, so this is a one-to-one comparison: B's row now
        // holds finger 11, and finger 9 gets CONFERE.
        QCOMPARE(sendFinger(fingerBlock(9, 4)), QByteArray("01;03;03;  DIGITAL NAO   ;    CONFERE     ;\r"));
        // One conversion for the first row, one for the added row and one for the changed text.
        QCOMPARE(index.conversions(), 3);
        QCOMPARE(index.entries().back().count, quint16(384));
    }

    void enrolmentFromTerminal()
    {
        addListRow({ kBadgeA, "Liberado", "a", "b" });
        addListRow({ kBadgeB, "Liberado", "c", "d" });
        // Makes badge A the current row at the click; moving to B afterwards must not change whose
        // finger is enrolled.
        m_console->tables().lista().first();
        port().written.clear();
        m_console->fingerprints().verification().btnDigitalTerminalClick();
        QCOMPARE(port().written, QByteArray("01;16;\r"));
        // The badge current at the click counts, wherever the grid's current row is when the
        // finger comes.
        m_console->tables().lista().last();
        QCOMPARE(m_console->tables().lista().text("Cracha"), kBadgeB);
        QCOMPARE(sendFinger(fingerBlock(7, 1)),
            QByteArray("01;03;03;Digital Cadastra;  Com sucesso   ;\r"));
        QCOMPARE(digitais().recordCount(), 1);
        digitais().first();
        QCOMPARE(digitais().text("Cracha"), kBadgeA);
        // The stored text is the hex of the template alone, exactly as a finger placed in the
        // store by these tests.
        QCOMPARE(digitais().text("Digital"), hexOf(7, 1));
        QVERIFY(!m_console->link().receiveState(m_console->link().addressedChannel()).enrolmentPending());
        QVERIFY(historyRows().isEmpty());
        // The enrolment is over: the next finger is verified, as badge A's.
        QCOMPARE(sendFinger(fingerBlock(7, 2)), QByteArray("01;02;E;05;       a        ;       b        ;\r"));
    }

    // The list is empty, so there is no current badge. The operator is told, nothing goes to the
    // terminal, and no enrolment is left waiting that would swallow the next finger.
    void enrolmentNeedsABadge()
    {
        port().written.clear();
        m_console->fingerprints().verification().btnDigitalTerminalClick();
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Atenção"));
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Selecione um crachá na Lista de Acesso."));
        QVERIFY(port().written.isEmpty());
        QVERIFY(!m_console->link().receiveState(0).enrolmentPending());
    }

    // A bad checksum ends the enrolment instead of leaving it open: no row is written, and
    // enrolling takes another click.
    void damagedEnrolmentIsNotStored()
    {
        addListRow({ kBadgeA, "Liberado", "a", "b" });
        m_console->fingerprints().verification().btnDigitalTerminalClick();
        QCOMPARE(sendFinger(fingerBlock(7, 1, SimulatedTerminal::FingerprintChecksum::Bad)),
            QByteArray("01;03;05;    Digital     ;    Invalida    ;\r"));
        QCOMPARE(digitais().recordCount(), 0);
        QVERIFY(!m_console->link().receiveState(m_console->link().addressedChannel()).enrolmentPending());
    }
};

// QCoreApplication is enough here: the tests need an event loop but no windows.
QTEST_GUILESS_MAIN(TestFingerprintVerification)
#include "tst_fingerprintverification.moc"
