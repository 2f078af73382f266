// What the operator sees of the work going on, through the real console and its window
// (offscreen) with several terminals on loopback: the state of communication in the status
// bar, one line per connected terminal, the progress of what terminals send with its cancel,
// the one message that ends it, errors that name what failed, and the window's own habits.
#include "Clock.h"
#include "FixedPeriod.h"
#include "FreePort.h"
#include "MemorySerialPort.h"
#include "RawTerminal.h"
#include "ScriptedOperator.h"
#include "TerminalPair.h"
#include "WidgetRoom.h"
#include "link/ConnectedTerminals.h"
#include "link/ui/ConnectedTerminalsWindow.h"
#include "link/ui/TransferProgress.h"
#include "settings/WindowPlaces.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"
#include "store/Table.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An upper bound, not a delay: the QTRY_ macros poll and go on as soon as the condition holds, so
// a passing run seldom comes near these five seconds.
constexpr int kWaitMs = 5000;
// The ASCII ACK byte, counted in cancelledListKeepsWhatCame() to compare the replies before and
// after a row that comes once the reception is cancelled.
constexpr char kAck = 0x06;

// A stored access record as a second-generation terminal streams it.
QByteArray record(int n)
{
    // The result has a fixed length of 32 bytes: 28 constant digits, two from n and two more. Only
    // n % 100 goes in, so 7 gives "07" and 120 gives "20"; records a hundred apart are byte for
    // byte the same. Tests that send more than 100 must therefore count records and not tell them
    // apart by content.
    return QByteArray("0000000000001234141224083005") + QByteArray::number(n % 100).rightJustified(2, '0')
        + "02";
}

// An offline-list row as a terminal sends it: badge, name, time table, readers, terminal.
QByteArray listRow(int n)
{
    // The fields are padded to fixed widths, 16 + 16 + 2 + 2 + 2 = 38 bytes, with no separators.
    // The number is filled with zeros on the left (77 becomes fourteen zeros and "77") and the
    // name with spaces on the right.
    return QByteArray::number(n).rightJustified(16, '0') + QByteArray("FULANO").leftJustified(16, ' ')
        + "01" + "03" + "01";
}

} // namespace

// Drives a real Console and its main window from both ends: RawTerminal sockets send bytes as
// terminals would, clicks and menu actions stand for the operator, and ScriptedOperator records
// the messages shown and supplies the answers. Terminals are known by the order they connect in,
// so m_terminals[1], receiveState(1) and row 1 of the terminals' table are the same one. What a
// click does is compared at once; what arrives through a socket is waited for with QTRY_, because
// it needs the event loop to run.
class TestOperatorFeedback : public QObject {
    Q_OBJECT

private:
    // The console's working folder, new for each test. It must outlive the console, and a test may
    // open a second console over it to see what the first one saved.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared before m_console, like the clock, so that both are still there when the console is
    // destroyed. An empty answers queue leaves a question unconfirmed; a test that wants a yes
    // puts true in it first.
    ScriptedOperator m_operator;
    // The time moves only when a test calls advanceMs(), which lets the times in the table be
    // compared to the second.
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(8, 30, 5)) };
    QList<MemorySerialPort *> m_ports;
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;
    // In order of connection. Holding the terminals by pointer keeps their addresses when the
    // vector grows, so what connectTerminal() returned earlier stays valid. A terminal that
    // disconnects keeps its place here.
    std::vector<std::unique_ptr<RawTerminal>> m_terminals;
    // The port startEthernet() chose, kept because the status bar text names it.
    quint16 m_port = 0;

    // These helpers look the object up through m_console at the time of the call, so they follow a
    // console that is opened again. A reference kept from one of them does not survive
    // m_console.reset().
    TerminalLink &link() { return m_console->link(); }
    Settings &settings() { return m_console->settings(); }
    ConnectedTerminals &terminals() { return m_console->connectedTerminals(); }
    QString status() const { return m_window->communicationStatus()->text(); }
    QString dataPath(const QString &name) const { return QDir(m_dir->path()).filePath(name); }

    // Needs m_dir in place. The window is built on the console before start() is called. A QVERIFY
    // that fails in a helper like this one leaves only the helper: the test is marked as failed,
    // but its caller carries on with the next line.
    void openConsole()
    {
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock, [this] {
            auto port = std::make_unique<MemorySerialPort>();
            // The raw pointer has to be taken before the return, which hands ownership to the
            // console. It is valid only while the console keeps the port.
            m_ports.append(port.get());
            return port;
        });
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        settings().setIndex(Key::cbTipoTeminal, 2); // a Catraca ZPT II: tables and collections
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Goes through the settings and the start button, as the operator would. The link has to be
    // running when the click returns, since nothing is waited for here.
    void startEthernet()
    {
        m_port = freePort();
        settings().setIndex(Key::cbInterface, 1);
        settings().setText(Key::edPortaTCP, QString::number(m_port));
        clickStart();
        QVERIFY(link().isRunning());
    }

    // The one button both starts and stops, so the effect depends on the state: in a test that
    // calls this four times, the first and third calls start communication and the second and
    // fourth stop it.
    void clickStart()
    {
        QTest::mouseClick(m_window->findChild<QPushButton *>("btIniciar"), Qt::LeftButton);
    }

    // A terminal connected from its own loopback address.
    RawTerminal *connectTerminal(const QString &from)
    {
        // Gives null when no connection is made, which callers check with QVERIFY before they use
        // the terminal.
        auto terminal = connectedTerminal(link(), from, kWaitMs);
        if (!terminal)
            return nullptr;
        m_terminals.push_back(std::move(terminal));
        // Read back from the vector because the move has left the local pointer empty.
        return m_terminals.back().get();
    }


    // The text as a view shows it, since data() without a role asks for the display role. The
    // model is reached through m_console because terminals() is not const and this method is.
    QString cell(int row, int column) const
    {
        ConnectedTerminals &model = m_console->connectedTerminals();
        return model.data(model.index(row, column)).toString();
    }

    // Looks among all descendants of the main window, so the progress is found whether it is
    // visible or hidden; tests that care must ask isVisible().
    TransferProgress *progress() const { return m_window->findChild<TransferProgress *>(); }

private slots:
    // Qt Test calls this before each test function and each data row, so counts such as
    // shown.size() == 1 cover one test alone.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Assigning a new value empties the messages and answers of the test before.
        m_operator = ScriptedOperator();
        m_ports.clear();
        openConsole();
    }

    // Also runs after a failed test. The order matters: the window was built on a reference to the
    // console, so it has to go first, and the terminals close their sockets while the link still
    // exists.
    void cleanup()
    {
        m_terminals.clear();
        m_window.reset();
        m_console.reset();
    }

    // The mode travels as an int and is cast back in stateInWords(). The counts 0, 1 and 3 cover
    // the three wordings: none, singular and plural.
    void stateInWords_data()
    {
        using Mode = CommunicationState::Mode;
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<int>("connections");
        QTest::addColumn<QString>("text");
        QTest::newRow("stopped") << int(Mode::Stopped) << QStringList() << 0 << "Comunicação parada";
        QTest::newRow("one serial port") << int(Mode::Serial) << QStringList { "/dev/ttyS0" } << 0
                                         << "Serial: /dev/ttyS0";
        QTest::newRow("both serial ports")
            << int(Mode::Serial) << QStringList { "/dev/ttyS0", "/dev/ttyS1" } << 0
            << "Serial: /dev/ttyS0, /dev/ttyS1";
        QTest::newRow("no terminal") << int(Mode::Ethernet) << QStringList() << 0
                                     << "Ethernet, porta 2050: nenhum terminal conectado";
        QTest::newRow("one terminal") << int(Mode::Ethernet) << QStringList() << 1
                                      << "Ethernet, porta 2050: 1 terminal conectado";
        QTest::newRow("three terminals") << int(Mode::Ethernet) << QStringList() << 3
                                         << "Ethernet, porta 2050: 3 terminais conectados";
    }

    void stateInWords()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, ports);
        QFETCH(int, connections);
        QFETCH(QString, text);
        CommunicationState state;
        state.mode = CommunicationState::Mode(mode);
        state.serialPorts = ports;
        // Set for the stopped and serial rows too, whose expected texts have no port: a port left
        // in the state must not show in those modes.
        state.port = 2050;
        state.connections = connections;
        QCOMPARE(describe(state), text);
    }

    void statusBarFollowsEthernet()
    {
        QCOMPARE(status(), QStringLiteral("Comunicação parada"));
        startEthernet();
        const QString prefix = QStringLiteral("Ethernet, porta %1: ").arg(m_port);
        QCOMPARE(status(), prefix + "nenhum terminal conectado");
        for (const char *from : { "127.0.0.1", "127.0.0.2", "127.0.0.3" })
            QVERIFY(connectTerminal(QLatin1String(from)));
        // Compared without waiting, so connectTerminal() may return only once the link has counted
        // the connection. The disconnections further down reach the link through the event loop
        // and are waited for.
        QCOMPARE(status(), prefix + "3 terminais conectados");
        // The whole text has room beside the other panels.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(squeezed(m_window->statusBar()).isEmpty(),
            qPrintable(squeezed(m_window->statusBar()).join(u'\n')));

        // The middle terminal goes first, then the first one. That takes the count from 3 to 2 and
        // then to 1, where the wording turns singular.
        m_terminals[1]->socket.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(status(), prefix + "2 terminais conectados", kWaitMs);
        m_terminals[0]->socket.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(status(), prefix + "1 terminal conectado", kWaitMs);
        clickStart(); // "Parar Comunicação"
        QCOMPARE(status(), QStringLiteral("Comunicação parada"));
        // The third terminal was still connected, so stopping has to remove its row too, and
        // before the click returns.
        QCOMPARE(terminals().rowCount(), 0);
    }

    // Both ports have a name throughout; the ckHabTer flags decide which are opened. With the
    // first flag alone there is one name and one row, with both there are two. Communication is
    // stopped before the flag changes and started again to take it up.
    void statusBarFollowsSerial()
    {
        settings().serialPort(1).port = QStringLiteral("/dev/ttyS0");
        settings().serialPort(2).port = QStringLiteral("/dev/ttyS1");
        settings().setFlag(Key::ckHabTer1, true);
        settings().setFlag(Key::ckHabTer2, false);
        clickStart();
        QCOMPARE(status(), QStringLiteral("Serial: /dev/ttyS0"));
        QCOMPARE(terminals().rowCount(), 1);
        QCOMPARE(cell(0, ConnectedTerminals::Endpoint), QStringLiteral("/dev/ttyS0"));
        clickStart();
        settings().setFlag(Key::ckHabTer2, true);
        clickStart();
        QCOMPARE(status(), QStringLiteral("Serial: /dev/ttyS0, /dev/ttyS1"));
        QCOMPARE(terminals().rowCount(), 2);
        clickStart();
        QCOMPARE(status(), QStringLiteral("Comunicação parada"));
    }

    void portInUseIsNamed()
    {
        QTcpServer taken;
        // Port 0 lets the system pick a free one. The server stays in scope to the end of the
        // test, which keeps the port occupied while the console tries to open it. startEthernet()
        // would not do here: it picks a free port and expects the link to run.
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        settings().setIndex(Key::cbInterface, 1);
        settings().setText(Key::edPortaTCP, QString::number(taken.serverPort()));
        clickStart();
        QVERIFY(!link().isRunning());
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("Erro ao abrir a porta %1: endereço já em uso.").arg(taken.serverPort()));
        QCOMPARE(status(), QStringLiteral("Comunicação parada"));
    }

    void oneLinePerTerminal()
    {
        startEthernet();
        RawTerminal *first = connectTerminal("127.0.0.1");
        RawTerminal *second = connectTerminal("127.0.0.2");
        RawTerminal *third = connectTerminal("127.0.0.3");
        QVERIFY(first && second && third);
        QCOMPARE(terminals().rowCount(), 3);
        // The terminal's local port is the one the console sees as the remote end.
        QCOMPARE(cell(1, ConnectedTerminals::Endpoint),
            QStringLiteral("127.0.0.2:%1").arg(second->socket.localPort()));
        QCOMPARE(cell(2, ConnectedTerminals::Since), QStringLiteral("14/12/2024 08:30:05"));
        QVERIFY(cell(2, ConnectedTerminals::LastMessage).isEmpty());

        // The second terminal collects; the third goes on with its messages meanwhile.
        second->send("02;45;\r");
        // The records may go out only once the link is in collection mode, because what it does
        // with incoming bytes depends on the reception state.
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).reception, Reception::Collection, kWaitMs);
        for (int n = 1; n <= 3; ++n)
            QVERIFY(second->sendAcknowledged(record(n)));
        // Moves the clock from 08:30:05 to 08:30:07 before the message is sent, so its time
        // differs from the time of connection.
        m_clock.advanceMs(2000);
        third->send("03;08;\r");
        // Watches from here on, when the second and third terminals have traffic and the first has
        // sent nothing.
        QSignalSpy changed(&terminals(), &QAbstractItemModel::dataChanged);
        QTRY_VERIFY_WITH_TIMEOUT(
            cell(2, ConnectedTerminals::LastMessage) == QStringLiteral("08:30:07"), kWaitMs);
        // The number comes from the start of a terminal's message: "02;45;" gave row 1 its "02".
        // The records sent since then have not changed it.
        QCOMPARE(cell(1, ConnectedTerminals::Number), QStringLiteral("02"));
        QCOMPARE(cell(2, ConnectedTerminals::Number), QStringLiteral("03"));
        // What does not lead like a terminal number leaves the number as it was.
        m_clock.advanceMs(1000);
        // Two messages in one write, one led by 300 letters and one by "abc". The time moving on
        // to 08:30:08 shows that they were received, which gives the unchanged "03" its meaning.
        third->send(QByteArray(300, 'X') + ";08;\rabc;08;\r");
        QTRY_COMPARE_WITH_TIMEOUT(cell(2, ConnectedTerminals::LastMessage), QStringLiteral("08:30:08"), kWaitMs);
        QCOMPARE(cell(2, ConnectedTerminals::Number), QStringLiteral("03"));
        QCOMPARE(cell(1, ConnectedTerminals::Transfer), QStringLiteral("Coleta: 3 registros"));
        QVERIFY(cell(0, ConnectedTerminals::Transfer).isEmpty());
        QVERIFY(cell(2, ConnectedTerminals::Transfer).isEmpty());
        // The rows are shown again in batches, never the whole table nor once per message.
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), kWaitMs);
        for (const QList<QVariant> &update : std::as_const(changed)) {
            // dataChanged carries the top left and bottom right indexes. Row 0 had no traffic, so
            // an update of 0-2 would mean that the whole table was refreshed; 1-1, 2-2 and 1-2 are
            // accepted.
            const int top = update.at(0).toModelIndex().row();
            const int bottom = update.at(1).toModelIndex().row();
            QVERIFY2(top >= 1 && bottom <= 2, qPrintable(QStringLiteral("%1-%2").arg(top).arg(bottom)));
        }

        // The window shows the same rows; its cancel gives up the collection.
        QAction *item = nullptr;
        for (QAction *action : m_window->menuBar()->actions().first()->menu()->actions()) {
            if (action->text() == QStringLiteral("&Terminais Conectados"))
                item = action;
        }
        QVERIFY(item);
        item->trigger();
        auto *window = m_window->findChild<ConnectedTerminalsWindow *>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->view()->model()->rowCount(), 3);
        QVERIFY2(squeezed(window).isEmpty(), qPrintable(squeezed(window).join(u'\n')));
        auto *cancel = window->findChild<QPushButton *>("btnCancelarTransferencia");
        // Row 2 has no transfer to cancel, row 1 has the collection: the button follows the
        // selected row.
        window->view()->selectRow(2);
        QVERIFY(!cancel->isEnabled());
        window->view()->selectRow(1);
        QVERIFY(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(link().receiveState(1).reception, Reception::Messages);
        QVERIFY(!m_console->recordCollection().streamed().isRunning());
        QCOMPARE(m_operator.shown.size(), 1);
        // Only the start is compared, as the path of the file follows it.
        QVERIFY2(m_operator.shown[0].text.startsWith(QStringLiteral(
                     "Coleta interrompida: cancelada pelo operador.\n3 registros gravados em ")),
            qPrintable(m_operator.shown[0].text));
        // The link gives the collection up within the click, but the table shows its rows again in
        // batches, so the cell empties a little later.
        QTRY_VERIFY_WITH_TIMEOUT(cell(1, ConnectedTerminals::Transfer).isEmpty(), kWaitMs);
    }

    void collectionEndsWithWhatItWrote()
    {
        startEthernet();
        RawTerminal *first = connectTerminal("127.0.0.1");
        RawTerminal *second = connectTerminal("127.0.0.2");
        QVERIFY(first && second);
        // The operator is typing a message for the display when the terminal starts sending.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        auto *typing = m_window->findChild<QLineEdit *>("edLinha1");
        // The focus is set before the transfer begins, so that a change of it can be put down to
        // the progress opening.
        typing->setFocus();
        QCOMPARE(QApplication::focusWidget(), typing);
        first->send("01;45;\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::Collection, kWaitMs);
        for (int n = 1; n <= 4; ++n)
            QVERIFY(first->sendAcknowledged(record(n)));
        QTRY_VERIFY_WITH_TIMEOUT(progress()->isVisible(), kWaitMs);
        // Opening it moved nothing under the operator's typing. (The offscreen platform
        // activates every window it shows; a desktop's window manager leaves this one inactive.)
        QCOMPARE(m_window->focusWidget(), typing);
        QTRY_COMPARE_WITH_TIMEOUT(progress()->text(),
            QStringLiteral("01 (127.0.0.1:%1): Coleta: 4 registros").arg(first->socket.localPort()),
            kWaitMs);
        QVERIFY2(squeezed(progress()).isEmpty(), qPrintable(squeezed(progress()).join(u'\n')));
        // The single byte 0xAA ends the transfer. The cast is needed because the value does not
        // fit a signed char.
        first->send(QByteArray(1, char(0xAA)));
        QTRY_VERIFY_WITH_TIMEOUT(!m_console->recordCollection().streamed().isRunning(), kWaitMs);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("4 registros gravados em %1.").arg(dataPath("ColetaTotalZPT2.txt")));
        QVERIFY(!m_operator.shown[0].waited);
        QTRY_VERIFY_WITH_TIMEOUT(!progress()->isVisible(), kWaitMs);
    }

    void cancelledListKeepsWhatCame()
    {
        startEthernet();
        RawTerminal *first = connectTerminal("127.0.0.1");
        RawTerminal *second = connectTerminal("127.0.0.2");
        QVERIFY(first && second);
        Table &list = m_console->tables().listaCad();
        // The rows added are compared with this count, so the test does not depend on what the
        // table already holds.
        const int before = list.recordCount();
        second->send("02;41;\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).reception, Reception::List, kWaitMs);
        QVERIFY(second->sendAcknowledged(listRow(77)));
        QVERIFY(second->sendAcknowledged(listRow(78)));
        QTRY_VERIFY_WITH_TIMEOUT(progress()->isVisible(), kWaitMs);
        QTest::mouseClick(progress()->findChild<QPushButton *>("btnCancelarRecepcao"), Qt::LeftButton);
        QVERIFY(!progress()->isVisible());
        QCOMPARE(link().receiveState(1).reception, Reception::Messages);
        QCOMPARE(list.recordCount(), before + 2);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("Recepção de \"Lista Offline\" do terminal 127.0.0.2 interrompida: "
                           "cancelada pelo operador.\n2 registros recebidos foram mantidos na "
                           "tabela; os demais continuam no terminal."));
        // The terminal is served as before: its next message is answered.
        const int acks = second->count(kAck);
        // A row sent after the cancel gets no acknowledgement and is not stored: the count stays
        // at the two rows that came before it.
        second->send(listRow(79));
        // That nothing happens cannot be polled for. Without this pause the comparisons would pass
        // before the row could have been read.
        expectQuietFor(200);
        QCOMPARE(second->count(kAck), acks);
        QCOMPARE(list.recordCount(), before + 2);
    }

    void receivedListEndsWithOneMessage()
    {
        startEthernet();
        RawTerminal *first = connectTerminal("127.0.0.1");
        QVERIFY(first);
        first->send("01;41;\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::List, kWaitMs);
        QVERIFY(first->sendAcknowledged(listRow(5)));
        first->send(QByteArray(1, char(0xAA)));
        QTRY_COMPARE_WITH_TIMEOUT(m_operator.shown.size(), 1, kWaitMs);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("1 registro recebido do terminal 127.0.0.1 em \"Lista Offline\"."));
    }

    void quitAndAbout()
    {
        // Ctrl+Q asks, as closing the window does; "Não" keeps it open.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // No answer has been queued, so the question is not confirmed and the window has to stay.
        QTest::keyClick(m_window.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Deseja realmente finalizar o programa?"));
        QVERIFY(m_window->isVisible());

        QAction *about = nullptr;
        // Goes through the whole menu and keeps the match; where no text matches, about stays null
        // and the check below fails.
        for (QAction *action : m_window->menuBar()->actions().last()->menu()->actions())
            about = action->text() == QStringLiteral("&Sobre") ? action : about;
        QVERIFY(about);
        about->trigger();
        QCOMPARE(m_operator.shown.size(), 2);
        QCOMPARE(m_operator.shown[1].title, QStringLiteral("Sobre"));
        const QStringList lines = m_operator.shown[1].text.split(u'\n');
        // Comes before the lines are read by index, so a shorter text fails here with its content
        // instead of reading past the end of the list.
        QVERIFY2(lines.size() > 8, qPrintable(m_operator.shown[1].text));
        QCOMPARE(lines[0], QStringLiteral("ZPT2 Configuração 2.1.11"));
        QCOMPARE(lines[3], QStringLiteral("Pacote zpt2config 2.1.11"));
        // "Compilação " is 11 characters long, so a size above 11 means that something follows the
        // label.
        QVERIFY2(lines[4].startsWith(QStringLiteral("Compilação ")) && lines[4].size() > 11,
            qPrintable(lines[4]));
        QVERIFY(lines[5].startsWith(QStringLiteral("Qt ") + QLatin1String(qVersion()) + u' '));
        QVERIFY(lines[7].startsWith(QStringLiteral("Licença: ")));
    }

    void terminalsWindowComesBackWhereItWasLeft()
    {
        // Takes the eighth action of the first menu by position, separators included. An entry
        // added above it shifts the index, here and in screenshots().
        m_window->findChild<QMenuBar *>()->actions().first()->menu()->actions().at(7)->trigger();
        auto *window = m_window->findChild<ConnectedTerminalsWindow *>();
        QVERIFY(window);
        const QRect place(140, 120, 700, 340);
        window->resize(place.size());
        window->move(place.topLeft());
        window->close();
        // Queued before close(), which asks the question while it runs; without a yes the main
        // window would refuse to close.
        m_operator.answers.enqueue(true); // "Deseja realmente finalizar o programa?"
        QVERIFY(m_window->close());
        QVERIFY(QFile::exists(dataPath(QLatin1String(WindowPlaces::kFileName))));
        // The window goes before the console it refers to, as in cleanup().
        m_window.reset();
        m_console.reset();

        // Opens on the same m_dir, since init() does not run in between; that is how the new
        // console finds the place the first one saved.
        openConsole();
        // The main window is the parent and deletes it, so it has to be gone before the console,
        // whose terminals and settings it was given.
        auto *again = new ConnectedTerminalsWindow(terminals(), settings(), m_window.get());
        again->bringForward();
        QCOMPARE(again->size(), place.size());
        QCOMPARE(again->pos(), place.topLeft());
        // The main window keeps its fixed size, opened centred, as always.
        QCOMPARE(m_window->size(), QSize(TFormPrincipal::kWidth, TFormPrincipal::kHeight));
    }

    // Pictures of what this suite shows, for a person to look at: the status bar with three
    // terminals, the terminals' window during a collection, and the transfer progress.
    void screenshots()
    {
        const QString folder = qEnvironmentVariable("ZPT_SCREENSHOTS");
        if (folder.isEmpty())
            QSKIP("set ZPT_SCREENSHOTS to a folder to get pictures of the windows");
        QDir().mkpath(folder);
        startEthernet();
        for (const char *from : { "127.0.0.1", "127.0.0.2", "127.0.0.3" })
            QVERIFY(connectTerminal(QLatin1String(from)));
        RawTerminal &collecting = *m_terminals[1];
        collecting.send("02;45;\r");
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).reception, Reception::Collection, kWaitMs);
        // More than 100, so record() repeats its first twenty contents; the progress counts them
        // all the same and reaches 120.
        for (int n = 1; n <= 120; ++n)
            QVERIFY(collecting.sendAcknowledged(record(n)));
        m_terminals[2]->send("03;08;\r");
        QTRY_VERIFY_WITH_TIMEOUT(progress()->isVisible(), kWaitMs);
        // The text is refreshed after the records arrive, so the picture has to wait for the final
        // count.
        QTRY_VERIFY_WITH_TIMEOUT(progress()->text().contains(QStringLiteral("120 registros")), kWaitMs);
        m_window->findChild<QMenuBar *>()->actions().first()->menu()->actions().at(7)->trigger();
        auto *window = m_window->findChild<ConnectedTerminalsWindow *>();
        window->view()->selectRow(1);
        // Carries out pending layouts now; otherwise the pictures could show widgets at their old
        // sizes.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(m_window->grab().save(folder + "/status-three-terminals.png"));
        QVERIFY(window->grab().save(folder + "/connected-terminals.png"));
        QVERIFY(progress()->grab().save(folder + "/transfer-progress.png"));
    }

    void destructiveQuestionsDefaultToNo()
    {
        Table &list = m_console->tables().listaCad();
        m_console->tableTransfers().offlineList().generate(QStringLiteral("1"));
        QVERIFY(list.recordCount() > 0);
        // Drops whatever generate() may have shown, so that the one message counted below is the
        // question limpar() asks.
        m_operator.shown.clear();
        m_console->tableTransfers().offlineList().limpar();
        QCOMPARE(m_operator.shown.size(), 1);
        QVERIFY(m_operator.shown[0].question);
        QCOMPARE(m_operator.shown[0].preselected, DefaultAnswer::No);
        // With no answer queued the question is not confirmed, and the list must keep its rows.
        QVERIFY(list.recordCount() > 0);
    }
};

// The class is declared in this .cpp file, so the moc output has to be included after it; without
// that the Q_OBJECT members would have no definition at link time.
QTEST_MAIN(TestOperatorFeedback)
#include "tst_operatorfeedback.moc"
