// The status bar while the shared history server cannot be reached: one line with the number of
// rows waiting for it, beside the state of communication with three terminals, every text whole;
// nothing while no server is configured.
#include "Clock.h"
#include "DataFolder.h"
#include "FreePort.h"
#include "RawTerminal.h"
#include "TerminalPair.h"
#include "ScriptedOperator.h"
#include "WidgetRoom.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"

#include <QLabel>
#include <QStatusBar>
#include <QtTest>

namespace {

constexpr int kWaitMs = 10000;

} // namespace

class TestHistoryStatus : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DataFolder> m_dir;
    ScriptedOperator m_operator;
    SystemClock m_clock;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;

    void openConsole(const QByteArray &config)
    {
        QVERIFY(m_dir->write("Config.ini", config));
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QLabel *history() const { return m_window->historyStatus(); }

private slots:
    void init()
    {
        m_dir = std::make_unique<DataFolder>();
        m_operator = ScriptedOperator();
    }

    void cleanup()
    {
        m_window.reset();
        m_console.reset();
    }

    void waitingRowsAreCounted()
    {
        // Nobody listens on that port: every attempt is refused at once.
        const quint16 nobody = freePort();
        openConsole("[Historico]\r\nBanco=postgresql://zpt@127.0.0.1:" + QByteArray::number(nobody)
            + "/zpt_historico\r\n");
        for (int n = 0; n < 312; ++n)
            m_console->historyJournal().append({ m_clock.now(), "1234", "Liberado", 1, "Entrada",
                "Catraca ZPT II", "Funcionário" });
        QTRY_COMPARE_WITH_TIMEOUT(history()->text(),
            "Histórico: servidor indisponível, 312 registros aguardando", kWaitMs);
        QVERIFY(history()->isVisible());

        // The widest state of communication beside it: every text has room.
        const quint16 port = listenForTerminals(m_console->settings(), m_console->link());
        QVERIFY(port != 0);
        std::vector<std::unique_ptr<RawTerminal>> terminals;
        for (const char *from : { "127.0.0.1", "127.0.0.2", "127.0.0.3" }) {
            terminals.push_back(std::make_unique<RawTerminal>());
            QVERIFY(terminals.back()->connectTo(port, QLatin1String(from)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_console->link().state().connections, 3, kWaitMs);
        // An installed copy names its data folder at the right of the bar as well.
        m_window->showDataFolder("/home/operador-da-portaria/.local/share/zpt2config/dados");
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (int page = 0; page < m_window->pages()->count(); ++page) {
            if (!m_window->pages()->isTabVisible(page))
                continue;
            m_window->pages()->setCurrentIndex(page);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QVERIFY2(squeezed(m_window.get()).isEmpty(),
                qPrintable(QString::number(page) + ": " + squeezed(m_window.get()).join(u'\n')));
        }
        QCOMPARE(m_window->size(), QSize(TFormPrincipal::kWidth, TFormPrincipal::kHeight));
    }

    void nothingWithoutAServer()
    {
        openConsole("[Historico]\r\nDias=30\r\n");
        m_console->historyJournal().append({ m_clock.now(), "1234", "Liberado", 1, "Entrada",
            "Catraca ZPT II", "Funcionário" });
        QVERIFY(!m_console->historyForwarder().isRunning());
        QVERIFY(!history()->isVisible());
        QVERIFY(history()->text().isEmpty());
    }
};

QTEST_MAIN(TestHistoryStatus)
#include "tst_historystatus.moc"
