// One terminal that misbehaves among several that do not, wired to the whole console over
// loopback TCP. Each row is a hostile input; for every one the console holds a bounded amount
// for that terminal, says what it did once in the traffic log, answers the other terminals
// within a terminal's usual wait all along, shows no message box and writes no file.
#include "Clock.h"
#include "FreePort.h"
#include "RawTerminal.h"
#include "ReleasedBadge.h"
#include "ScriptedOperator.h"
#include "TerminalPair.h"
#include "shell/Console.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr int kWaitMs = 10000;
// A person at a turnstile notices an answer later than this; the console's usual answer takes
// well under a millisecond.
constexpr int kUsualReplyMs = 1000;
// The console's memory may grow by this much while one terminal misbehaves, however long it
// goes on: its bounds (1 MiB unsent, 1 MiB of a message) and the traffic log's panes.
constexpr qint64 kMostGrowthKb = 64 * 1024;
// What the hostile terminal keeps queued on its side while it floods, topped up between the
// others' rounds: enough to keep the console busy answering it.
constexpr qint64 kFloodAheadBytes = 256 * 1024;
const QString kBadge = QStringLiteral("0000000000012345");
const QString kHostileAddress = QStringLiteral("127.0.0.9");
const QStringList kOtherAddresses { QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
    QStringLiteral("127.0.0.4") };

QByteArray request(const QByteArray &terminal, const QByteArray &badge)
{
    return terminal + ";09;1;" + badge + ";E;14;12;24;10;31;05\r";
}

QByteArray repeated(const QByteArray &bytes, int times)
{
    QByteArray all;
    all.reserve(bytes.size() * times);
    for (int i = 0; i < times; ++i)
        all += bytes;
    return all;
}

QByteArray noise(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, 0);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// Every file of the data folder with its bytes, but the journal, which the console writes as
// it runs by design.
QMap<QString, QByteArray> dataFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (name.startsWith(QLatin1String("Historico.db")))
            continue;
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            files.insert(name, file.readAll());
    }
    return files;
}

// How the hostile terminal misbehaves.
enum class Hostile {
    SendsOnce, // sends the bytes once, reading what it is sent
    FloodsWithoutReading, // sends the bytes again and again and never reads
};

} // namespace

Q_DECLARE_METATYPE(Hostile)

class TestHostilePeers : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    ManualClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)) };
    std::unique_ptr<Console> m_console;
    std::vector<std::unique_ptr<RawTerminal>> m_others;
    QStringList m_sentLog;
    quint16 m_port = 0;
    // The longest answer to another terminal, and the most the console held of a message.
    qint64 m_slowestReplyMs = 0;
    qsizetype m_mostBuffered = 0;
    int m_answered = 0;

    TerminalLink &link() { return m_console->link(); }

    std::unique_ptr<RawTerminal> connectFrom(const QString &address)
    {
        return connectedTerminal(link(), address, kWaitMs);
    }

    // Each other terminal presents the listed badge once and waits for its grant; false when
    // one is not answered at all.
    bool othersServed()
    {
        for (std::size_t i = 0; i < m_others.size(); ++i) {
            RawTerminal &terminal = *m_others[i];
            const QByteArray number = QByteArray::number(int(i) + 2).rightJustified(2, '0');
            const QByteArray grant = number + ";02;E;";
            const int before = int(terminal.received.count(grant));
            QElapsedTimer waited;
            waited.start();
            terminal.send(request(number, kBadge.toLatin1()));
            if (!QTest::qWaitFor([&] { return terminal.received.count(grant) > before; }, kWaitMs))
                return false;
            m_slowestReplyMs = std::max(m_slowestReplyMs, waited.elapsed());
            ++m_answered;
        }
        return true;
    }

    void noteBuffers()
    {
        for (int channel = 0; channel < link().state().connections; ++channel)
            m_mostBuffered = std::max(m_mostBuffered, link().receiveState(channel).buffer.size());
    }

    int linesWith(const QString &text) const
    {
        return int(std::count_if(m_sentLog.begin(), m_sentLog.end(),
            [&](const QString &line) { return line.contains(text); }));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile config(QDir(m_dir.path()).filePath(QStringLiteral("Config.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Replies to the selected terminal (tickets, exit button) go to the hostile one.
        config.write("[CONFIGS]\r\ncbInterface=1\r\nedIP=" + kHostileAddress.toLatin1() + "\r\n");
        config.close();
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        // Only what the console says of the traffic: the packets it sent would make this test's
        // own memory grow with the flood.
        connect(&m_console->trafficLog(), &TrafficLog::sent, this, [this](const QString &line) {
            if (line.startsWith(QLatin1String("Erro")) || line.startsWith(QLatin1String("Info")))
                m_sentLog.append(line);
        });
        addReleasedBadge(m_console->tables().lista(), kBadge);
        m_port = freePort();
        m_console->settings().setText(Key::edPortaTCP, QString::number(m_port));
        link().btIniciarClick();
        QVERIFY(link().isRunning());
        for (const QString &address : kOtherAddresses) {
            m_others.push_back(connectFrom(address));
            QVERIFY(m_others.back());
        }
    }

    void cleanup()
    {
        m_others.clear();
        m_console.reset();
        m_sentLog.clear();
        m_operator = ScriptedOperator();
        m_slowestReplyMs = 0;
        m_mostBuffered = 0;
        m_answered = 0;
    }

    void hostileTerminal_data()
    {
        QTest::addColumn<Hostile>("hostile");
        QTest::addColumn<QByteArray>("sent");
        // A line the sent pane must show exactly once; empty: none is expected.
        QTest::addColumn<QString>("logLine");
        // The hostile terminal is still connected afterwards and its next request is answered.
        QTest::addColumn<bool>("answeredAfter");

        const int mib = 1024 * 1024;
        QTest::newRow("never reads, asks for ticket after ticket")
            << Hostile::FloodsWithoutReading << repeated("09;26;\r", 1000)
            << QStringLiteral("Erro: o terminal %1:").arg(kHostileAddress) << false;
        QTest::newRow("a message without an end")
            << Hostile::SendsOnce << QByteArray(2 * mib, 'x') + "\r"
            << QStringLiteral("(%1) enviou uma mensagem de mais de 1 MiB: descartada.")
                   .arg(kHostileAddress)
            << true;
        QTest::newRow("a request whose badge fills the bound")
            << Hostile::SendsOnce << request("09", QByteArray(mib - 100, '1'))
            << QStringLiteral("recusada: o campo 2 tem %1 caracteres (no máximo 32).")
                   .arg(mib - 100)
            << true;
        QTest::newRow("a terminal number of a kilobyte")
            << Hostile::SendsOnce << request(QByteArray(1024, '9'), kBadge.toLatin1())
            << QStringLiteral("recusada: o número do terminal tem 1024 caracteres (no máximo 32).")
            << true;
        QTest::newRow("a firmware version of 100,000 characters")
            << Hostile::SendsOnce << "09;29;" + QByteArray(100000, 'v') + ";\r"
            << QStringLiteral("recusada: o campo 1 tem 100000 caracteres (no máximo 32).") << true;
        QTest::newRow("a flood of requests, read")
            << Hostile::SendsOnce << repeated(request("09", kBadge.toLatin1()), 20000) << QString()
            << true;
        // Noise may start anything at all on its channel: only the others are looked at.
        QTest::newRow("a quarter of a mebibyte of noise")
            << Hostile::SendsOnce << noise(20241214u, mib / 4) << QString() << false;
    }

    void hostileTerminal()
    {
        QFETCH(Hostile, hostile);
        QFETCH(QByteArray, sent);
        QFETCH(QString, logLine);
        QFETCH(bool, answeredAfter);

        const QMap<QString, QByteArray> filesBefore = dataFiles(m_dir.path());
        QVERIFY(othersServed());
        const qint64 residentBefore = residentKb();

        auto terminal = connectFrom(kHostileAddress);
        QVERIFY(terminal);
        QTcpSocket &socket = terminal->socket;
        const int connected = link().state().connections;
        if (hostile == Hostile::FloodsWithoutReading) {
            // What it is sent stays in the network and in the console: it takes nothing.
            socket.disconnect(terminal.get());
            socket.setReadBufferSize(1);
        }
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [this] { noteBuffers(); });
        watch.start(1);

        socket.write(sent);
        int rounds = 0;
        QDeadlineTimer deadline(kWaitMs);
        // The others keep presenting badges while the hostile terminal does its worst.
        auto done = [&] {
            if (hostile == Hostile::FloodsWithoutReading)
                return linesWith(logLine) > 0;
            return socket.bytesToWrite() == 0 && (logLine.isEmpty() || linesWith(logLine) > 0);
        };
        while (!done() && !deadline.hasExpired()) {
            while (hostile == Hostile::FloodsWithoutReading
                && socket.bytesToWrite() < kFloodAheadBytes)
                socket.write(sent);
            QVERIFY2(othersServed(), qPrintable(QStringLiteral("round %1").arg(rounds)));
            ++rounds;
        }
        QVERIFY2(done(), qPrintable(m_sentLog.mid(m_sentLog.size() - 5).join(u'\n')));
        // A little more for what was still on its way.
        for (int i = 0; i < 3; ++i)
            QVERIFY(othersServed());
        watch.stop();
        noteBuffers();

        if (!logLine.isEmpty())
            QCOMPARE(linesWith(logLine), 1);
        QVERIFY2(m_slowestReplyMs <= kUsualReplyMs, qPrintable(QString::number(m_slowestReplyMs)));
        QVERIFY(m_mostBuffered <= Reassembler::kMaxBufferedBytes);
        const qint64 growth = residentKb() - residentBefore;
        if (!sanitized())
            QVERIFY2(growth <= kMostGrowthKb, qPrintable(QStringLiteral("%1 kB more").arg(growth)));
        qInfo("%d answers to the others, the slowest in %lld ms; %lld kB more resident", m_answered,
            m_slowestReplyMs, growth);

        if (hostile == Hostile::FloodsWithoutReading)
            QTRY_COMPARE_WITH_TIMEOUT(link().state().connections, connected - 1, kWaitMs);
        if (answeredAfter) {
            QCOMPARE(link().state().connections, connected);
            const int before = int(terminal->received.count("09;02;E;"));
            terminal->send(request("09", kBadge.toLatin1()));
            QTRY_VERIFY_WITH_TIMEOUT(terminal->received.count("09;02;E;") > before, kWaitMs);
            // Nothing of what it sent came back to it.
            QVERIFY(!terminal->received.contains(QByteArray(64, sent.at(sent.size() / 2))));
            QVERIFY(m_operator.shown.isEmpty());
        }
        // Nothing was written for it, and nothing lost: the tables' files are as they were.
        QCOMPARE(dataFiles(m_dir.path()), filesBefore);
    }
};

QTEST_GUILESS_MAIN(TestHostilePeers)
#include "tst_hostilepeers.moc"
