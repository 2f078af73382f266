// "Verificar": the update check against a small HTTP server on loopback, the version order,
// and where the server's address comes from.
#include "Clock.h"
#include "FreePort.h"
#include "ScriptedOperator.h"
#include "maint/VersionNumber.h"
#include "settings/SettingsFile.h"
#include "shell/Console.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Drives a whole console's update check against a small loopback HTTP server and compares what the
// operator was shown, what the server was asked and which address was opened. A case sets the
// server's status, body or silence, hands its address to the check, queues the operator's answer
// and calls verify. The answer has to be queued first, because the check has already asked by the
// time verify returns. The console is rebuilt before each case, so a label or server address
// stored by one case does not reach the next.
constexpr int kWaitMs = 5000;
// Expected messages are written as title, bar and text, the form shownTexts produces, so one
// string comparison covers both parts.
const QString kFailed = QStringLiteral("Sem Conexão|Falha na conexão com a Internet.");
const QString kUpToDate = QStringLiteral("Sistema Atualizado|Seu Software está atualizado.");
const QString kNewer = QStringLiteral("Atualização Encontrada|Nova versão do software!\n  Deseja Atualizar?");

// Answers every request with one status and body, or never answers at all.
class UpdateServer : public QObject {
public:
    // Any status other than 200 goes out with the reason "Not Found", whatever its number.
    int status = 200;
    QByteArray body;
    // A silent server still takes the connection and notes the path, then leaves the socket open
    // without a byte. The client therefore meets a hanging server and not a refused connection.
    bool silent = false;
    QStringList paths;

    UpdateServer()
    {
        // Port 0 lets the system pick a free port, which base() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop runs
            // until the queue gives null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Sockets stay alive until the server object goes, even after their connection
                // ends, so no pointer used as a key in m_requests is reused for a later socket.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    void read(QTcpSocket *socket)
    {
        // TCP may deliver a request in pieces, so bytes gather per socket and nothing is answered
        // before the blank line that ends the headers.
        m_requests[socket] += socket->readAll();
        const QByteArray request = m_requests[socket];
        if (!request.contains("\r\n\r\n"))
            return;
        // "GET /a HTTP/1.1" split at spaces has the path at index 1; value() gives an empty string
        // where there is no such part.
        paths << QString::fromLatin1(request.split(' ').value(1));
        if (silent)
            return;
        const QByteArray reason = status == 200 ? "OK" : "Not Found";
        socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
            + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n\r\n" + body);
        // This closes only after the bytes already written are sent; abort() would drop the
        // answer.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_requests;
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    // Declared after the operator it reports to, so it is destroyed first.
    std::unique_ptr<Console> m_console;

    // Looked up on every use because serverFromTheSettingsFile replaces the console in mid-case,
    // which would leave a kept reference dangling.
    UpdateCheck &check() { return m_console->updateCheck(); }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto &s : m_operator.shown)
            texts << s.title + QLatin1Char('|') + s.text;
        return texts;
    }

    // Presses the button and sees the check through to its end. The spy exists before the click,
    // since a check may finish inside it; wait() looks for a further signal, so it is called only
    // when none has come yet. A failure in here returns from verify alone, and the calling case
    // goes on.
    void verify()
    {
        QSignalSpy finished(&check(), &UpdateCheck::finished);
        check().btnVerificarAtClick();
        if (finished.isEmpty())
            QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!check().isRunning());
    }

private slots:
    void init()
    {
        QVERIFY(m_data.isValid());
        // The folder is shared by all cases, so a server address written by one must not be read
        // by the next.
        QFile::remove(m_data.filePath("Config.ini"));
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_data.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        // The rows of answers_data are newer or older than this version; if it changes, this line
        // fails before their results mislead.
        QCOMPARE(Console::versionText(), "2.1.11");
    }

    void cleanup() { m_console.reset(); }

    void order_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::newRow("patch") << "2.1.11" << "2.1.12";
        QTest::newRow("minor beats a larger patch") << "2.1.11" << "2.2.05";
        QTest::newRow("major beats everything") << "1.9.99" << "2.0.0";
        // Compared as text, "10" would sort before "9"; compared as numbers, 10 is above 9.
        QTest::newRow("two-digit minor") << "2.9.9" << "2.10.3";
        QTest::newRow("leading zeros do not count") << "2.1.5" << "2.1.06";
    }

    void order()
    {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        const auto a = VersionNumber::parse(older);
        const auto b = VersionNumber::parse(newer);
        QVERIFY(a && b);
        QVERIFY(*a < *b);
        // Both directions are checked, so an order that says yes to every pair fails.
        QVERIFY(!(*b < *a));
        QCOMPARE(*VersionNumber::parse("02.01.011"), *VersionNumber::parse("2.1.11"));
    }

    void notVersions_data()
    {
        QTest::addColumn<QString>("text");
        // "99999.1.1" has the right shape and is still refused for its size. The last entry starts
        // with a full-width 2, a digit to Unicode but not to ASCII, and signs are refused although
        // an integer conversion would take them.
        for (const char *text : { "", "abc", "2.1", "2.1.11.4", "2..11", "2.1.x1", "v2.1.11",
                 "2.1.11 beta", "-2.1.1", "2.1.+1", "99999.1.1", "２.1.1" })
            QTest::newRow(text) << QString::fromUtf8(text);
    }

    void notVersions()
    {
        QFETCH(QString, text);
        QVERIFY(!VersionNumber::parse(text));
    }

    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("installer");

        // An empty installer means that nothing may be opened. Rows that expect no question queue
        // Yes all the same, so a question asked by mistake would open an address and fail.
        const QString none;
        QTest::newRow("newer, Yes") << 200 << QByteArray("2.1.12") << true << QStringList { kNewer }
                                    << "2.1.12" << "ZPT2_Configuracao_2.1.12.exe";
        QTest::newRow("newer, No") << 200 << QByteArray("2.1.12") << false
                                   << QStringList { kNewer } << "2.1.12" << none;
        QTest::newRow("same") << 200 << QByteArray("2.1.11") << true << QStringList { kUpToDate }
                              << "2.1.11" << none;
        QTest::newRow("older") << 200 << QByteArray("1.9.99") << true
                               << QStringList { kUpToDate } << "1.9.99" << none;
        // Read number by number, 5 is not above 11; as one ordered version 2.2 is newer.
        QTest::newRow("2.2.05") << 200 << QByteArray("2.2.05") << true << QStringList { kNewer }
                                << "2.2.05" << "ZPT2_Configuracao_2.2.05.exe";
        QTest::newRow("2.10.3") << 200 << QByteArray("2.10.3") << true << QStringList { kNewer }
                                << "2.10.3" << "ZPT2_Configuracao_2.10.3.exe";
        QTest::newRow("with a line end") << 200 << QByteArray("2.1.12\r\n") << true
                                         << QStringList { kNewer } << "2.1.12"
                                         << "ZPT2_Configuracao_2.1.12.exe";
        // The label shows the answer even when it is no version; after a 404 or an overlong answer
        // it stays empty.
        QTest::newRow("garbage") << 200 << QByteArray("abc") << true << QStringList { kFailed }
                                 << "abc" << none;
        QTest::newRow("not three numbers") << 200 << QByteArray("2.2") << true
                                           << QStringList { kFailed } << "2.2" << none;
        QTest::newRow("HTTP 404") << 404 << QByteArray("2.9.9") << true
                                  << QStringList { kFailed } << "" << none;
        QTest::newRow("answer too long for a version")
            << 200 << QByteArray(4096, '9') << true << QStringList { kFailed } << "" << none;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, yes);
        QFETCH(QStringList, shown);
        QFETCH(QString, label);
        QFETCH(QString, installer);

        UpdateServer server;
        server.status = status;
        server.body = body;
        check().setServer(server.base());
        m_operator.answers.enqueue(yes);
        verify();

        QCOMPARE(server.paths, QStringList { "/ftp/Sorvana/ZPT2/updateZPT2.ini" });
        QCOMPARE(shownTexts(), shown);
        QCOMPARE(m_console->settings().text(Key::lbVersaoWeb), label);
        if (shown.first() == kFailed)
            QCOMPARE(m_operator.shown.first().icon, MessageIcon::Warning);
        if (installer.isEmpty()) {
            QVERIFY(m_operator.opened.isEmpty());
        } else {
            // The installer is fetched from the same base address as the version file.
            QCOMPARE(m_operator.opened,
                QList<QUrl> { QUrl(server.base() + "/ftp/Instaladores/" + installer) });
        }
    }

    void noServer()
    {
        check().setServer(QStringLiteral("http://127.0.0.1:%1").arg(freePort()));
        verify();
        QCOMPARE(shownTexts(), QStringList { kFailed });
    }

    void serverThatNeverAnswers()
    {
        UpdateServer server;
        server.silent = true;
        check().setServer(server.base());
        // This has to stay below kWaitMs, or verify would give up before the check does.
        check().setTimeoutMs(300);
        QElapsedTimer waited;
        waited.start();
        verify();
        QVERIFY(waited.elapsed() >= 300 * 95 / 100); // a coarse timer may fire 5 % early
        // The request did arrive, so the failure comes from the silence and not from the
        // connection.
        QCOMPARE(server.paths.size(), 1);
        QCOMPARE(shownTexts(), QStringList { kFailed });
    }

    void unusableServerAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("none") << QString();
        QTest::newRow("ftp") << "ftp://127.0.0.1";
        QTest::newRow("file") << "file:///etc";
        QTest::newRow("no host") << "http://";
    }

    void unusableServerAddress()
    {
        QFETCH(QString, address);
        check().setServer(address);
        verify();
        QCOMPARE(shownTexts(), QStringList { kFailed });
    }

    void baseAddressWithAFolderAndAFinalSlash()
    {
        UpdateServer server;
        server.body = "2.1.12";
        // The final slash must not double: the path is "/mirror/ftp/..." and not
        // "/mirror//ftp/...".
        check().setServer(server.base() + "/mirror/");
        m_operator.answers.enqueue(true);
        verify();
        QCOMPARE(server.paths, QStringList { "/mirror/ftp/Sorvana/ZPT2/updateZPT2.ini" });
        QCOMPARE(m_operator.opened,
            QList<QUrl> { QUrl(server.base() + "/mirror/ftp/Instaladores/ZPT2_Configuracao_2.1.12.exe") });
    }

    // The server comes from Config.ini, and the file keeps that section when the console
    // writes its settings.
    void serverFromTheSettingsFile()
    {
        const QString path = m_data.filePath("Config.ini");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[CONFIGS]\r\nedIP=10.0.0.7\r\n[Atualizacao]\r\nServidor=https://updates.example\r\n");
        file.close();
        // init has already started a console without this file, so a new one is needed to read it.
        m_console = std::make_unique<Console>(m_data.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        QCOMPARE(check().server(), "https://updates.example");
        // The server address is not passed as an argument here, so it can survive only if writing
        // keeps the section already in the file.
        QVERIFY(SettingsFile::write(path, m_console->settings()));
        QCOMPARE(SettingsFile::readUpdateServer(path), "https://updates.example");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written.count("[Atualizacao]"), 1);
        QCOMPARE(written.count("Servidor="), 1);
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
