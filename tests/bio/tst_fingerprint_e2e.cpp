// A finger enrolled at the console's desk and later read by a simulated terminal over loopback
// TCP: the terminal is released; another finger is not; the terminal's own enrolment on the
// console's request.
#include "Clock.h"
#include "FreePort.h"
#include "ScriptedOperator.h"
#include "SimulatedFinger.h"
#include "SimulatedTerminal.h"
#include "TerminalFinger.h"
#include "shell/Console.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;
// The one badge used throughout: the desk enrolment, the access list row and the badge presented
// at the terminal must hold the same 16 characters to be matched.
const QString kBadge = QStringLiteral("0000000000012345");

} // namespace

class TestFingerprintEndToEnd : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<SimulatedTerminal> m_terminal;
    // Built on *m_terminal, so it must not be used before initTestCase() has made the terminal or
    // after cleanupTestCase() has reset it.
    TerminalFinger *m_finger = nullptr;

    Table &digitais() { return m_console->tables().digitais(); }

    // The next reply of the given code, without its carriage return.
    QByteArray awaitReply(int code)
    {
        // The spy starts empty at the call, so a reply that came earlier is not seen. Call this
        // directly after the action, before anything else runs the event loop.
        QSignalSpy replies(m_terminal.get(), &SimulatedTerminal::replyReceived);
        QDeadlineTimer deadline(kWaitMs);
        // Each pass looks through all replies so far and skips other codes, such as traffic that
        // has nothing to do with the test. The short wait only paces the loop; the deadline limits
        // the total.
        while (!deadline.hasExpired()) {
            for (const QList<QVariant> &reply : std::as_const(replies)) {
                if (reply.at(0).toInt() == code)
                    return reply.at(2).toByteArray();
            }
            replies.wait(50);
        }
        // An empty result stands for a timeout, and it differs from every reply the tests expect.
        return {};
    }

    // Walks through the enrolment window as an operator would: badge, open, capture, save, close.
    // Saving has to wait for captureFinished, as the capture ends later than the click.
    void enrolAtTheDesk(quint32 finger)
    {
        EnrolmentSession &session = m_console->fingerprints().enrolment();
        m_console->fingerprints().simulatedReader()->setFinger(finger);
        session.setCrachaAtual(kBadge);
        session.FormShow();
        QSignalSpy captured(&session, &EnrolmentSession::captureFinished);
        session.btnCapturarClick();
        QVERIFY(captured.wait(kWaitMs));
        session.btnSalvarClick();
        // Exactly one is expected, which holds because the only call comes from the first test,
        // before another test has stored a fingerprint.
        QCOMPARE(session.lbDigitais(), 1);
        session.FormClose();
    }

private slots:
    // Runs once for the whole class. The tests share this console, terminal and data, and later
    // ones rely on the finger stored by the first, so their order matters.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_console->fingerprints().simulatedReader()->setCaptureMs(0);
        Settings &settings = m_console->settings();
        settings.setIndex(Key::cbTipoTeminal, 0);
        m_console->modelRules().modelChanged();
        settings.setText(Key::edTempoGiro, QStringLiteral("5"));
        const quint16 port = freePort();
        settings.setIndex(Key::cbInterface, 1);
        settings.setText(Key::edPortaTCP, QString::number(port));
        settings.setText(Key::edIP, QStringLiteral("127.0.0.1"));
        // The console must be listening before the terminal connects to the same port further
        // down.
        m_console->link().btIniciarClick();
        QVERIFY(m_console->link().isRunning());
        m_terminal = std::make_unique<SimulatedTerminal>(QStringLiteral("07"));
        m_finger = new TerminalFinger(*m_terminal);
        // Waiting for the date and time to arrive proves that the connection works in the
        // console-to-terminal direction before the first test sends anything.
        QSignalSpy clockSet(m_terminal.get(), &SimulatedTerminal::dateTimeSet);
        m_terminal->connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs);
        QVERIFY(clockSet.wait(kWaitMs));

        Table &lista = m_console->tables().lista();
        QVERIFY(lista.insert());
        lista.setValue("Cracha", kBadge);
        lista.setValue("Nome", QStringLiteral("MARIA SILVA"));
        lista.setValue("Estado", QStringLiteral("Liberado"));
        // The display lines come back centred in 16 characters, the odd space to the right: "Bom
        // dia" has 7, so 4 spaces go before it and 5 after.
        lista.setValue("Linha1", QStringLiteral("Bom dia"));
        lista.setValue("Linha2", QStringLiteral("Maria"));
        QVERIFY(lista.post());
    }

    void cleanupTestCase()
    {
        // The terminal goes first, while the console it is connected to still exists.
        m_terminal.reset();
        m_console.reset();
    }

    void enrolledAtTheDeskReleasedAtTheTerminal()
    {
        // The number 7 names the finger on both sides. The desk reader and the terminal each make
        // their own capture of it, so the match is between two different templates.
        enrolAtTheDesk(7);
        m_finger->setFinger(7);
        QVERIFY(m_terminal->sendFingerprint(QStringLiteral("E")));
        QCOMPARE(awaitReply(2), QByteArray("07;02;E;05;    Bom dia     ;     Maria      ;"));
        QCOMPARE(m_console->fingerprints().mainStatus().text(0), QStringLiteral("Result: Match"));
        // The next reading of the same finger is another capture, and still matches.
        QCOMPARE(m_finger->captures(), 2u);
        QVERIFY(m_terminal->sendFingerprint(QStringLiteral("S")));
        QCOMPARE(awaitReply(2), QByteArray("07;02;S;05;    Bom dia     ;     Maria      ;"));
    }

    void anotherFingerIsRefused()
    {
        // The tests share one console, so slot 0 is set back to an empty PendingAccess and this
        // reading does not depend on the access of the test before.
        m_console->dispatcher().access().pending(0) = PendingAccess();
        // Only finger 7 has been stored so far, so 8 has nothing to match.
        m_finger->setFinger(8);
        QVERIFY(m_terminal->sendFingerprint(QStringLiteral("E")));
        QCOMPARE(awaitReply(3), QByteArray("07;03;03;  DIGITAL NAO   ;   ENCONTRADA   ;"));
        QCOMPARE(m_console->fingerprints().mainStatus().text(0), QStringLiteral("Result: Not Match"));
    }

    void damagedBlockFromTheTerminal()
    {
        // Finger 8 is still set, but the expected answer is the invalid-data text and not the one
        // for a finger that was not found: the checksum is judged first.
        QVERIFY(m_terminal->sendFingerprint(QStringLiteral("E"), SimulatedTerminal::FingerprintChecksum::Bad));
        QCOMPARE(awaitReply(3), QByteArray("07;03;05;    Digital     ;    Invalida    ;"));
    }

    void badgeThenFingerAtTheTerminal_data()
    {
        QTest::addColumn<quint32>("finger");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("the badge's finger") << 7u << QByteArray("07;02;E;05;    Bom dia     ;     Maria      ;");
        // The refusal text differs from the one in anotherFingerIsRefused(): here the finger is
        // compared with one badge and does not agree, there no stored finger was found.
        QTest::newRow("another finger") << 8u << QByteArray("07;03;03;  DIGITAL NAO   ;    CONFERE     ;");
    }

    // The badge asks for a finger: the console tells the terminal to read one (16), the
    // terminal sends it, and the console compares it with the badge's own templates.
    void badgeThenFingerAtTheTerminal()
    {
        QFETCH(quint32, finger);
        QFETCH(QByteArray, reply);
        Table &lista = m_console->tables().lista();
        // Moves to the badge's row; setValue() and post() then change that row.
        QVERIFY(m_console->accessList().locate(kBadge));
        lista.setValue("ExigeDigital", QStringLiteral("Sim"));
        QVERIFY(lista.post());
        m_console->settings().setIndex(Key::cbIdentifica, 1);
        m_finger->setFinger(finger);
        QSignalSpy requested(m_finger, &TerminalFinger::enrolmentRequested);
        QVERIFY(m_terminal->presentBadge(1, kBadge, QStringLiteral("E")));
        QVERIFY(requested.wait(kWaitMs));
        // The code to wait for is cut from the expected reply: characters 3 and 4 of "07;02;E;..."
        // give 2, those of "07;03;03;..." give 3.
        QCOMPARE(awaitReply(reply.mid(3, 2).toInt()), reply);
        // Puts the row back so that the later tests can send a finger without presenting the badge
        // first.
        lista.setValue("ExigeDigital", QStringLiteral("Nao"));
        QVERIFY(lista.post());
    }

    void enrolmentRequestedByTheConsole_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("stored");
        QTest::newRow("good") << false << QByteArray("01;03;03;Digital Cadastra;  Com sucesso   ;") << 1;
        QTest::newRow("damaged") << true << QByteArray("01;03;05;    Digital     ;    Invalida    ;") << 0;
    }

    void enrolmentRequestedByTheConsole()
    {
        QFETCH(bool, damaged);
        QFETCH(QByteArray, reply);
        QFETCH(int, stored);
        // The count is taken as a difference because earlier tests have left records in the table.
        const int before = digitais().recordCount();
        m_finger->setFinger(21);
        m_finger->setDamaged(damaged);
        // Must be in place before the click, or the request could reach the terminal unobserved.
        QSignalSpy requested(m_finger, &TerminalFinger::enrolmentRequested);
        m_console->fingerprints().verification().btnDigitalTerminalClick();
        QVERIFY(requested.wait(kWaitMs));
        QCOMPARE(requested.at(0).at(0).toBool(), true);
        QCOMPARE(awaitReply(3), reply);
        QCOMPARE(digitais().recordCount(), before + stored);
        // The waiting state has to be cleared after a damaged block as well as after a good one,
        // or the next fingerprint would still be taken for an enrolment.
        QVERIFY(!m_console->link().receiveState(m_console->link().addressedChannel()).enrolmentPending());
        // Done before the early return, so the finger is sound again after either row.
        m_finger->setDamaged(false);
        if (!stored)
            return;
        // Stored for the list's badge: the same finger read again is released.
        QVERIFY(m_terminal->sendFingerprint(QStringLiteral("E")));
        QCOMPARE(awaitReply(2), QByteArray("07;02;E;05;    Bom dia     ;     Maria      ;"));
    }
};

// Runs with a core application only: the event loop is there for sockets and signals, but no
// window system is needed.
QTEST_GUILESS_MAIN(TestFingerprintEndToEnd)
#include "tst_fingerprint_e2e.moc"
