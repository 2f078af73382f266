// The messages that open a transfer, handled by the real dispatcher behind the real
// reassembly: the bytes that follow such a message in the same chunk are the transfer's
// first bytes, and reach the owner of the table or the fingerprint check whole.
#include "Clock.h"
#include "RecordingReceiver.h"
#include "ScriptedOperator.h"
#include "access/UnhandledTraffic.h"
#include "shell/Console.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Repeats A to Z, so a lost, doubled or shifted byte changes the text. 38 bytes end in 'L'. There
// is no '\r' or ';' among them that could be taken for part of a message.
QByteArray pattern(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char('A' + i % 26));
    return bytes;
}

// Stepping by 7 runs through all 256 byte values before repeating, so the block also holds bytes
// that mean something in messages. Byte 38, for example, is 38 * 7 + 3 = 269, which is 13 or '\r':
// a reader still looking for message ends would cut the block there.
QByteArray fingerprintBlock()
{
    QByteArray block;
    for (int i = 0; i < 389; ++i)
        block.append(char((i * 7 + 3) & 0xFF));
    return block;
}

// The link's receiver in this suite: messages go to the dispatcher under test, and units and
// fingerprint data are recorded where their owners would take them.
class RecordedUnits final : public LinkReceiver {
public:
    // Keeps references only: the dispatcher and the recorder must outlive this object.
    RecordedUnits(Dispatcher &dispatcher, LinkReceiver &units)
        : m_dispatcher(dispatcher)
        , m_units(units)
    {
    }

    // This must reach a real dispatcher, because handling the message is what switches the channel
    // to the transfer before the rest of the chunk is read.
    void ProcessaMensagem(const QString &message, int channel) override
    {
        m_dispatcher.ProcessaMensagem(message, channel);
    }
    void RecebeColeta(int channel, const QByteArray &unit) override { m_units.RecebeColeta(channel, unit); }
    void RecebeLista(int channel, const QByteArray &unit) override { m_units.RecebeLista(channel, unit); }
    void RecebeSinaleiros(int channel, const QByteArray &unit) override { m_units.RecebeSinaleiros(channel, unit); }
    void RecebeHorarios(int channel, const QByteArray &unit) override { m_units.RecebeHorarios(channel, unit); }
    void RecebeListaSAT(int channel, const QByteArray &unit) override { m_units.RecebeListaSAT(channel, unit); }
    void VerificaDigital(int terminal, int channel, const QByteArray &image, quint16 byteCount) override
    {
        m_units.VerificaDigital(terminal, channel, image, byteCount);
    }
    void GravaDigitalTerminal(int channel, const QString &badge, const QString &hex) override
    {
        m_units.GravaDigitalTerminal(channel, badge, hex);
    }
    void collectionEnded(int channel) override { m_units.collectionEnded(channel); }

private:
    Dispatcher &m_dispatcher;
    LinkReceiver &m_units;
};

} // namespace

// Chunks go straight into the console's reassembly, which hands messages and units to the link's
// receiver. init puts a RecordedUnits there: messages reach the test's own dispatcher, which
// switches the channel's reception, and the units that follow end up in m_units as lines of text
// to compare. cleanup puts the console's receiver back before anything is destroyed.
class TestTransferStart : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    std::unique_ptr<Console> m_console;
    RecordingReceiver m_units;
    UnhandledTraffic m_routes;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<RecordedUnits> m_receiver;

    // No port or socket takes part, so the chunks arrive cut exactly as the test cuts them.
    void feed(bool tcp, int channel, const QByteArray &chunk)
    {
        Reassembler &reassembly = m_console->link().reassembly();
        if (tcp)
            reassembly.tcpReceived(channel, chunk);
        else
            reassembly.serialReceived(channel, chunk);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_operator = ScriptedOperator();
        m_units = RecordingReceiver();
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        Console &c = *m_console;
        // The console's own dispatcher, but with the units recorded where the tables'
        // receivers would take them.
        m_dispatcher = std::make_unique<Dispatcher>(Dispatcher::Parts { c.settings(), c.link(),
            c.accessList(), c.tables().horarios(), c.ticketText(), c.directCommands(), m_operator,
            c.trafficLog(), m_clock, m_routes });
        m_receiver = std::make_unique<RecordedUnits>(*m_dispatcher, m_units);
        // From here on the link calls m_receiver, which therefore has to stay alive until cleanup
        // replaces it.
        c.link().setReceiver(*m_receiver);
    }

    void cleanup()
    {
        // The console is null if init stopped at its first check.
        if (m_console)
            m_console->link().setReceiver(m_console->receiver());
        // The receiver refers to the dispatcher, and the dispatcher was given parts of the
        // console, so they are destroyed in this order.
        m_receiver.reset();
        m_dispatcher.reset();
        m_console.reset();
    }

    void unitFollowsItsMessage_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QByteArray>("message");
        // The length of one whole unit of that transfer, so the bytes after the message make
        // exactly one call.
        QTest::addColumn<int>("unitSize");
        QTest::addColumn<QString>("kind");
        const struct {
            const char *name;
            const char *message;
            int size;
            const char *kind;
        } transfers[] = {
            { "list", "01;41;\r", 38, "lista" },
            { "time tables", "01;43;\r", 336, "horarios" },
            { "total collection", "01;45;\r", 32, "coleta" },
            { "partial collection", "01;46;\r", 32, "coleta" },
            { "bell schedules", "01;49;\r", 8, "sinaleiros" },
            { "SAT list", "01;61;\r", 16, "sat" },
        };
        for (const auto &t : transfers) {
            QTest::addRow("tcp, %s", t.name) << true << QByteArray(t.message) << t.size << t.kind;
            // Serial takes the list, time tables and SAT list at "at least" their length.
            QTest::addRow("serial, %s", t.name) << false << QByteArray(t.message) << t.size << t.kind;
        }
        // Two messages in one chunk: the first must be handled as a message and the second must
        // still switch the channel before the 38 bytes are read.
        QTest::addRow("tcp, list after a test answer")
            << true << QByteArray("01;19;\r01;41;\r") << 38 << "lista";
    }

    void unitFollowsItsMessage()
    {
        QFETCH(bool, tcp);
        QFETCH(QByteArray, message);
        QFETCH(int, unitSize);
        QFETCH(QString, kind);
        // The dispatcher goes by this setting to choose whether a TCP or a serial channel is
        // switched, so it must match the way the chunk is fed.
        m_console->settings().setIndex(Key::cbInterface, tcp ? 1 : 0);
        const int channel = tcp ? 3 : 1;
        const QByteArray unit = pattern(unitSize);
        feed(tcp, channel, message + unit);
        // For the list over TCP the one recorded call is "lista:3:" and the 38 letters from A to
        // L. Any byte of the message left in the buffer would show up in front of them.
        QCOMPARE(m_units.calls, QStringList { QStringLiteral("%1:%2:%3").arg(kind).arg(channel).arg(QString::fromLatin1(unit)) });
        // The next unit of the same transfer starts from an empty buffer.
        m_units.calls.clear();
        // No second message is sent: the channel must still be in the transfer after its first
        // unit.
        feed(tcp, channel, unit);
        QCOMPARE(m_units.calls.size(), 1);
    }

    void fingerprintFollowsItsNotice_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<QList<int>>("cuts"); // sizes of the chunks after the notice's
        QTest::newRow("tcp, one chunk") << true << QList<int> {};
        QTest::newRow("tcp, notice and 100 bytes, then the rest") << true << QList<int> { 100 };
        QTest::newRow("serial, one chunk") << false << QList<int> {};
        // Three cuts of 100 leave a fourth piece of 89 bytes, 389 in all.
        QTest::newRow("serial, in four pieces") << false << QList<int> { 100, 100, 100 };
    }

    void fingerprintFollowsItsNotice()
    {
        QFETCH(bool, tcp);
        QFETCH(QList<int>, cuts);
        m_console->settings().setIndex(Key::cbInterface, tcp ? 1 : 0);
        const int channel = tcp ? 0 : 1;
        const QByteArray block = fingerprintBlock();
        QByteArray first = "01;15;E\r";
        qsizetype taken = 0;
        QList<QByteArray> chunks;
        for (int cut : cuts) {
            chunks.append(block.mid(taken, cut));
            taken += cut;
        }
        // The rest is appended even when there are no cuts, so the list has at least one chunk for
        // takeFirst. With a cut of 100 the chunks are 100 and 289 bytes, and the first travels
        // with the notice.
        chunks.append(block.mid(taken));
        first += chunks.takeFirst();
        feed(tcp, channel, first);
        for (const QByteArray &chunk : std::as_const(chunks))
            feed(tcp, channel, chunk);
        // One call only, so the check does not start before the last piece is in. The 1 after
        // "verifica" is the terminal from the notice's "01", and the channel follows it.
        QCOMPARE(m_units.calls, QStringList { QStringLiteral("verifica:1:%1:389").arg(channel) });
        QCOMPARE(m_units.lastImage.left(389), block);
        // The image is longer than the bytes received: 5 bytes of 0xFF fill it up to 394, while
        // the byte count passed along stays 389.
        QCOMPARE(m_units.lastImage.mid(389), QByteArray(5, '\xFF'));
    }
};

QTEST_GUILESS_MAIN(TestTransferStart)
#include "tst_transferstart.moc"
