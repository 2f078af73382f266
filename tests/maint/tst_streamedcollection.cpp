// The second generation's collection through the real link: simulated terminals stream
// their records over loopback TCP, or a pseudo-terminal plays one on a serial line, and the
// file, the acknowledgements, the end and the refusals are checked.
#include "Clock.h"
#include "PseudoTerminal.h"
#include "ReadOnlyFolder.h"
#include "ScriptedOperator.h"
#include "SimulatedTerminal.h"
#include "TerminalPair.h"
#include "shell/Console.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Checks the collection in which a terminal announces itself with code 45 or 46 and then sends
// bare records, each acknowledged by one byte, until an end mark closes the file. One Console, one
// folder and two connected terminals serve all the tests except serialLine(), which builds its own
// set, so init() and cleanup() put the shared state back in between. Channels count from zero in
// the order of connection: m_first is 0, m_second is 1 and a terminal added by a test is 2. Spies
// have to exist before the bytes that trigger them are sent.
constexpr int kWaitMs = 5000;
// How long a test waits to be sure that an acknowledgement does not come.
constexpr int kNoAckMs = 300;
constexpr char kAck = 0x06;
// Travels both ways: the terminal ends its records with it and gets the same byte back as the
// answer.
constexpr char kEndMark = char(0xAA);

// A record of 32 characters with no separator or line break: 16 digits, date, time, the two digits
// of n and "02". unit(7) ends in "0702". Since n is taken modulo 100, unit(107) equals unit(7), so
// tests that tell records apart must stay below 100.
QByteArray unit(int n)
{
    return QByteArray("0000000000001234141224083005")
        + QByteArray::number(n % 100).rightJustified(2, '0') + "02";
}

// What unit(n) must become in the file: line(7) ends in ",07,02\r\n". Unlike the first
// generation's lines, it holds no terminal number.
QByteArray line(int n)
{
    return "0,0000000000001234,14/12/24,08:30:05,"
        + QByteArray::number(n % 100).rightJustified(2, '0') + ",02\r\n";
}

// Numbering starts at 1, as in lines(), so units(n) sent in order must give exactly lines(n).
QList<QByteArray> units(int count)
{
    QList<QByteArray> all;
    for (int n = 1; n <= count; ++n)
        all.append(unit(n));
    return all;
}

// lines(0) is empty, which contents() returns only for a file that exists; a collection without
// records must therefore still create one.
QByteArray lines(int count)
{
    QByteArray all;
    for (int n = 1; n <= count; ++n)
        all += line(n);
    return all;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Acknowledgements and end marks arrive through the same signal, so the spy's size alone would mix
// them up.
int countOf(const QSignalSpy &spy, char byte)
{
    int count = 0;
    for (const QList<QVariant> &call : spy)
        count += call.at(0).value<char>() == byte ? 1 : 0;
    return count;
}

} // namespace

class TestStreamedCollection : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(8, 30, 5)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<SimulatedTerminal> m_first;
    std::unique_ptr<SimulatedTerminal> m_second;
    // Zero stands for no listening port, which initTestCase() rejects.
    quint16 m_port = 0;

    StreamedCollection &streamed() { return m_console->recordCollection().streamed(); }
    QString dataPath(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // Returns only once the link has set the terminal's clock, which shows that the connection is
    // being served and has its channel. Null means that this did not happen in time, so callers
    // check the result before using it.
    std::unique_ptr<SimulatedTerminal> connected(const QString &number)
    {
        auto terminal = std::make_unique<SimulatedTerminal>(number);
        QSignalSpy clockSet(terminal.get(), &SimulatedTerminal::dateTimeSet);
        terminal->connectTcp(QStringLiteral("127.0.0.1"), m_port, kWaitMs);
        if (!clockSet.wait(kWaitMs))
            return nullptr;
        return terminal;
    }

    // Sends one unit and waits for its acknowledgement; false when none came.
    static bool sendAcknowledged(
        SimulatedTerminal &terminal, const QByteArray &bytes, int waitMs = kWaitMs)
    {
        QSignalSpy controls(&terminal, &SimulatedTerminal::controlByteReceived);
        terminal.sendRaw(bytes);
        // Waits in short steps because another control byte can end a single wait() early. The
        // result is true for exactly one acknowledgement. When none comes the whole waitMs passes
        // with the event loop running, so after a false result the test can check at once what the
        // operator was shown.
        QDeadlineTimer deadline(waitMs);
        while (countOf(controls, kAck) == 0 && !deadline.hasExpired())
            controls.wait(20);
        return countOf(controls, kAck) == 1;
    }

    bool logHas(const QSignalSpy &log, const QString &text)
    {
        // Any entry since the spy was created may match, so the spy has to be younger than earlier
        // collections with the same wording.
        for (const QList<QVariant> &call : log) {
            if (call.at(0).toString().contains(text))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        m_port = listenForTerminals(m_console->settings(), m_console->link());
        QVERIFY(m_port != 0);
        // The order of these two connections fixes the channels, 0 and 1, that the tests use as
        // plain numbers.
        m_first = connected(QStringLiteral("01"));
        QVERIFY(m_first);
        m_second = connected(QStringLiteral("02"));
        QVERIFY(m_second);
    }

    void init()
    {
        m_operator.shown.clear();
        QVERIFY(!streamed().isRunning());
        // Files set aside match the pattern as well and must go too: the clock stands still, so
        // one left from an earlier test would push the next aside name on to "-2".
        for (const QString &name : QDir(m_dir.path()).entryList({ "Coleta*" }, QDir::Files))
            QFile::remove(dataPath(name));
    }

    void cleanup()
    {
        // Some tests shorten the bound to 300 ms; left that way, it could cut off a later test's
        // collection.
        m_console->link().setSilenceBound(Reassembler::kWatchdogMs);
        // Whatever a failed test left running ends with its terminal's end mark.
        if (streamed().isRunning()) {
            m_first->sendRaw(QByteArray(1, kEndMark));
            QTRY_VERIFY_WITH_TIMEOUT(!streamed().isRunning(), kWaitMs);
        }
    }

    void cleanupTestCase()
    {
        // The terminals leave before the console they are connected to.
        m_first.reset();
        m_second.reset();
        m_console.reset();
    }

    void wholeCollection_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::newRow("total") << "01;45;"
                               << "ColetaTotalZPT2.txt" << 3;
        QTest::newRow("partial") << "01;46;"
                                 << "ColetaParcialZPT2.txt" << 2;
        // With no records there is no acknowledgement either; the file is created by the
        // announcement and closed by the end mark.
        QTest::newRow("total without records") << "01;45;"
                                               << "ColetaTotalZPT2.txt" << 0;
    }

    void wholeCollection()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(int, count);
        // A file from an earlier collection is kept aside, not overwritten.
        {
            QFile old(dataPath(file));
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Four lines, more than any row collects, so old text left behind by a mere overwrite
            // would show in the comparison.
            old.write("0,antiga\r\n0,antiga\r\n0,antiga\r\n0,antiga\r\n");
        }
        // The spies and the timer start before the announcement, so no early acknowledgement is
        // missed and the measured time covers all the pauses.
        QSignalSpy acknowledged(m_first.get(), &SimulatedTerminal::unitAcknowledged);
        QSignalSpy finished(m_first.get(), &SimulatedTerminal::streamFinished);
        QElapsedTimer elapsed;
        elapsed.start();
        m_first->sendLine(command);
        m_first->streamUnits(units(count));
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(acknowledged.size(), count);
        // Each acknowledgement waits its pause after the record.
        QVERIFY(elapsed.elapsed() >= count * TerminalLink::kAckPauseMs);
        QCOMPARE(contents(dataPath(file)), lines(count));
        // The stamp is the fixed clock's, 2024-12-14 08:30:05, put before the extension:
        // ColetaTotalZPT2-20241214-083005.txt. replace() changes the string it is called on, hence
        // the copy; file is needed unchanged further down.
        const QString aside = dataPath(QString(file).replace(".txt", "-20241214-083005.txt"));
        QCOMPARE(contents(aside), QByteArray("0,antiga\r\n0,antiga\r\n0,antiga\r\n0,antiga\r\n"));
        QVERIFY(!streamed().isRunning());
        // The channel must be back to reading messages, or the terminal's next announcement would
        // be taken for a record.
        QCOMPARE(m_console->link().reassembly().tcpState(0).reception, Reception::Messages);
        // One message, shown without holding up the terminals, says how many and where.
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Coleta de Registros"));
        // The rows give 3, 2 and 0, all in the plural form. The three-argument arg() fills every
        // place in one pass, so a percent sign in a path is not taken for another place.
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("%1 em %2.\nA coleta anterior está em %3.")
                .arg(count == 1 ? QStringLiteral("1 registro gravado")
                                : QStringLiteral("%1 registros gravados").arg(count),
                    dataPath(file), aside));
        QVERIFY(!m_operator.shown[0].waited);
    }

    void partialTwiceKeepsBoth()
    {
        QSignalSpy log(&m_console->trafficLog(), &TrafficLog::sent);
        for (int round = 0; round < 2; ++round) {
            QSignalSpy finished(m_first.get(), &SimulatedTerminal::streamFinished);
            m_first->sendLine(QStringLiteral("01;46;"));
            // Different numbers in the two rounds show which collection ended up in which file.
            m_first->streamUnits(round == 0 ? units(2) : QList<QByteArray> { unit(7) });
            QVERIFY(finished.wait(kWaitMs));
            QTRY_VERIFY_WITH_TIMEOUT(!streamed().isRunning(), kWaitMs);
        }
        // The records the terminal let go the first time are still on disk.
        QCOMPARE(contents(dataPath("ColetaParcialZPT2-20241214-083005.txt")), lines(2));
        QCOMPARE(contents(dataPath("ColetaParcialZPT2.txt")), line(7));
        QVERIFY(logHas(log, QStringLiteral("a coleta anterior foi guardada em")));
        QVERIFY(logHas(log, QStringLiteral("concluída: 1 registro(s) gravado(s)")));
        // A third one the same second gets a name of its own.
        QSignalSpy finished(m_first.get(), &SimulatedTerminal::streamFinished);
        // This start moves the file holding line(7) aside. The stamped name is already taken by
        // the first round, so it becomes "-2", and the older file must keep its two lines.
        m_first->sendLine(QStringLiteral("01;46;"));
        m_first->streamUnits({ unit(8) });
        QVERIFY(finished.wait(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(!streamed().isRunning(), kWaitMs);
        QCOMPARE(contents(dataPath("ColetaParcialZPT2-20241214-083005-2.txt")), line(7));
        QCOMPARE(contents(dataPath("ColetaParcialZPT2-20241214-083005.txt")), lines(2));
    }

    void silenceClosesTheFile()
    {
        m_console->link().setSilenceBound(kNoAckMs);
        QSignalSpy log(&m_console->trafficLog(), &TrafficLog::sent);
        m_first->sendLine(QStringLiteral("01;45;"));
        QVERIFY(sendAcknowledged(*m_first, unit(1)));
        QVERIFY(sendAcknowledged(*m_first, unit(2)));
        // Ten of the 32 characters: an incomplete record must be neither written nor counted, so
        // the log and the file both stay at 2.
        m_first->sendRaw(unit(3).left(10)); // and then nothing more
        QTRY_VERIFY_WITH_TIMEOUT(!streamed().isRunning(), kWaitMs);
        QVERIFY2(
            logHas(log, QStringLiteral("encerrada sem a marca de fim: 2 registro(s) gravado(s)")),
            qPrintable(log.isEmpty() ? QString() : log.last().at(0).toString()));
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), lines(2));
        // The file is closed: removing it now leaves nothing behind for a later write.
        QVERIFY(QFile::remove(dataPath("ColetaTotalZPT2.txt")));
    }

    void cutOffNamesWhatWasKeptAndWhy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("why");
        // The 0,3 s is kNoAckMs, 300 ms, written with a decimal comma; changing that constant
        // means changing this text.
        QTest::newRow("silence") << "silence" << "o terminal ficou 0,3 s sem enviar dados";
        QTest::newRow("operator") << "cancel" << "cancelada pelo operador";
        QTest::newRow("disconnect") << "close" << "o terminal se desconectou";
    }

    void cutOffNamesWhatWasKeptAndWhy()
    {
        QFETCH(QString, how);
        QFETCH(QString, why);
        // A terminal of its own, so that the row that closes the connection leaves m_first and
        // m_second in place for the later tests.
        std::unique_ptr<SimulatedTerminal> third = connected(QStringLiteral("03"));
        QVERIFY(third);
        m_console->link().setSilenceBound(kNoAckMs);
        third->sendLine(QStringLiteral("03;45;"));
        QVERIFY(sendAcknowledged(*third, unit(1)));
        QVERIFY(sendAcknowledged(*third, unit(2)));
        QCOMPARE(streamed().channel(), std::optional<int>(2));
        // The silence row has no branch here: sending nothing more until the bound runs out is the
        // whole action.
        if (how == "cancel")
            m_console->link().cancelReception(2);
        else if (how == "close")
            third->close();
        QTRY_VERIFY_WITH_TIMEOUT(!streamed().isRunning(), kWaitMs);
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), lines(2));
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].icon, MessageIcon::Warning);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("Coleta interrompida: %1.\n2 registros gravados em %2; os demais "
                           "registros continuam no terminal.")
                .arg(why, dataPath("ColetaTotalZPT2.txt")));
        QVERIFY(!m_operator.shown[0].waited);
        if (how == "cancel") {
            // The terminal is served as before, and what it sends now reaches no file.
            QCOMPARE(m_console->link().reassembly().tcpState(2).reception, Reception::Messages);
            // The announcement is no longer in force, so these 32 characters are not taken as a
            // record: no acknowledgement comes and the file keeps its two lines.
            QVERIFY(!sendAcknowledged(*third, unit(3), kNoAckMs));
            QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), lines(2));
        }
        third.reset();
        // Waits until the link has noticed the departure; otherwise the next terminal to connect
        // might not get channel 2.
        QTRY_COMPARE_WITH_TIMEOUT(m_console->link().state().connections, 2, kWaitMs);
    }

    void secondTerminalIsRefused()
    {
        m_first->sendLine(QStringLiteral("01;45;"));
        QVERIFY(sendAcknowledged(*m_first, unit(1)));
        QVERIFY(streamed().isRunning());

        m_second->sendLine(QStringLiteral("02;46;"));
        // The number 51 is far from those the first terminal sends, so a record that strayed into
        // its file would stand out.
        QVERIFY(!sendAcknowledged(*m_second, unit(51), kNoAckMs));
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Atenção"));
        QVERIFY(m_operator.shown[0].text.startsWith(
            QStringLiteral("Coleta em andamento em outro terminal.")));
        QVERIFY(!m_operator.shown[0].waited);
        // The refusal leaves channel 1 reading messages, and the check below shows that it does
        // not even create a file.
        QCOMPARE(m_console->link().reassembly().tcpState(1).reception, Reception::Messages);
        QVERIFY(!QFile::exists(dataPath("ColetaParcialZPT2.txt")));
        // The first terminal's end mark ends its own collection; the second one's record
        // never reached its file.
        QVERIFY(sendAcknowledged(*m_first, unit(2)));
        // Created only now, so that it counts just the answer to the end mark and none of the
        // earlier acknowledgements.
        QSignalSpy controls(m_first.get(), &SimulatedTerminal::controlByteReceived);
        m_first->sendRaw(QByteArray(1, kEndMark));
        QTRY_COMPARE_WITH_TIMEOUT(countOf(controls, kEndMark), 1, kWaitMs);
        // No waiting here: once the terminal has its end mark back, the collection must already be
        // over.
        QVERIFY(!streamed().isRunning());
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), lines(2));
    }

    void sameTerminalStartsOver()
    {
        // While its channel receives records, a terminal's message would be read as one: the
        // same terminal announcing again can only come after its reception was dropped, and
        // then it starts over in a new file.
        QSignalSpy log(&m_console->trafficLog(), &TrafficLog::sent);
        m_first->sendLine(QStringLiteral("01;45;"));
        QVERIFY(sendAcknowledged(*m_first, unit(1)));
        QVERIFY(sendAcknowledged(*m_first, unit(2)));
        // Called directly for channel 0, since the terminal cannot trigger it over the connection
        // in this state. True means that the new collection was accepted, though one was still
        // running on the same channel.
        QVERIFY(m_console->recordCollection().collectionStarted(
            0, QStringLiteral("ColetaTotalZPT2.txt")));
        QVERIFY(
            logHas(log, QStringLiteral("encerrada sem a marca de fim: 2 registro(s) gravado(s)")));
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("Coleta interrompida: o terminal começou outra coleta.\n2 registros "
                           "gravados em %1; os demais registros continuam no terminal.")
                .arg(dataPath("ColetaTotalZPT2.txt")));
        // Empty, not missing: the new file is there before its first record, and the two old lines
        // are no longer under this name.
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), QByteArray());
        // The channel is still receiving records, so the next one goes straight into the new file.
        // The collection is left running here; cleanup() ends it with the end mark.
        QVERIFY(sendAcknowledged(*m_first, unit(3)));
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), line(3));
    }

    void closedConnectionClosesTheFile()
    {
        std::unique_ptr<SimulatedTerminal> third = connected(QStringLiteral("03"));
        QVERIFY(third);
        QSignalSpy log(&m_console->trafficLog(), &TrafficLog::sent);
        third->sendLine(QStringLiteral("03;46;"));
        QVERIFY(sendAcknowledged(*third, unit(1)));
        // The third connection has channel 2, which shows that it is this terminal's collection
        // the closing has to end.
        QCOMPARE(streamed().channel(), std::optional<int>(2));
        third->close();
        QTRY_VERIFY_WITH_TIMEOUT(!streamed().isRunning(), kWaitMs);
        QVERIFY(
            logHas(log, QStringLiteral("encerrada sem a marca de fim: 1 registro(s) gravado(s)")));
        QCOMPARE(contents(dataPath("ColetaParcialZPT2.txt")), lines(1));
    }

    void channelFollowsItsConnection()
    {
        // A terminal before the collecting one leaves: the collection moves down with its
        // connection and goes on.
        std::unique_ptr<SimulatedTerminal> third = connected(QStringLiteral("03"));
        QVERIFY(third);
        third->sendLine(QStringLiteral("03;45;"));
        QVERIFY(sendAcknowledged(*third, unit(1)));
        QCOMPARE(streamed().channel(), std::optional<int>(2));
        // The spy exists before the closing, and the wait makes sure that the link has renumbered
        // its channels before channel() is read.
        QSignalSpy terminals(&m_console->link(), &TerminalLink::terminalsChanged);
        m_second->close();
        QVERIFY(terminals.wait(kWaitMs));
        // With channel 1 gone, the third terminal moves from 2 to 1. A collection that kept the
        // old number would lose its terminal, and unit(2) would not reach the file.
        QCOMPARE(streamed().channel(), std::optional<int>(1));
        QSignalSpy finished(third.get(), &SimulatedTerminal::streamFinished);
        third->streamUnits({ unit(2) });
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), lines(2));
        // The second terminal comes back for the tests after this one.
        m_second = connected(QStringLiteral("02"));
        QVERIFY(m_second);
    }

    void unwritableFolder()
    {
        ReadOnlyFolder readOnly(m_dir.path());
        // Root, for one, is not stopped by the permission bits, so the file would be created and
        // the test would prove nothing.
        if (!readOnly.isEffective())
            QSKIP("this account writes into read-only folders");
        m_first->sendLine(QStringLiteral("01;45;"));
        // Without a file no record is acknowledged, so the terminal is never told that one was
        // stored. The second record is there to show that the record error is not repeated.
        QVERIFY(!sendAcknowledged(*m_first, unit(1), kNoAckMs));
        QVERIFY(!sendAcknowledged(*m_first, unit(2), kNoAckMs));
        // The file error, then the record error once for the whole collection.
        QCOMPARE(m_operator.shown.size(), 2);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Erro"));
        QVERIFY(m_operator.shown[0].text.startsWith(
            QStringLiteral("Não foi possível criar o arquivo de coleta")));
        QCOMPARE(m_operator.shown[1].title, QStringLiteral("Atenção"));
        QCOMPARE(m_operator.shown[1].text,
            QStringLiteral(
                "Erro Durante a Leitura dos dados, tente efetuar a recuperação dos registros."));
        QCOMPARE(m_operator.shown[1].icon, MessageIcon::Information);
        // The failed collection still has to be ended like any other, because init() insists that
        // none is running.
        m_first->sendRaw(QByteArray(1, kEndMark));
        QTRY_VERIFY_WITH_TIMEOUT(!streamed().isRunning(), kWaitMs);
    }

    void serialLine()
    {
        // This name hides the function line() for the whole test, so the expected contents are
        // built with lines().
        PseudoTerminal line;
        QVERIFY(line.isValid());
        QTemporaryDir dir;
        ScriptedOperator op;
        // Declared after the folder and the operator it uses, and therefore destroyed before them.
        Console console(dir.path(), op, m_clock);
        QVERIFY(console.start());
        console.settings().serialPort(1).port = line.slavePath();
        console.link().btIniciarClick();
        QVERIFY(console.link().serialPortOpen(1));
        line.releaseSlave();
        auto readUntil = [&line](const QByteArray &end) { return line.readUntil(end, kWaitMs); };
        // The clock message has to be read away first: the comparisons below expect a single byte
        // and would find this text in front of it.
        QVERIFY(readUntil("\r").startsWith("01;01;")); // the clock

        line.write("01;45;\r");
        for (int n = 1; n <= 3; ++n) {
            line.write(unit(n));
            // The whole answer must be that one byte, and the next record is sent only after it.
            QCOMPARE(readUntil(QByteArray(1, kAck)), QByteArray(1, kAck));
        }
        line.write(QByteArray(1, kEndMark));
        QCOMPARE(readUntil(QByteArray(1, kEndMark)), QByteArray(1, kEndMark));
        QVERIFY(!console.recordCollection().streamed().isRunning());
        QCOMPARE(contents(QDir(dir.path()).filePath("ColetaTotalZPT2.txt")), lines(3));

        // Closing the port in the middle of a collection closes its file.
        QSignalSpy log(&console.trafficLog(), &TrafficLog::sent);
        line.write("01;46;\r");
        line.write(unit(1));
        QCOMPARE(readUntil(QByteArray(1, kAck)), QByteArray(1, kAck));
        // The same button that opened the port closes it. The collection must be over as soon as
        // the click returns, since the next line does not wait.
        console.link().btIniciarClick();
        QVERIFY(!console.recordCollection().streamed().isRunning());
        QVERIFY(
            logHas(log, QStringLiteral("encerrada sem a marca de fim: 1 registro(s) gravado(s)")));
        QCOMPARE(contents(QDir(dir.path()).filePath("ColetaParcialZPT2.txt")), lines(1));
    }
};

// The GUI-less application still provides the event loop that the sockets, the timers and the
// spies' waits depend on.
QTEST_GUILESS_MAIN(TestStreamedCollection)
#include "tst_streamedcollection.moc"
