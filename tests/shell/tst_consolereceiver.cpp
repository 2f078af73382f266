// The console's one receiver of what the link cuts from the terminals' bytes, wired to the real
// dispatcher, table transfers, record collection and fingerprint verification of a whole
// console with two terminals on loopback TCP: each call reaches its own owner and no other,
// answers go back on the call's channel only, the table of connected terminals notes the call
// on its row, and two terminals' transfers interleaved stay each with its own channel.
#include "Clock.h"
#include "RawTerminal.h"
#include "TerminalPair.h"
#include "ScriptedOperator.h"
#include "link/ConnectedTerminals.h"
#include "shell/Console.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a console with two raw terminals on loopback and checks that what one channel brings
// touches that channel's owner, row and socket and leaves the other's alone. One case calls the
// receiver directly, with a picture of every owner taken before and after; the other sends bytes
// over the sockets, so the link does the cutting. Both rely on init connecting the terminals one
// at a time, which makes the index in m_terminals the channel number. Changes in the owners are
// compared at once, while answers cross TCP and are waited for.
constexpr int kWaitMs = 5000;
constexpr char kAck = 0x06;
// Ends a streamed transfer. Where char is signed this is negative, so it has to be compared as a
// char and not with the int 0xAA.
constexpr char kEndMark = char(0xAA);

// An offline-list row as a terminal sends it: badge, name, time table, readers, terminal.
QByteArray listRow(int n)
{
    // Fixed widths make 38 bytes: 16 for the badge, 16 for the name and three times two.
    // listRow(1) is "0000000000000001", then "FULANO" with ten spaces, then "010301". The case
    // that cuts a row in two counts on this length.
    return QByteArray::number(n).rightJustified(16, '0') + QByteArray("FULANO").leftJustified(16, ' ')
        + "01" + "03" + "01";
}

// A stored access record as a second-generation terminal streams it.
QByteArray record(int n)
{
    // 28 fixed characters and two pairs of digits make 32 bytes; record(1) ends in "0102". The
    // remainder keeps the number at two digits, because rightJustified pads but does not shorten,
    // so 104 becomes "04".
    return QByteArray("0000000000001234141224083005") + QByteArray::number(n % 100).rightJustified(2, '0')
        + "02";
}

} // namespace

class TestConsoleReceiver : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    ManualClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(8, 30, 5)) };
    std::unique_ptr<Console> m_console;
    std::vector<std::unique_ptr<RawTerminal>> m_terminals;
    quint16 m_port = 0;

    TerminalLink &link() { return m_console->link(); }
    ConnectedTerminals &rows() { return m_console->connectedTerminals(); }
    QString cell(int row, int column) { return rows().data(rows().index(row, column)).toString(); }

    // What each owner holds, by name, so a call's traces can be told from every other owner's.
    QMap<QString, QString> owners()
    {
        // Tables are traced by their record counts, so a row changed in place would not show. The
        // collection's trace joins its running flag and its count: "1 0" once started, "1 1" after
        // one record.
        ConsoleTables &t = m_console->tables();
        const StreamedCollection &collection = m_console->recordCollection().streamed();
        return {
            { QStringLiteral("dispatcher"), m_console->settings().text(Key::lbOnline) },
            { QStringLiteral("list"), QString::number(t.listaCad().recordCount()) },
            { QStringLiteral("SAT list"), QString::number(t.listaSAT().recordCount()) },
            { QStringLiteral("bells"), QString::number(t.sinaleiros().recordCount()) },
            { QStringLiteral("time tables"), QString::number(t.horarios().recordCount()) },
            { QStringLiteral("fingerprints"), QString::number(t.digitais().recordCount()) },
            { QStringLiteral("history"), QString::number(t.historico().recordCount()) },
            { QStringLiteral("collection"),
                QStringLiteral("%1 %2").arg(collection.isRunning()).arg(collection.written()) },
            { QStringLiteral("operator"), QString::number(m_operator.shown.size()) },
        };
    }

    // What a terminal was answered, its acknowledgements aside.
    static QStringList answers(const RawTerminal &terminal)
    {
        QStringList lines = terminal.replies();
        // Acknowledgements share the byte stream with the answers and may stand in front of one.
        // They are cut out of each line, and lines that held nothing else are then dropped, since
        // an empty string equals QString().
        for (QString &line : lines)
            line.remove(QLatin1Char(kAck));
        lines.removeAll(QString());
        return lines;
    }

    static QStringList changed(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
    {
        // QMap runs in key order, so the names come out alphabetically and an expected list must
        // be in that order: "collection" before "operator".
        QStringList names;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.value(it.key()) != it.value())
                names.append(it.key());
        }
        return names;
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_console->settings().setIndex(Key::cbTipoTeminal, 2); // a Catraca ZPT II: tables and collections
        m_port = listenForTerminals(m_console->settings(), link());
        QVERIFY(m_port != 0);
        for (int channel = 0; channel < 2; ++channel) {
            m_terminals.push_back(std::make_unique<RawTerminal>());
            QVERIFY(m_terminals.back()->connectTo(m_port));
            // Waiting for the count before the next connection is what gives terminal 0 channel 0
            // and terminal 1 channel 1.
            QTRY_COMPARE_WITH_TIMEOUT(link().state().connections, channel + 1, kWaitMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rows().rowCount(), 2, kWaitMs);
    }

    void cleanup()
    {
        // The terminals go before the console, and the files only once the console that uses them
        // is gone. The folder serves all cases, so a table or collection file left behind would be
        // found by the next console.
        m_terminals.clear();
        m_console.reset();
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(QDir(m_dir.path()).filePath(name));
    }

    void eachCallReachesItsOwner_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QStringList>("owner"); // what changes, of everything owners hold
        QTest::addColumn<int>("acks"); // acknowledgements the call's terminal gets
        QTest::addColumn<QString>("reply"); // what the terminal is answered, when anything

        // Every call is tried on both channels, so an answer sent to a fixed channel fails in one
        // of the two rows.
        for (int channel : { 0, 1 }) {
            const auto row = [channel](const char *name) -> QTestData & {
                return QTest::addRow("%s on channel %d", name, channel);
            };
            row("message") << "message" << channel << QStringList { "dispatcher" } << 0 << QString();
            row("list record") << "list" << channel << QStringList { "list" } << 1 << QString();
            row("SAT record") << "SAT" << channel << QStringList { "SAT list" } << 1 << QString();
            row("bell schedule") << "bells" << channel << QStringList { "bells" } << 1 << QString();
            row("time table") << "time tables" << channel << QStringList { "time tables" } << 1 << QString();
            row("collection record") << "collection" << channel << QStringList { "collection" } << 1 << QString();
            row("collection end") << "collection end" << channel << QStringList { "collection", "operator" } << 0
                                  << QString();
            // Damaged data is answered on its channel; a damaged finger at a reader is also history.
            row("fingerprint data") << "verify" << channel << QStringList { "history" } << 0 << "05;";
            // Unlike the damaged finger above, this one leaves no trace in any owner; the answer
            // alone shows that it was handled.
            row("fingerprint to enrol") << "enrol" << channel << QStringList {} << 0 << "05;";
        }
    }

    void eachCallReachesItsOwner()
    {
        QFETCH(QString, call);
        QFETCH(int, channel);
        QFETCH(QStringList, owner);
        QFETCH(int, acks);
        QFETCH(QString, reply);
        RawTerminal &own = *m_terminals[static_cast<size_t>(channel)];
        RawTerminal &other = *m_terminals[static_cast<size_t>(1 - channel)];
        // Both collection calls need a running collection. It starts before the picture of the
        // owners is taken, so the start itself does not count as a change.
        if (call.startsWith(QLatin1String("collection")))
            QVERIFY(m_console->recordCollection().collectionStarted(channel, "ColetaTotalZPT2.txt"));
        const QMap<QString, QString> before = owners();
        const QStringList ownAnswers = answers(own);
        const QStringList otherAnswers = answers(other);
        const QString otherLastMessage = cell(1 - channel, ConnectedTerminals::LastMessage);
        // One second on, the call's time differs from the one stamped before it. The clock is not
        // reset between cases, so the expected text is read from it and not written out.
        m_clock.advanceMs(1000);
        const QString now = m_clock.now().toString(QStringLiteral("HH:mm:ss"));

        ConsoleReceiver &receiver = m_console->receiver();
        // The message carries the terminal's number, 07 on channel 0 and 08 on channel 1, which
        // the row is checked for at the end. The other calls pass data of the size or form their
        // owner takes, such as 84 times "0800" for the time tables.
        if (call == QLatin1String("message"))
            receiver.ProcessaMensagem(QStringLiteral("%1;19;").arg(channel + 7, 2, 10, QLatin1Char('0')), channel);
        else if (call == QLatin1String("list"))
            receiver.RecebeLista(channel, listRow(1));
        else if (call == QLatin1String("SAT"))
            receiver.RecebeListaSAT(channel, "0000000000012345");
        else if (call == QLatin1String("bells"))
            receiver.RecebeSinaleiros(channel, "07300805");
        else if (call == QLatin1String("time tables"))
            receiver.RecebeHorarios(channel, QByteArray("0800").repeated(84));
        else if (call == QLatin1String("collection"))
            receiver.RecebeColeta(channel, record(1));
        else if (call == QLatin1String("collection end"))
            receiver.collectionEnded(channel);
        else if (call == QLatin1String("verify"))
            receiver.VerificaDigital(1, channel, QByteArray(394, '\x55'), 389);
        else if (call == QLatin1String("enrol"))
            receiver.GravaDigitalTerminal(channel, QStringLiteral("0000000000012345"), QStringLiteral("0102"));
        else
            QFAIL("unknown call");

        QCOMPARE(changed(before, owners()), owner);
        // The terminals are new for each row, so the count starts at zero and needs no earlier
        // value to compare with.
        QTRY_COMPARE_WITH_TIMEOUT(own.count(kAck), acks, kWaitMs);
        if (!reply.isEmpty()) {
            // Waiting for exactly one more answer makes the last line the one this call caused.
            QTRY_COMPARE_WITH_TIMEOUT(answers(own).size(), ownAnswers.size() + 1, kWaitMs);
            const QString answer = answers(own).constLast();
            QVERIFY2(answer.contains(QStringLiteral(";03;") + reply), qPrintable(answer));
        } else {
            QCOMPARE(answers(own), ownAnswers);
        }
        // By now the answers are on the wire; nothing went to the other terminal.
        QCOMPARE(other.count(kAck), 0);
        QCOMPARE(answers(other), otherAnswers);

        QCOMPARE(cell(channel, ConnectedTerminals::LastMessage), now);
        QCOMPARE(cell(1 - channel, ConnectedTerminals::LastMessage), otherLastMessage);
        if (call == QLatin1String("message")) {
            QCOMPARE(cell(channel, ConnectedTerminals::Number), QString::number(channel + 7).rightJustified(2, '0'));
            QVERIFY(cell(1 - channel, ConnectedTerminals::Number).isEmpty());
        }
    }

    void interleavedTransfersKeepTheirChannels()
    {
        RawTerminal &listing = *m_terminals[0];
        RawTerminal &collecting = *m_terminals[1];
        listing.send("01;41;\r");
        collecting.send("02;45;\r");
        // Both receptions must have switched from messages to records before any record is sent,
        // or its bytes would be read as message text.
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::List, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(1).reception, Reception::Collection, kWaitMs);
        // Each record goes in two pieces, the other terminal's record between them.
        for (int n = 1; n <= 3; ++n) {
            // The cuts fall inside the rows: 20 and 18 bytes of the list row, 10 and 22 of the
            // record. A buffer shared by the channels would mix the pieces.
            listing.send(listRow(n).left(20));
            collecting.send(record(n).left(10));
            QVERIFY(listing.sendAcknowledged(listRow(n).mid(20)));
            QVERIFY(collecting.sendAcknowledged(record(n).mid(10)));
        }
        QCOMPARE(listing.count(kAck), 3);
        QCOMPARE(collecting.count(kAck), 3);
        QCOMPARE(m_console->tables().listaCad().recordCount(), 3);
        // With no collection running the channel is empty, and -1 turns that into a failed
        // comparison instead of reading an empty optional.
        QCOMPARE(m_console->recordCollection().streamed().channel().value_or(-1), 1);
        QCOMPARE(m_console->recordCollection().streamed().written(), 3);
        QCOMPARE(cell(0, ConnectedTerminals::Number), QStringLiteral("01"));
        QCOMPARE(cell(1, ConnectedTerminals::Number), QStringLiteral("02"));
        QCOMPARE(cell(0, ConnectedTerminals::Transfer), QStringLiteral("Lista Offline: 3 registros"));
        QCOMPARE(cell(1, ConnectedTerminals::Transfer), QStringLiteral("Coleta: 3 registros"));

        // The list's end mark ends the list only; the collection still takes its records.
        listing.send(QByteArray(1, kEndMark));
        QTRY_COMPARE_WITH_TIMEOUT(link().receiveState(0).reception, Reception::Messages, kWaitMs);
        QCOMPARE(link().receiveState(1).reception, Reception::Collection);
        QVERIFY(collecting.sendAcknowledged(record(4)));
        // Still three: neither the end mark nor the other terminal's record is acknowledged on
        // this channel.
        QCOMPARE(listing.count(kAck), 3);
        collecting.send(QByteArray(1, kEndMark));
        // The file is read only after the collection has ended, so the fourth record is in it by
        // then.
        QTRY_VERIFY_WITH_TIMEOUT(!m_console->recordCollection().streamed().isRunning(), kWaitMs);
        QFile file(QDir(m_dir.path()).filePath("ColetaTotalZPT2.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // One line for each record, and none for the end mark.
        QCOMPARE(file.readAll().count('\n'), 4);
        QCOMPARE(m_console->tables().listaCad().recordCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestConsoleReceiver)
#include "tst_consolereceiver.moc"
