// Message boxes that a terminal's message causes, with the real dialogs: they open without
// waiting, so the terminal that caused them (and every other) is still answered while they
// are on the screen, and a terminal that repeats itself does not pile up copies.
#include "Clock.h"
#include "PseudoTerminal.h"
#include "RawTerminal.h"
#include "TerminalPair.h"
#include "shell/Console.h"
#include "shell/ui/QtOperator.h"

#include <QApplication>
#include <QMessageBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int kWaitMs = 5000;
// Closes whatever box is still open, so a box that waits cannot hold the test for ever.
constexpr int kBoxLifetimeMs = 3000;

QList<QMessageBox *> openBoxes(const QString &text)
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->text() == text)
            boxes << box;
    }
    return boxes;
}

// The reply to a badge the list does not hold, from terminal 01.
const QByteArray kRequest = "01;09;1;0000000000099999;E;14;12;24;10;31;05\r";
const QByteArray kNotListed = "01;04;05;0000000000099999; Nao Cadastrado ;\r";

} // namespace

class TestTerminalNotices : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QtOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;
    QTimer m_boxCloser;

private slots:
    void initTestCase()
    {
        m_boxCloser.setSingleShot(true);
        connect(&m_boxCloser, &QTimer::timeout, this, [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(widget))
                    box->done(QMessageBox::Ok);
            }
        });
    }

    void textIsNeverMarkup()
    {
        // A text that reaches a box from outside (the update server, a terminal) shows as it is.
        const QString text = QStringLiteral("<b>2.2.0</b><img src=x>");
        m_operator.notify(QStringLiteral("Atenção"), text, MessageIcon::Information);
        const QList<QMessageBox *> boxes = openBoxes(text);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0]->textFormat(), Qt::PlainText);
        boxes[0]->done(QMessageBox::Ok);
    }

    void init()
    {
        QVERIFY(m_dir.isValid());
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_boxCloser.start(kBoxLifetimeMs);
    }

    void cleanup()
    {
        m_boxCloser.stop();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(widget))
                box->done(QMessageBox::Ok);
        }
        m_console.reset();
    }

    void tcpTerminalIsAnsweredWhileItsBoxIsOpen()
    {
        const quint16 port = listenForTerminals(m_console->settings(), m_console->link());
        QVERIFY(port != 0);
        RawTerminal terminal;
        const QByteArray &received = terminal.received;
        QVERIFY(terminal.connectTo(port, QString(), kWaitMs));

        terminal.send("01;44;\r");
        QTRY_COMPARE_WITH_TIMEOUT(openBoxes("Memória Formatada!").size(), 1, kWaitMs);
        terminal.send(kRequest);
        QTRY_VERIFY_WITH_TIMEOUT(received.contains(kNotListed), 2000);
        QCOMPARE(openBoxes("Memória Formatada!").size(), 1);

        // The same message again raises the open box instead of adding another.
        terminal.send("01;44;\r");
        terminal.send(kRequest);
        QTRY_COMPARE_WITH_TIMEOUT(received.count(kNotListed), 2, 2000);
        QCOMPARE(openBoxes("Memória Formatada!").size(), 1);
    }

    void serialTerminalIsAnsweredWhileItsBoxIsOpen()
    {
        PseudoTerminal pty;
        QVERIFY(pty.isValid());
        m_console->settings().setIndex(Key::cbInterface, 0);
        m_console->settings().serialPort(1).port = pty.slavePath();
        m_console->link().btIniciarClick();
        QVERIFY(m_console->link().serialPortOpen(1));
        pty.releaseSlave();

        QByteArray received;
        auto readPty = [&] {
            received += pty.readAvailable();
            return received;
        };
        pty.write("01;27;01;\r");
        QTRY_COMPARE_WITH_TIMEOUT(openBoxes("Impressora Não Responde!").size(), 1, kWaitMs);
        pty.write(kRequest);
        QTRY_VERIFY_WITH_TIMEOUT(readPty().contains(kNotListed), 2000);
        QCOMPARE(openBoxes("Impressora Não Responde!").size(), 1);
    }
};

QTEST_MAIN(TestTerminalNotices)
#include "tst_terminalnotices.moc"
