// The console's collection buttons against a simulated terminal that keeps stored records:
// the whole round trip over loopback TCP, the terminal's failures included.
#include "Clock.h"
#include "FreePort.h"
#include "RecordMemory.h"
#include "ScriptedOperator.h"
#include "SimulatedTerminal.h"
#include "maint/CollectionLines.h"
#include "shell/Console.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Drives the collection commands of one console connected to one simulated terminal, and compares
// the files written in the data folder with the records in the terminal's memory. Both ends are
// made once in initTestCase() and live through the whole run, so the stored records carry over
// from one test to the next. The order of the slots therefore matters: firstGeneration() and
// garbageDoesNotStopTheConsole() need records generated earlier, and format() empties the memory
// at the end.
constexpr int kWaitMs = 5000;
// Far below kWaitMs, so that the console gives up on a silent terminal (300 ms) well before a test
// gives up on the console (5000 ms).
constexpr int kSilenceMs = 300;

// The marker keeps a file that was never created apart from an empty one, which is the right
// result of a partial collection with nothing new.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The expected text comes from the program's own CollectionLines, so comparing with it checks
// which records were written and in what order. The layout itself is pinned by the literal line in
// totalThenPartial().
QByteArray streamedLines(const QList<QByteArray> &units)
{
    QByteArray all;
    for (const QByteArray &unit : units)
        all += CollectionLines::secondGeneration(QString::fromLatin1(unit)).toLatin1() + "\r\n";
    return all;
}

} // namespace

class TestCollectionSimulator : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(8, 30, 5)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<SimulatedTerminal> m_terminal;

    // Usable only between initTestCase() and cleanupTestCase(), as it dereferences m_console;
    // memory() depends on m_terminal in the same way.
    RecordCollection &collection() { return m_console->recordCollection(); }
    RecordMemory &memory() { return m_terminal->records(); }
    QString dataPath(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_console = std::make_unique<Console>(m_dir.path(), m_operator, m_clock);
        QVERIFY(m_console->start());
        const quint16 port = freePort();
        m_console->settings().setIndex(Key::cbInterface, 1);
        m_console->settings().setText(Key::edPortaTCP, QString::number(port));
        m_console->settings().setText(Key::edIP, QStringLiteral("127.0.0.1"));
        m_console->link().btIniciarClick();
        m_terminal = std::make_unique<SimulatedTerminal>(QStringLiteral("01"));
        // Made before connecting, so the signal cannot be missed. The clock's arrival shows that
        // the console already talks to this terminal, and the tests may then click at once.
        QSignalSpy clockSet(m_terminal.get(), &SimulatedTerminal::dateTimeSet);
        m_terminal->connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs);
        QVERIFY(clockSet.wait(kWaitMs));
        // A terminal that stops must not hold its channel for long.
        m_console->link().setSilenceBound(kSilenceMs);
    }

    // Keeps one test's messages and failure mode out of the next. The terminal's records stay, and
    // so do answers or files queued on the operator but not used.
    void init()
    {
        m_operator.shown.clear();
        m_operator.opened.clear();
        m_terminal->setFailureMode(FailureMode::None());
    }

    void cleanupTestCase()
    {
        m_terminal.reset();
        m_console.reset();
    }

    void totalThenPartial()
    {
        memory().generate(5);
        QSignalSpy finished(&memory(), &RecordMemory::collectionFinished);
        collection().btnTotalZPT2Click();
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(finished.last().at(0).toInt(), 5);
        // The signal above comes from the terminal's side; the console must also have ended its
        // collection before the file is read.
        QTRY_VERIFY_WITH_TIMEOUT(!collection().streamed().isRunning(), kWaitMs);
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), streamedLines(memory().units()));
        // The first 46 characters are one whole line of 42, its line break and the start of the
        // second line.
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")).left(46),
            QByteArray("0,0000000000000001,14/12/24,08:00:00,E1,01\r\n0,"));
        QCOMPARE(memory().uncollected(), 0);

        // Only what came since: nothing, then the two new ones.
        collection().btnParcialZPT2Click();
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(contents(dataPath("ColetaParcialZPT2.txt")), QByteArray());
        memory().generate(2);
        collection().btnParcialZPT2Click();
        QVERIFY(finished.wait(kWaitMs));
        // Seven records are stored by now; mid(5) skips the five already collected and leaves the
        // two new ones.
        QCOMPARE(
            contents(dataPath("ColetaParcialZPT2.txt")), streamedLines(memory().units().mid(5)));
        // Each collection ends with one message that says what it wrote where.
        QStringList texts;
        // Only the first line of each message is compared; any further lines are left out.
        for (const ScriptedOperator::Shown &shown : std::as_const(m_operator.shown))
            texts << shown.text.section(u'\n', 0, 0);
        QCOMPARE(texts,
            QStringList({ QStringLiteral("5 registros gravados em %1.").arg(dataPath("ColetaTotalZPT2.txt")),
                QStringLiteral("0 registros gravados em %1.").arg(dataPath("ColetaParcialZPT2.txt")),
                QStringLiteral("2 registros gravados em %1.").arg(dataPath("ColetaParcialZPT2.txt")) }));
    }

    void firstGeneration()
    {
        QSignalSpy handled(&collection().storedRecords(), &StoredRecordsFile::handled);
        // Without this, a file left by an earlier collection could satisfy the checks below.
        QFile::remove(dataPath("Coleta.txt"));
        // The operator's scripted choice names no file; the records are then expected in
        // Coleta.txt in the data folder, and that file must have been opened.
        m_operator.files.enqueue(std::nullopt);
        collection().btColetarClick();
        QVERIFY(handled.wait(kWaitMs));
        // Splitting at the line feed alone leaves the carriage return on each line. After
        // totalThenPartial() there are seven records, hence eight pieces, the last one empty.
        const QList<QByteArray> lines = contents(dataPath("Coleta.txt")).split('\n');
        QCOMPARE(lines.size(), memory().count() + 1); // the last break opens no line
        QCOMPARE(lines.first(), QByteArray("0,0000000000000001,14/12/24,08:00:00,E,01,0\r"));
        QCOMPARE(m_operator.opened, QList<QUrl> { QUrl::fromLocalFile(dataPath("Coleta.txt")) });
    }

    // The terminal falls silent after two units, so the collection can end only through the
    // silence bound. What arrived is kept: the file holds the two oldest of all stored records,
    // not the four generated here, and nothing remains of the longer file an earlier total
    // collection wrote.
    void stopsMidWay()
    {
        memory().generate(4);
        m_terminal->setFailureMode(FailureMode::SilentAfter(2));
        QSignalSpy stopped(&memory(), &RecordMemory::collectionStopped);
        QSignalSpy log(&m_console->trafficLog(), &TrafficLog::sent);
        collection().btnTotalZPT2Click();
        QVERIFY(stopped.wait(kWaitMs));
        QCOMPARE(stopped.last().at(0).toInt(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!collection().streamed().isRunning(), kWaitMs);
        QCOMPARE(
            contents(dataPath("ColetaTotalZPT2.txt")), streamedLines(memory().units().mid(0, 2)));
        // The notice may stand anywhere among the entries logged since the click, so all of them
        // are searched.
        bool logged = false;
        for (const QList<QVariant> &call : std::as_const(log))
            logged = logged
                || call.at(0).toString().contains(
                    QStringLiteral("sem a marca de fim: 2 registro(s)"));
        QVERIFY(logged);
    }

    void garbageDoesNotStopTheConsole()
    {
        m_terminal->setFailureMode(FailureMode::GarbageReply());
        QSignalSpy finished(&memory(), &RecordMemory::collectionFinished);
        QSignalSpy stopped(&memory(), &RecordMemory::collectionStopped);
        QSignalSpy sent(m_terminal.get(), &SimulatedTerminal::sent);
        collection().btnTotalZPT2Click();
        QTRY_VERIFY_WITH_TIMEOUT(sent.size() >= 2, kWaitMs); // its code and a first unit
        // Whatever the bytes did, the channel is free again after its silence and the next
        // collection is whole.
        QTRY_VERIFY_WITH_TIMEOUT(!collection().streamed().isRunning()
                && !m_console->link().reassembly().tcpState(0).waitedOn(),
            kWaitMs);
        m_terminal->setFailureMode(FailureMode::None());
        collection().btnTotalZPT2Click();
        QVERIFY(finished.wait(kWaitMs));
        // Equality with the full list also shows that the file was started anew: lines left from
        // the garbled attempt would make it differ.
        QCOMPARE(contents(dataPath("ColetaTotalZPT2.txt")), streamedLines(memory().units()));
    }

    void format()
    {
        QSignalSpy formatted(&memory(), &RecordMemory::formatted);
        // Queued before the click, so that the question finds its answer.
        m_operator.answers.enqueue(true); // "Apagar todos os registros do terminal 01 (127.0.0.1)?"
        collection().btnFormatarZPT2Click();
        QVERIFY(formatted.wait(kWaitMs));
        QCOMPARE(memory().count(), 0);
        // The closing message may come after the terminal has reported its erased memory, so it is
        // waited for; the question is the first of the two.
        QTRY_COMPARE_WITH_TIMEOUT(m_operator.shown.size(), 2, kWaitMs);
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Apagar todos os registros do terminal 01 (127.0.0.1)?"));
        QCOMPARE(m_operator.shown[1].title, QStringLiteral("Ação Concluída"));
        QCOMPARE(m_operator.shown[1].text, QStringLiteral("Memória Formatada!"));
    }
};

QTEST_GUILESS_MAIN(TestCollectionSimulator)
#include "tst_collectionsimulator.moc"
