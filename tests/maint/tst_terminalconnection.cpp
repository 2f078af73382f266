// The firmware update's own connection to a terminal's update port: made within its bound,
// refused for what is not an address, ended on request.
#include "FixedPeriod.h"
#include "maint/TerminalConnection.h"

#include <QTcpServer>
#include <QtTest>

#include <optional>

namespace {

constexpr int kWaitMs = 5000;

} // namespace

class TestTerminalConnection : public QObject {
    Q_OBJECT

private slots:
    void connecting_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("connected");
        QTest::newRow("terminal listening") << "127.0.0.1" << true << true;
        QTest::newRow("nobody listening") << "127.0.0.1" << false << false;
        QTest::newRow("not an address") << "terminal-7" << true << false;
        QTest::newRow("empty") << "" << true << false;
    }

    void connecting()
    {
        QFETCH(QString, address);
        QFETCH(bool, listening);
        QFETCH(bool, connected);
        QTcpServer terminal;
        QVERIFY(terminal.listen(QHostAddress::LocalHost, 0));
        const quint16 port = terminal.serverPort();
        if (!listening)
            terminal.close();
        TerminalConnection connection;
        std::optional<bool> result;
        int calls = 0;
        connection.connectTo(address, port, [&](bool ok) {
            result = ok;
            ++calls;
        });
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), kWaitMs);
        QCOMPARE(*result, connected);
        QCOMPARE(connection.state() == QAbstractSocket::ConnectedState, connected);
        // The bound running out after the connection must not report it a second time.
        if (connected)
            expectQuietFor(TerminalConnection::kConnectTimeoutMs + 200);
        QCOMPARE(calls, 1);
        connection.disconnectFromTerminal();
        QCOMPARE(connection.state(), QAbstractSocket::UnconnectedState);
    }
};

QTEST_GUILESS_MAIN(TestTerminalConnection)
#include "tst_terminalconnection.moc"
