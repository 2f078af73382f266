// The enrolment window as the operator uses it from the access list page, and the main
// window's status bar after a terminal's finger was verified.
#include "Clock.h"
#include "ScriptedOperator.h"
#include "bio/ui/FingerprintButtons.h"
#include "bio/ui/TFormCadDigital.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;

} // namespace

// Works through the real widgets: init() builds a console with one person in the access list and
// shows the main window, and the tests find buttons and labels by object name, click them and
// compare the texts. What a click changes is checked in the widgets and, where it matters, in the
// console's tables and simulated reader too.
class TestEnrolmentWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;
    // Built on a reference to *m_console, so it is declared after the console and has to be
    // destroyed before it.
    std::unique_ptr<TFormPrincipal> m_window;

    // Searches the children recursively by object name and type and gives null when nothing fits.
    // Renaming a widget in the form therefore breaks these tests without a compile error.
    template <typename T>
    T *child(QObject *parent, const char *name)
    {
        return parent->findChild<T *>(QLatin1String(name));
    }

    // Reached through the button group that owns the way to it, so it can be used before the
    // window has been shown.
    TFormCadDigital *enrolmentWindow()
    {
        return m_window->findChild<FingerprintButtons *>()->enrolmentWindow();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        // Long enough to see the capture button disabled between the click and the result.
        m_console->fingerprints().simulatedReader()->setCaptureMs(50);
        Table &lista = m_console->tables().lista();
        QVERIFY(lista.insert());
        // Entered as three digits on purpose: the enrolment window must later show the badge
        // padded to sixteen, 0000000000000123.
        lista.setValue("Cracha", QStringLiteral("123"));
        lista.setValue("Nome", QStringLiteral("MARIA SILVA"));
        QVERIFY(lista.post());
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        m_window.reset();
        m_console.reset();
    }

    void enrolFromTheAccessListPage()
    {
        auto *open = child<QPushButton>(m_window.get(), "btnDigitalBioMini");
        QVERIFY(open);
        QVERIFY(child<QPushButton>(m_window.get(), "btnDigitalTerminal"));
        open->click();
        TFormCadDigital *window = enrolmentWindow();
        // Opening is waited for in the event loop, so the test does not depend on the window being
        // visible when click() returns.
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), kWaitMs);
        QVERIFY(window->isModal());
        QCOMPARE(window->windowTitle(), QStringLiteral("Cadastrar Digital"));
        QCOMPARE(child<QLabel>(window, "lbCracha")->text(), QStringLiteral("0000000000000123"));
        QCOMPARE(child<QLabel>(window, "lbDigitais")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLabel>(window, "lbTotalGera")->text(), QStringLiteral("0"));
        QCOMPARE(child<QLabel>(window, "StatusPanel0")->text(), QStringLiteral("Init OK"));
        auto *capturar = child<QPushButton>(window, "btnCapturar");
        auto *salvar = child<QPushButton>(window, "btnSalvar");
        QVERIFY(capturar->isEnabled());
        QVERIFY(!salvar->isEnabled());
        capturar->click();
        QVERIFY(!capturar->isEnabled()); // while the reader waits for the finger
        QTRY_VERIFY_WITH_TIMEOUT(salvar->isEnabled(), kWaitMs);
        QVERIFY(!child<QLabel>(window, "fpImage1")->pixmap().isNull());
        // The picture is written only when ZPT_SCREENSHOTS names a folder; a normal run skips
        // this. It is taken here, before saving, while the captured finger is displayed.
        if (const QString folder = qEnvironmentVariable("ZPT_SCREENSHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            QVERIFY(window->grab().save(folder + QStringLiteral("/enrolment-window.png")));
        }
        salvar->click();
        QCOMPARE(child<QLabel>(window, "lbDigitais")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLabel>(window, "StatusPanel0")->text(), QStringLiteral("Enroll OK, quality: 87 %"));
        QVERIFY(m_console->tables().digitais().filtered());
        // Rejecting the dialog has to run the session's closing steps, as the dropped filter and
        // the "Uninit OK" text show.
        window->reject();
        QVERIFY(!m_console->tables().digitais().filtered());
        QCOMPARE(child<QLabel>(window, "StatusPanel0")->text(), QStringLiteral("Uninit OK"));
        // Read after the filter is gone, so 1 is the count of the whole table and not of one
        // badge.
        QCOMPARE(m_console->tables().digitais().recordCount(), 1);
        if (const QString folder = qEnvironmentVariable("ZPT_SCREENSHOTS"); !folder.isEmpty()) {
            m_window->pages()->setCurrentIndex(3);
            QVERIFY(m_window->grab().save(folder + QStringLiteral("/access-list-fingerprint-buttons.png")));
        }
    }

    void fingerTypedInTheStatusArea()
    {
        auto *finger = child<QSpinBox>(enrolmentWindow(), "edDedoSimulado");
        QVERIFY(finger);
        // The number typed in the window must reach the reader object itself, since that is where
        // the next capture takes its finger from.
        finger->setValue(31);
        QCOMPARE(m_console->fingerprints().simulatedReader()->finger(), 31u);
    }

    void mainStatusBarShowsTheVerification()
    {
        // Sets the panel text directly in the model, with no terminal involved, to show that the
        // main window's label follows it.
        m_console->fingerprints().mainStatus().setText(0, QStringLiteral("Result: Not Match"));
        QCOMPARE(m_window->statusPanel(0)->text(), QStringLiteral("Result: Not Match"));
    }
};

// Widgets need a full application object, so this uses QTEST_MAIN and not the guiless form.
QTEST_MAIN(TestEnrolmentWindow)
#include "tst_enrolmentwindow.moc"
