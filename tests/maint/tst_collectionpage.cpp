// The collection frames of the page "Manutenção / Coleta" in the main window, offscreen: each
// button reaches its command.
#include "Clock.h"
#include "RawTerminal.h"
#include "ScriptedOperator.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Opens the main window on a console and clicks each collection button twice: first with no
// communication running, where a refusal must appear, then with a raw TCP terminal connected and
// selected, where the button's packet must arrive. Each data row gets its own console and window
// from init(), while the data folder is shared by the rows.
class TestCollectionPage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(8, 30, 5)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;

    QPushButton *button(const char *name)
    {
        return m_window->findChild<QPushButton *>(QLatin1String(name));
    }

private slots:
    void init()
    {
        // A fresh operator drops the messages shown in the previous row, so the counts in
        // buttons() start from zero.
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window was built on *m_console, so it goes first; the reverse order would leave it
        // standing over a destroyed console.
        m_window.reset();
        m_console.reset();
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("packet");
        QTest::newRow("Coletar") << "btColetar" << QByteArray("01;13;\r");
        QTest::newRow("Total") << "btnTotalZPT2" << QByteArray("01;45;\r");
        QTest::newRow("Parcial") << "btnParcialZPT2" << QByteArray("01;46;\r");
        QTest::newRow("Formatar") << "btnFormatarZPT2" << QByteArray("01;44;\r");
    }

    void buttons()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, packet);
        QPushButton *pressed = button(name.toLatin1().constData());
        QVERIFY(pressed);
        pressed->click();
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral(
                "É necessário iniciar a comunicação com o terminal antes de efetuar a coleta."));

        auto *choice = m_window->findChild<QComboBox *>(QStringLiteral("cbInterface"));
        choice->setCurrentIndex(1);
        // Qt emits activated() only for a user's choice, not for setCurrentIndex(), so the signal
        // is sent by hand.
        emit choice->activated(1);
        // Port 0 lets the system pick a free port; the terminal below asks listeningPort() for the
        // actual one.
        m_console->settings().setText(Key::edPortaTCP, QStringLiteral("0"));
        button("btIniciar")->click();
        RawTerminal terminal;
        const QByteArray &received = terminal.received;
        QVERIFY(terminal.connectTo(m_console->link().listeningPort()));
        auto *list = m_window->findChild<QListWidget *>(QStringLiteral("ListBoxTerminais"));
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 5000);
        // The operator addresses the terminal with a double click on it.
        emit list->itemDoubleClicked(list->item(0));
        const bool erases = name == QLatin1String("btnFormatarZPT2");
        if (erases)
            m_operator.answers.enqueue(true);
        pressed->click();
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(packet), 5000);
        // The refusal from the first click is still counted: one message in total for the other
        // buttons, two for btnFormatarZPT2, whose second click also asks for confirmation.
        QCOMPARE(m_operator.shown.size(), erases ? 2 : 1);
    }
};

QTEST_MAIN(TestCollectionPage)
#include "tst_collectionpage.moc"
