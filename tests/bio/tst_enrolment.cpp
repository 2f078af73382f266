// The enrolment window's behaviour without the window: counts, the button cycle, the store's
// filter, save, delete and verify, with the simulated reader.
#include "Clock.h"
#include "ScriptedOperator.h"
#include "shell/Console.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWaitMs = 8000; // above the reader's capture time-out
// Both badges are written with their full sixteen digits because rowsOf() compares whole strings;
// a shorter spelling of the same number would count as another badge.
const QString kBadge = QStringLiteral("0000000000000123");
const QString kOther = QStringLiteral("0000000000000456");

// The four enabled flags travel as one value, so a single QCOMPARE checks the whole button state
// and a failure prints the four together.
struct Buttons {
    bool capturar, salvar, apagar, verificar;
    friend bool operator==(const Buttons &, const Buttons &) = default;
};

// QCOMPARE finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as Buttons. Qt Test releases the returned text with delete[], which is why it is
// allocated with qstrdup. A flag prints as 1 or 0, for example "capturar=1 salvar=0 apagar=1
// verificar=0".
char *toString(const Buttons &b)
{
    return qstrdup(QStringLiteral("capturar=%1 salvar=%2 apagar=%3 verificar=%4")
                       .arg(b.capturar).arg(b.salvar).arg(b.apagar).arg(b.verificar)
                       .toLatin1());
}

} // namespace

// Drives the enrolment session by calling the slots a window's buttons would call, then reads the
// outcome from its labels, status panels and button flags and from the fingerprint table. A test
// sets the reader up, opens the session for a badge, captures, saves or verifies, and closes it.
// Closing comes before direct row counts, because the open session keeps the table filtered to its
// badge. The console, its directory and the scripted operator are renewed by init(), so the tests
// can run in any order.
class TestEnrolment : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Tests queue answers here and read the shown messages after the console is built, so the
    // console has to work with this very object. It is declared before m_console and therefore
    // outlives it.
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;

    EnrolmentSession &session() { return m_console->fingerprints().enrolment(); }
    SimulatedReader &reader() { return *m_console->fingerprints().simulatedReader(); }
    Table &digitais() { return m_console->tables().digitais(); }

    Buttons buttons()
    {
        EnrolmentSession &s = session();
        return { s.capturarEnabled(), s.salvarEnabled(), s.apagarEnabled(), s.verificarEnabled() };
    }

    // The badge has to be set before FormShow(), which takes its count and the table's filter from
    // it.
    void open(const QString &badge)
    {
        session().setCrachaAtual(badge);
        session().FormShow();
    }

    // The spy exists before the click so that the signal cannot be missed, and waiting runs the
    // event loop in which the capture completes. True means that the capture ended, not that it
    // succeeded: captureFailure() also gets true. False means that no signal came within kWaitMs.
    bool capture()
    {
        QSignalSpy done(&session(), &EnrolmentSession::captureFinished);
        session().btnCapturarClick();
        return done.wait(kWaitMs);
    }

    // Stores a row directly, without the session. Short texts such as "AA" are enough where a test
    // counts rows and matches nothing. A failed QVERIFY leaves this helper but not the calling
    // test, though the test is still marked as failed.
    void storeRow(const QString &badge, const QString &hex)
    {
        QVERIFY(digitais().append());
        digitais().setValue("Cracha", badge);
        digitais().setValue("Digital", hex);
        QVERIFY(digitais().post());
    }

    // Counts what the table currently lets through, with the badge in column 0. Call it after
    // FormClose(): under the session's filter, another badge would come out as 0.
    int rowsOf(const QString &badge)
    {
        int count = 0;
        for (int row = 0; row < digitais().recordCount(); ++row)
            count += digitais().textAt(row, 0) == badge ? 1 : 0;
        return count;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Drops messages and unused answers from the previous test, so that shown.size() counts
        // from zero.
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        // With no delay a capture ends as soon as the event loop runs; tests that look at the
        // state in between set a longer time.
        reader().setCaptureMs(0);
    }

    // The console goes first, while its directory still exists; the next init() then replaces the
    // directory.
    void cleanup() { m_console.reset(); }

    void showCountsAndFilters()
    {
        // The other badge's rows lie on both sides of this badge's row, so the label values 1 and
        // 3 cannot be confused and the filter has to skip rows at either end.
        storeRow(kOther, QStringLiteral("AA"));
        storeRow(kBadge, QStringLiteral("BB"));
        storeRow(kOther, QStringLiteral("CC"));
        open(kBadge);
        QCOMPARE(session().lbCracha(), kBadge);
        QCOMPARE(session().lbDigitais(), 1);
        QCOMPARE(session().lbTotalGera(), 3);
        QVERIFY(digitais().filtered());
        QCOMPARE(digitais().recordCount(), 1);
        // Saving and verifying need a capture, so both are off after opening, while deleting
        // stored rows is already possible.
        QCOMPARE(buttons(), (Buttons { true, false, true, false }));
        QCOMPARE(session().status().text(0), QStringLiteral("Init OK"));
        session().FormClose();
        QVERIFY(!digitais().filtered());
        // Closing must clear the filter text as well as switch the filter off; the later reopening
        // then sets the other badge's filter from scratch.
        QCOMPARE(digitais().filterText(), QString());
        QCOMPARE(session().status().text(0), QStringLiteral("Uninit OK"));
        QVERIFY(!reader().isInitialised());
        // Reopened for another badge: that badge's count, the total of all.
        open(kOther);
        QCOMPARE(session().lbDigitais(), 2);
        QCOMPARE(session().lbTotalGera(), 3);
        session().FormClose();
    }

    void initFailureLeavesOnlyApagar()
    {
        reader().setFailInit(true);
        open(kBadge);
        QCOMPARE(buttons(), (Buttons { false, false, true, false }));
        QVERIFY(session().status().text(1).startsWith(QStringLiteral("Init Error: ")));
        session().btnCapturarClick(); // refused: nothing starts
        QVERIFY(!session().isCapturing());
        session().FormClose();
        QCOMPARE(session().status().text(0), QStringLiteral("Uninit OK"));
        // Panel 1 held the initialisation error, so this shows that closing clears it even when
        // the reader did not start.
        QCOMPARE(session().status().text(1), QString());
    }

    void captureRunsWithoutHoldingTheWindow()
    {
        // The delay leaves time to observe the session between the click and the end of the
        // capture.
        reader().setCaptureMs(200);
        open(kBadge);
        session().btnCapturarClick();
        QVERIFY(session().isCapturing());
        QCOMPARE(buttons(), (Buttons { false, false, false, false }));
        QTRY_VERIFY_WITH_TIMEOUT(!session().isCapturing(), kWaitMs);
        QCOMPARE(session().status().text(0), QStringLiteral("Capture OK"));
        QCOMPARE(buttons(), (Buttons { true, true, true, true }));
        QCOMPARE(session().picture().size(), QSize(229, 259));
        session().FormClose();
    }

    void captureFailure()
    {
        // A failed capture still emits captureFinished, so the wait below succeeds and the failure
        // shows in the status text, the buttons and the empty picture.
        reader().setFailCapture(true);
        open(kBadge);
        QVERIFY(capture());
        QCOMPARE(session().status().text(0), QStringLiteral("Capture Error"));
        QCOMPARE(buttons(), (Buttons { true, false, true, false }));
        QVERIFY(session().picture().isNull());
        session().FormClose();
    }

    void closeDuringCapture()
    {
        reader().setCaptureMs(100);
        open(kBadge);
        QSignalSpy done(&session(), &EnrolmentSession::captureFinished);
        session().btnCapturarClick();
        session().FormClose();
        // The 300 ms wait outlasts the 100 ms capture, so a late result would be noticed here. The
        // wait has to time out, and the closing status must not be overwritten.
        QVERIFY(!done.wait(300));
        QCOMPARE(session().status().text(0), QStringLiteral("Uninit OK"));
    }

    void saveOnceAndTwice()
    {
        open(kBadge);
        QVERIFY(capture());
        session().btnSalvarClick();
        QCOMPARE(session().status().text(0), QStringLiteral("Enroll OK, quality: 87 %"));
        QCOMPARE(session().lbDigitais(), 1);
        QCOMPARE(buttons(), (Buttons { true, false, true, false }));
        // Saving uses the capture up: the picture is gone and the buttons are back to their state
        // before it.
        QVERIFY(session().picture().isNull());
        session().btnSalvarClick(); // the same capture cannot be saved again
        QCOMPARE(session().lbDigitais(), 1);
        QVERIFY(capture()); // the same finger again: a second row
        session().btnSalvarClick();
        QCOMPARE(session().lbDigitais(), 2);
        QCOMPARE(session().lbTotalGera(), 0); // not updated while open
        session().FormClose();
        QCOMPARE(rowsOf(kBadge), 2);
        // A template of 384 bytes is stored as two hex digits a byte, which gives 768 characters.
        QCOMPARE(digitais().textAt(0, 1).size(), 768);
    }

    // The limit is tested from both sides: 50 is the lowest quality that is saved and 49 is
    // already refused.
    void qualityLimit_data()
    {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("rows");
        QTest::newRow("50 saved") << 50 << 1;
        QTest::newRow("49 refused") << 49 << 0;
    }

    void qualityLimit()
    {
        QFETCH(int, quality);
        QFETCH(int, rows);
        reader().setQuality(quality);
        open(kBadge);
        QVERIFY(capture());
        session().btnSalvarClick();
        QCOMPARE(session().lbDigitais(), rows);
        // The fixed "50 %" is enough because the data row that expects a saved template is the one
        // with quality 50.
        QCOMPARE(session().status().text(0),
            rows ? QStringLiteral("Enroll OK, quality: 50 %") : QStringLiteral("Enroll Error"));
        QCOMPARE(buttons(), (Buttons { true, false, true, false }));
        session().FormClose();
    }

    void apagarOnlyThisBadge_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << true << 0;
        QTest::newRow("no") << false << 2;
    }

    void apagarOnlyThisBadge()
    {
        QFETCH(bool, answer);
        QFETCH(int, left);
        storeRow(kOther, QStringLiteral("AA"));
        storeRow(kBadge, QStringLiteral("BB"));
        storeRow(kOther, QStringLiteral("CC"));
        storeRow(kBadge, QStringLiteral("DD"));
        open(kBadge);
        // The answer has to be waiting before the click, because the click asks the question and
        // acts on the reply before it returns.
        m_operator.answers.enqueue(answer);
        session().btnApagarClick();
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.at(0).title, QStringLiteral("Atenção"));
        QCOMPARE(m_operator.shown.at(0).icon, MessageIcon::Warning);
        QCOMPARE(m_operator.shown.at(0).text,
            QStringLiteral("Atenção todas as Digitais Serão excluídas.\nDeseja continuar?"));
        QCOMPARE(session().lbDigitais(), left);
        // The total keeps its value from opening. With "yes" two of the four rows are deleted, yet
        // the label still reads 4.
        QCOMPARE(session().lbTotalGera(), 4);
        session().FormClose();
        // Counted after closing, when the filter no longer hides the other badge; its two rows
        // must survive either answer.
        QCOMPARE(rowsOf(kOther), 2);
        QCOMPARE(rowsOf(kBadge), left);
    }

    void verificar_data()
    {
        QTest::addColumn<bool>("enrolFirst");
        QTest::addColumn<quint32>("verifyFinger");
        QTest::addColumn<bool>("matcherFails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("panel1");
        // The finger is written 4u because the column is declared quint32 and Qt Test checks the
        // type of the streamed value. Plain string literals are stored as QString.
        QTest::newRow("no template for the badge") << false << 4u << false << "Não encontrado!" << "";
        QTest::newRow("same finger") << true << 4u << false << "Encontrado." << "Cracha: " + kBadge;
        QTest::newRow("another finger") << true << 5u << false << "Não encontrado!" << "";
        QTest::newRow("matcher failure") << true << 4u << true << "Não encontrado!" << "";
    }

    void verificar()
    {
        QFETCH(bool, enrolFirst);
        QFETCH(quint32, verifyFinger);
        QFETCH(bool, matcherFails);
        QFETCH(QString, message);
        QFETCH(QString, panel1);
        reader().setFinger(4);
        open(kBadge);
        if (enrolFirst) {
            QVERIFY(capture());
            session().btnSalvarClick();
        }
        reader().setFinger(verifyFinger);
        m_console->fingerprints().simulatedMatcher()->setFailing(matcherFails);
        // Saving consumed the first capture, so verifying needs a new one, taken with the finger
        // chosen above.
        QVERIFY(capture());
        session().btnVerificarClick();
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.at(0).text, message);
        QCOMPARE(session().status().text(1), panel1);
        if (matcherFails)
            QCOMPARE(session().status().text(0), QStringLiteral("Verify Error"));
        // The matcher session must be closed on each of these paths, including the one where the
        // matcher fails.
        QCOMPARE(m_console->fingerprints().simulatedMatcher()->openSessions(), 0);
        session().FormClose();
    }

    void verificarWithBadQuality()
    {
        open(kBadge);
        QVERIFY(capture());
        // Quality is lowered after the capture has succeeded, so the refusal comes from extracting
        // the template during the verify click and not from capturing.
        reader().setQuality(10);
        session().btnVerificarClick();
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown.at(0).text, QStringLiteral("Enrrol error!"));
        session().FormClose();
    }
};

QTEST_GUILESS_MAIN(TestEnrolment)
#include "tst_enrolment.moc"
