// The traffic log and its window offscreen: each pane keeps its lines in a ring bounded by lines
// and bytes, cuts long lines, drops the carriage return of packets, hands lines to its view in
// batches, is cleared on its own, and the view follows the end only when left there.
#include "Clock.h"
#include "ScriptedOperator.h"
#include "ShownText.h"
#include "TrafficCapture.h"
#include "link/LogPaneModel.h"
#include "link/LogRing.h"
#include "link/TrafficLog.h"
#include "link/ui/LogPaneView.h"
#include "link/ui/TformLog.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QtTest>

#include <time.h>

namespace
{

// Checks a traffic log from the ring that stores lines, through the model that batches them, to
// the two-pane window and the saved capture. Tests of the window append to the log and then poll
// the panes, because lines reach a pane's model on a later timer-driven batch and not inside the
// append call. Tests of the ring and the model work without a window and publish by hand. Every
// test starts with a new log and window, built and torn down around it. The cost tests compare two
// measured processor times with each other, so they hold no absolute limit for a machine.
constexpr int kFlushWaitMs = 2000;
const QString kEllipsis = QStringLiteral("\u2026");

// A line with no traffic behind it, as the log's notes are.
TrafficEntry note(QString line)
{
    // The other fields keep their defaults, so the entry carries no wire bytes. Ring tests that
    // add up the footprint of the text alone depend on this.
    TrafficEntry entry;
    entry.text = std::move(line);
    return entry;
}

// Covers the half-open range from `from` to `from + count`: 5 and 3 give the numbers 5, 6 and 7,
// and a count of 0 gives an empty list. Calls that start where the last one ended build an
// unbroken sequence, so a lost, repeated or swapped line shows up in a comparison.
QStringList numberedLines(const QString &prefix, int from, int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = from; i < from + count; ++i)
        lines << prefix + QString::number(i);
    return lines;
}

// Reads the model, not what is painted, so lines still waiting for their batch are absent. The
// text is the stored one, without the visible symbols that the display role puts in place of
// control characters.
QStringList paneLines(const LogPaneView *pane)
{
    QStringList lines;
    for (int row = 0; row < pane->lines().rowCount(); ++row)
        lines << pane->lines().line(row);
    return lines;
}

// Gives a null string for an empty pane, so a test can poll it before the first batch has arrived.
QString lastLine(const LogPaneView *pane)
{
    const int rows = pane->lines().rowCount();
    return rows > 0 ? pane->lines().line(rows - 1) : QString();
}

// Asks the view which row lies at a point just inside the viewport's upper left corner, so the
// answer follows the scroll position. With no row at that point the result is a null string.
QString topLine(const LogPaneView *pane)
{
    const QModelIndex top = pane->indexAt(QPoint(1, 1));
    return top.isValid() ? pane->lines().line(top.row()) : QString();
}

// Both rectangles are in viewport coordinates. The whole row has to fit inside, so a last line
// half hidden by the lower edge counts as out of sight, which the scroll bar's value alone would
// not tell.
bool lastLineInSight(const LogPaneView *pane)
{
    const QRect last = pane->visualRect(pane->lines().index(pane->lines().rowCount() - 1));
    return pane->viewport()->rect().contains(last);
}

// The maximum must be above zero: in a pane whose lines all fit, value and maximum are both 0, and
// the test would pass without any scrolling having been proved.
bool atEnd(const LogPaneView *pane)
{
    const QScrollBar *bar = pane->verticalScrollBar();
    return bar->maximum() > 0 && bar->value() == bar->maximum();
}

// This thread's processor time: a timing that other programs on the machine do not disturb.
qint64 threadCpuNs()
{
    // Seconds are widened to 64 bits before the multiplication so that it cannot overflow a
    // narrower type: 2 s and 5 ns give 2000000005. Time the thread spends asleep, as while waiting
    // for a timer, is not counted.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Takes the minimum, since disturbances such as cold caches can add to a run but not make it
// faster than the work needs. The work runs `runs` times on the same state, so a callable that
// needs a fresh start has to reset it itself, and that reset is timed too.
template<typename Work> qint64 fastestOf(int runs, Work work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        const qint64 start = threadCpuNs();
        work();
        best = qMin(best, threadCpuNs() - start);
    }
    return best;
}

} // namespace

// Qt Test runs the private slots as tests and feeds a test one row at a time from the slot of the
// same name ending in _data. The helpers above the slots section are ordinary members and are not
// run as tests.
class TestTrafficLog : public QObject
{
    Q_OBJECT

private:
    // Declared before the window because members are destroyed in reverse order: the window
    // receives a plain pointer to the log and has to go first.
    std::unique_ptr<TrafficLog> m_log;
    std::unique_ptr<TformLog> m_window;

    // Looks the pane up by its object name, which is case-sensitive: the received pane starts with
    // a small letter, the sent one with a capital. An unknown name ends the whole run through
    // qFatal, so callers use the pointer without checking it.
    LogPaneView *pane(const QString &name)
    {
        auto *found = m_window->findChild<LogPaneView *>(name);
        if (!found)
            qFatal("no pane %s", qPrintable(name));
        return found;
    }
    LogPaneView *received() { return pane(QStringLiteral("memoRecebidos")); }
    LogPaneView *sent() { return pane(QStringLiteral("MemoEnviados")); }

    // Feeds the log, not the pane, so lines take the same way as in the program. Any name other
    // than memoRecebidos goes to the sent side. Nothing is visible in the pane when this returns,
    // because the event loop has not run.
    void append(const QString &paneName, const QStringList &lines)
    {
        for (const QString &line : lines) {
            if (paneName == QLatin1String("memoRecebidos"))
                m_log->appendReceived(line);
            else
                m_log->appendSent(line);
        }
    }

    // Waits until the window is exposed, because scroll ranges and row positions are read right
    // after it. A timeout marks the running test as failed but returns only from this helper.
    void showWindow()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Needed by tests that press keys: focus and shortcuts work on the active window, and being
    // visible is not enough for that.
    void activateWindow()
    {
        showWindow();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

private slots:
    // Runs before every data row as well as every plain test, so rows do not see each other's
    // lines, scroll positions or window flags. The window starts hidden.
    void init()
    {
        m_log = std::make_unique<TrafficLog>();
        m_window = std::make_unique<TformLog>(m_log.get());
    }

    // The window goes first, while the log it was given is still alive.
    void cleanup()
    {
        m_window.reset();
        m_log.reset();
    }

    // The rows fix the format: day before month, two digits for the year, milliseconds padded to
    // three, and a space at the end so the message can follow directly. For example, 2 January
    // 2005 with 6 ms becomes 02/01/05 and 006.
    void receivedStamp_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("example") << QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5, 123))
                                 << "<[14/12/24 10:31:05 123] ";
        QTest::newRow("leading zeros")
            << QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5, 6)) << "<[02/01/05 03:04:05 006] ";
        QTest::newRow("afternoon, whole second")
            << QDateTime(QDate(2031, 7, 9), QTime(13, 0, 0, 0)) << "<[09/07/31 13:00:00 000] ";
        QTest::newRow("last millisecond of a century") << QDateTime(QDate(2099, 12, 31),
            QTime(23, 59, 59, 999)) << "<[31/12/99 23:59:59 999] ";
    }

    void receivedStamp()
    {
        QFETCH(QDateTime, at);
        QFETCH(QString, stamp);
        QCOMPARE(TrafficLog::receivedStamp(at), stamp);
    }

    // The stamp of the present moment follows the clock to the millisecond, also when the
    // clock goes back or jumps by whole seconds.
    void receivedStampFollowsTheClock()
    {
        // One stamp object serves all the calls, so anything it keeps from an earlier call must
        // not show up stale in a later one. The milliseconds go 123, 123, 124, 122; the last jump
        // is exactly one day, which leaves the time of day alone and changes just the date, so a
        // check on the time alone would miss it.
        FixedClock clock(QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5, 123)));
        TrafficLog::ReceivedStamp stamp;
        QCOMPARE(stamp.now(clock), QStringLiteral("<[14/12/24 10:31:05 123] "));
        QCOMPARE(stamp.now(clock), QStringLiteral("<[14/12/24 10:31:05 123] "));
        clock.advanceMs(1);
        QCOMPARE(stamp.now(clock), QStringLiteral("<[14/12/24 10:31:05 124] "));
        clock.advanceMs(-2);
        QCOMPARE(stamp.now(clock), QStringLiteral("<[14/12/24 10:31:05 122] "));
        clock.advanceMs(24 * 3600 * 1000);
        QCOMPARE(stamp.now(clock), QStringLiteral("<[15/12/24 10:31:05 122] "));
    }

    // The counts are read straight after the appends with no event loop in between, so the log has
    // to signal while the append call is still running. Batching belongs to the window, not to the
    // log.
    void logSignalsTheRightSide()
    {
        QSignalSpy receivedSpy(m_log.get(), &TrafficLog::received);
        QSignalSpy sentSpy(m_log.get(), &TrafficLog::sent);
        m_log->appendReceived(QStringLiteral("01;19;"));
        m_log->appendSent(QStringLiteral("Terminal 1: 01;19;\r"));
        m_log->appendSent(QStringLiteral("Fechando conexões..."));
        QCOMPARE(receivedSpy.count(), 1);
        QCOMPARE(receivedSpy[0][0].toString(), QStringLiteral("01;19;"));
        QCOMPARE(sentSpy.count(), 2);
        // Listeners hear the line as sent; only the pane leaves the carriage return out.
        QCOMPARE(sentSpy[0][0].toString(), QStringLiteral("Terminal 1: 01;19;\r"));
        QCOMPARE(sentSpy[1][0].toString(), QStringLiteral("Fechando conexões..."));
    }

    // The order of the two steps matters: one final carriage return goes first, and the length is
    // judged afterwards. That is why the longest line followed by a carriage return stays whole,
    // while one real character more is cut and gets a suffix with the length before the cut, here
    // 4097.
    void fittedLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("kept");
        const QString longest(LogRing::kMaxLineLength, u'x');
        QTest::newRow("plain") << "<[14/12/24 10:31:05 123] 01;19;"
                               << "<[14/12/24 10:31:05 123] 01;19;";
        QTest::newRow("packet's carriage return") << "Terminal 1: 01;19;\r"
                                                  << "Terminal 1: 01;19;";
        QTest::newRow("only the last carriage return") << "01;19;\r\r"
                                                       << "01;19;\r";
        QTest::newRow("carriage return inside") << "01;\r19;"
                                                << "01;\r19;";
        QTest::newRow("nothing but a carriage return") << "\r"
                                                       << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("longest kept whole") << longest << longest;
        QTest::newRow("longest with its carriage return") << longest + u'\r' << longest;
        QTest::newRow("one character too long")
            << longest + u'y' << longest + QStringLiteral(" %1 (4097 bytes)").arg(kEllipsis);
        QTest::newRow("three megabytes") << QString(3145728, u'z')
                                         << QString(LogRing::kMaxLineLength, u'z')
                + QStringLiteral(" %1 (3145728 bytes)").arg(kEllipsis);
        // 5001 characters come in, but the suffix says 5000, because the carriage return is
        // already gone when the length is taken.
        QTest::newRow("long, its carriage return not counted")
            << QString(5000, u'z') + u'\r'
            << QString(LogRing::kMaxLineLength, u'z')
                + QStringLiteral(" %1 (5000 bytes)").arg(kEllipsis);
    }

    void fittedLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, kept);
        const QString fitted = LogRing::fitted(line);
        QCOMPARE(fitted, kept);
        // A cut line does not keep the megabytes it was cut from.
        QVERIFY(LogRing::footprint(fitted) <= LogRing::footprint(kept) + 64);
    }

    // The first three rows stand around the line bound of 20000: one below it, exactly on it, and
    // 1500 past it. The flag tells the test whether to expect exactly the line bound; otherwise
    // any lost line must be explained by the byte bound.
    void ringKeepsItsBounds_data()
    {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("appended");
        QTest::addColumn<bool>("fullByLines");
        QTest::newRow("short lines, below the bound") << 40 << 19999 << false;
        QTest::newRow("short lines, at the bound") << 40 << 20000 << true;
        QTest::newRow("short lines, past the bound") << 40 << 21500 << true;
        QTest::newRow("long lines, bounded by bytes") << 4000 << 3000 << false;
        QTest::newRow("three-megabyte lines, bounded by bytes") << 3000000 << 100 << false;
    }

    void ringKeepsItsBounds()
    {
        QFETCH(int, lineLength);
        QFETCH(int, appended);
        QFETCH(bool, fullByLines);
        LogRing ring;
        // Starts each line with its number and pads it to the wanted length: number 7 at length 40
        // is "7 " and 38 dots. The number makes the order checkable, and the text is fitted here
        // because these tests hand the ring lines that are already cut.
        const auto line = [lineLength](int n) {
            const QString number = QString::number(n) + u' ';
            return LogRing::fitted(number + QString(lineLength - number.size(), u'.'));
        };
        for (int n = 0; n < appended; ++n)
            ring.push(note(line(n)));

        QVERIFY(ring.size() <= LogRing::kMaxLines);
        QVERIFY(ring.bytes() <= LogRing::kMaxBytes);
        // Three outcomes are told apart. A ring full by lines holds exactly the bound. A ring that
        // dropped lines earlier must have been short of bytes, so the next line of the same kind
        // would not fit. A ring that dropped nothing needs no further proof here.
        if (fullByLines)
            QCOMPARE(ring.size(), LogRing::kMaxLines);
        else if (ring.size() < appended)
            // Full by bytes: one more line would not have fit.
            QVERIFY(ring.bytes() + LogRing::footprint(line(appended)) > LogRing::kMaxBytes);
        // The newest lines, in the order appended.
        const int first = appended - int(ring.size());
        // With 21500 lines pushed and 20000 kept, the first line left is number 1500 and has to
        // sit at index 0. The ring's index thus counts from the oldest line kept, wherever it lies
        // in storage.
        for (qsizetype i = 0; i < ring.size(); ++i)
            QCOMPARE(ring.at(i), line(first + int(i)));
    }

    void ringBytesFollowItsLines()
    {
        LogRing ring;
        // Mixes lengths on purpose: number 7 asks for 5000 characters and is cut, number 8 gets 8,
        // and number 300 gets an empty line. With 30000 pushes against a bound of 20000, lines of
        // differing size are dropped, so the byte count drifts if a drop takes off another amount
        // than its push added.
        for (int n = 0; n < 30000; ++n)
            ring.push(note(LogRing::fitted(QString(n % 7 == 0 ? 5000 : n % 300, u'a'))));
        qsizetype counted = 0;
        for (qsizetype i = 0; i < ring.size(); ++i)
            counted += LogRing::footprint(ring.at(i));
        QCOMPARE(ring.bytes(), counted);
        // Clearing has to reset the byte count together with the lines; a leftover count would
        // make the ring drop lines too early afterwards.
        ring.clear();
        QCOMPARE(ring.size(), 0);
        QCOMPARE(ring.bytes(), 0);
    }

    // The bytes a capture keeps beside each line count against the same bound: a terminal
    // sending large blocks cannot grow the log past it.
    void ringCountsTheWireBytes()
    {
        constexpr int kBlock = 1024 * 1024;
        // Three times as many blocks as the byte bound could hold, so the ring must drop most of
        // them although their number is far from the line bound.
        constexpr int kBlocks = 3 * int(LogRing::kMaxBytes / kBlock);
        LogRing ring;
        for (int n = 0; n < kBlocks; ++n) {
            TrafficEntry entry = note(QStringLiteral("block %1").arg(n));
            entry.direction = CaptureDirection::Received;
            entry.isTraffic = true;
            // The fill letter changes from block to block, 27 giving 'b' for instance, so the last
            // check can tell the newest block's bytes from those of its neighbours.
            entry.wire = QByteArray(kBlock, char('a' + n % 26));
            ring.push(std::move(entry));
        }
        QVERIFY(ring.bytes() <= LogRing::kMaxBytes);
        QVERIFY(ring.size() < kBlocks / 2);
        // Adds up whole entries, not their text as the test above does: the text of a block is a
        // few characters, and nearly all of its footprint is in the wire bytes.
        qsizetype counted = 0;
        for (qsizetype i = 0; i < ring.size(); ++i)
            counted += LogRing::footprint(ring.entryAt(i));
        QCOMPARE(ring.bytes(), counted);
        const TrafficEntry &newest = ring.entryAt(ring.size() - 1);
        QCOMPARE(newest.text, QStringLiteral("block %1").arg(kBlocks - 1));
        QCOMPARE(newest.wire, QByteArray(kBlock, char('a' + (kBlocks - 1) % 26)));
    }

    // A capture is saved from what the panes keep: every traffic line must give back its
    // bytes exactly, also when the pane changed the line (a carriage return left out, a line
    // cut to its longest length) or the bytes hold what the line shows as something else.
    void paneGivesBackTheWireBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a message") << QByteArray("01;19;\r");
        QTest::newRow("no carriage return") << QByteArray(1, '\x06');
        // The line ends in the first one, which the pane leaves out.
        QTest::newRow("two carriage returns") << QByteArray("01;\r\r");
        // Built byte by byte, since the zero byte would end an ordinary string literal. The last
        // byte is 255, so no carriage return is taken off the end, and the one at 13 stays inside
        // the line.
        QTest::newRow("every byte value") << [] {
            QByteArray all;
            for (int b = 0; b < 256; ++b)
                all += char(b);
            return all;
        }();
        // The shown text is cut here, so the bytes cannot be worked out from it and have to be
        // kept beside it.
        QTest::newRow("longer than a line") << QByteArray(LogRing::kMaxLineLength + 100, '7') + '\r';
        QTest::newRow("empty") << QByteArray();
    }
    void paneGivesBackTheWireBytes()
    {
        QFETCH(QByteArray, bytes);
        const QString prefix = QStringLiteral("<[16/12/26 10:31:06 163] ");
        TrafficLog log;
        LogPaneModel pane;
        // The pane is the context object and lives in the same thread, so the entry is delivered
        // before appendReceived returns and the publish below already finds it. The connection
        // also ends with the pane, which is destroyed before the log.
        connect(&log, &TrafficLog::receivedEntry, &pane, [&pane](const TrafficEntry &e) { pane.append(e); });
        log.appendReceived({ CaptureChannel::Link::Tcp, 3 }, prefix, bytes);
        // There is no window here and so no timer to hand the batch over; without this call the
        // model would have no row to look at.
        pane.publish();
        const QList<TrafficEntry> entries = pane.entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().wireBytes(), bytes);
        // The pane shows what a note of the same line would show: the packet's carriage
        // return left out, a long line cut.
        const QByteArray shownBytes = bytes.endsWith('\r') ? bytes.chopped(1) : bytes;
        // Two carriage returns show how the steps add up: "01;\r\r" is chopped to "01;\r", and
        // fitting takes off another one, so the pane shows "01;" while the bytes above came back
        // with both. The prefix counts towards the length at which a line is cut.
        QCOMPARE(pane.line(0), LogRing::fitted(prefix + Win1252::decode(shownBytes)));
        // The longest line is measured on the text shown, after the cut and with its suffix,
        // because that is what the view has to scroll across.
        QCOMPARE(pane.longestLine(), pane.line(0).size());
    }

    void ringAppendCostsTheSameWhenFull()
    {
        constexpr int kLines = int(LogRing::kMaxLines);
        const QStringList lines = numberedLines(
            QStringLiteral("<[14/12/24 10:31:05 123] 01;09;1;0000000000;0;14/12/24;"), 0, kLines);
        const auto appendAll = [&lines](LogRing &ring) {
            for (const QString &line : lines)
                ring.push(note(line));
        };
        LogRing empty;
        // The clear belongs inside the timed work: the five runs share one ring, and without it
        // the second run would already be filling a full one.
        const qint64 intoEmpty = fastestOf(5, [&] {
            empty.clear();
            appendAll(empty);
        });
        LogRing full;
        appendAll(full);
        // Every one of these appends drops the oldest line.
        const qint64 intoFull = fastestOf(5, [&] { appendAll(full); });
        QCOMPARE(full.size(), LogRing::kMaxLines);
        // A ring that moved its contents at each drop would touch some 20000 lines per append and
        // miss the limit by far. The factor of four leaves room for releasing the old line and for
        // an uneven machine.
        QVERIFY2(intoFull < 4 * intoEmpty,
            qPrintable(QStringLiteral("%1 ns into an empty ring, %2 ns into a full one")
                           .arg(intoEmpty)
                           .arg(intoFull)));
    }

    void modelHandsLinesOverInOneBatch()
    {
        LogPaneModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        for (const QString &line : numberedLines(QStringLiteral("line "), 0, 500))
            model.append(note(line));
        // Appending just queues: there are no rows and no signals until publish, so a view
        // attached to the model does no work per line.
        QVERIFY(model.hasPending());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(inserted.count(), 0);

        model.publish();
        QVERIFY(!model.hasPending());
        QCOMPARE(model.rowCount(), 500);
        QCOMPARE(inserted.count(), 1);
        // The arguments of rowsInserted are parent, first and last, so 500 lines in one batch are
        // announced as rows 0 to 499.
        QCOMPARE(inserted[0][1].toInt(), 0);
        QCOMPARE(inserted[0][2].toInt(), 499);
        QCOMPARE(removed.count(), 0);

        // Past the bound: the oldest rows go in one removal at the top.
        for (const QString &line : numberedLines(QStringLiteral("line "), 500, 20000))
            model.append(note(line));
        // 500 rows and 20000 new lines make 20500, which is 500 past the bound. The new batch
        // fills the bound on its own, so all the earlier rows go, 0 to 499, and the sequence
        // number of the first row moves from 0 to 500.
        model.publish();
        QCOMPARE(model.rowCount(), int(LogRing::kMaxLines));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][1].toInt(), 0);
        QCOMPARE(removed[0][2].toInt(), 499);
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(model.firstSequence(), 500);
        QCOMPARE(model.line(0), QStringLiteral("line 500"));
        QCOMPARE(model.line(model.rowCount() - 1), QStringLiteral("line 20499"));

        model.publish(); // nothing new, nothing told
        QCOMPARE(inserted.count(), 2);
    }

    // The rows reach the bounds in different ways: 4 batches of 7000 pass the line bound midway, a
    // single batch of 25000 is larger than the model may hold at all, and the long lines run out
    // of bytes first.
    void modelKeepsItsBoundsAcrossBatches_data()
    {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("batch");
        QTest::addColumn<int>("batches");
        QTest::newRow("short lines, bounded by lines") << 40 << 7000 << 4;
        QTest::newRow("one batch past the bound") << 40 << 25000 << 1;
        QTest::newRow("long lines, bounded by bytes") << 5000 << 300 << 5;
        QTest::newRow("long lines, one batch past the bound") << 3000000 << 1500 << 1;
    }

    void modelKeepsItsBoundsAcrossBatches()
    {
        QFETCH(int, lineLength);
        QFETCH(int, batch);
        QFETCH(int, batches);
        const QString filler(lineLength, u'.');
        // The model receives the raw line and has to cut it itself; the fitted form below is what
        // the test expects to find in the rows.
        const auto raw = [&filler](int n) { return QString::number(n) + u' ' + filler; };
        const auto line = [&raw](int n) { return LogRing::fitted(raw(n)); };
        LogPaneModel model;
        int appended = 0;
        for (int b = 0; b < batches; ++b) {
            for (int i = 0; i < batch; ++i)
                model.append(note(raw(appended++)));
            model.publish();
        }
        const int rows = model.rowCount();
        qsizetype bytes = 0;
        for (int row = 0; row < rows; ++row) {
            QCOMPARE(model.line(row), line(int(model.firstSequence()) + row));
            bytes += LogRing::footprint(model.line(row));
        }
        // Every appended line uses up a sequence number, also one that was dropped before it ever
        // became a row. With 28000 appended and 20000 rows the first sequence is 8000; in the
        // single batch of 25000 it is 5000.
        QCOMPARE(model.firstSequence() + rows, appended);
        // Makes sure the data row really went past a bound; otherwise the checks below could pass
        // without any trimming.
        QVERIFY(rows < appended);
        QVERIFY(rows <= LogRing::kMaxLines);
        QVERIFY(bytes <= LogRing::kMaxBytes);
        // Full, not emptier than it needs to be.
        QVERIFY(rows == LogRing::kMaxLines
            || bytes + LogRing::footprint(line(appended)) > LogRing::kMaxBytes);
    }

    // Control characters would break a row or be invisible, so the display shows the symbol at
    // U+2400 plus the code: 0x0D becomes U+240D and 0x1F becomes U+241F. 0x7F and 0xE7 stay as
    // they are. The copied text keeps the raw characters, apart from the packet's final carriage
    // return.
    void modelShowsOneLinePerRow_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("displayed");
        QTest::addColumn<QString>("copied");
        QTest::newRow("plain") << "01;19;"
                               << "01;19;"
                               << "01;19;";
        QTest::newRow("packet's carriage return") << "Terminal 1: 01;19;\r"
                                                  << "Terminal 1: 01;19;"
                                                  << "Terminal 1: 01;19;";
        QTest::newRow("line breaks inside") << "01;\r\n19;"
                                            << "01;\u240D\u240A19;"
                                            << "01;\r\n19;";
        QTest::newRow("raw bytes") << QString::fromLatin1("\x01\x1f\x7f\xe7", 4)
                                   << QStringLiteral("\u2401\u241F\u007f\u00e7")
                                   << QString::fromLatin1("\x01\x1f\x7f\xe7", 4);
    }

    void modelShowsOneLinePerRow()
    {
        QFETCH(QString, line);
        QFETCH(QString, displayed);
        QFETCH(QString, copied);
        LogPaneModel model;
        model.append(note(line));
        model.publish();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), displayed);
        QCOMPARE(model.line(0), copied);
    }

    void windowFrame()
    {
        showWindow();
        QCOMPARE(m_window->objectName(), QStringLiteral("TformLog"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Dados Recebidos/Enviados"));
        QCOMPARE(m_window->size(), QSize(TformLog::kWidth, TformLog::kHeight));
        // Compares the constants with plain numbers as well, since the check above would follow a
        // changed constant without complaint.
        QCOMPARE(QSize(TformLog::kWidth, TformLog::kHeight), QSize(691, 419));
        QVERIFY(m_window->isWindow());
        QCOMPARE(m_window->windowModality(), Qt::NonModal);
        // Without this attribute the window does not count when Qt decides whether the last one
        // was closed, so the log window neither ends the program nor keeps it running.
        QVERIFY(!m_window->testAttribute(Qt::WA_QuitOnClose));

        for (LogPaneView *view : { received(), sent() }) {
            // Uniform heights let the view place rows without measuring all of them, which counts
            // with 20000 rows; a wrapped line would break that assumption, so word wrap has to
            // stay off along with it.
            QVERIFY(view->uniformRowHeights());
            QVERIFY(!view->wordWrap());
            QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
            QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
            QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        QVERIFY(received()->geometry().bottom() < sent()->geometry().top());

        const auto *receivedTitle = m_window->findChild<QLabel *>(QStringLiteral("lbRecebidos"));
        const auto *sentTitle = m_window->findChild<QLabel *>(QStringLiteral("lbEnviados"));
        QVERIFY(receivedTitle && sentTitle);
        QCOMPARE(receivedTitle->text(), QStringLiteral("Recebidos:"));
        QCOMPARE(sentTitle->text(), QStringLiteral("Enviados:"));
        QVERIFY(receivedTitle->geometry().bottom() <= received()->geometry().top());
        QVERIFY(sentTitle->geometry().bottom() <= sent()->geometry().top());
        for (const char *name : { "btLimparRecebidos", "btLimparEnviados" }) {
            const auto *button = m_window->findChild<QPushButton *>(QLatin1String(name));
            QVERIFY2(button, name);
            QCOMPARE(shownText(button), QStringLiteral("Limpar"));
        }

        // With this policy Qt builds the window's context menu from its action list, in list
        // order, so the comparison below also fixes the order of the menu items.
        QCOMPARE(m_window->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(m_window->actions(),
            QList<QAction *>({ m_window->saveAction(), m_window->stayOnTopAction() }));
        QCOMPARE(m_window->stayOnTopAction()->text(), QStringLiteral("Stay on Top"));
        QVERIFY(m_window->stayOnTopAction()->isCheckable());
        QVERIFY(!m_window->stayOnTopAction()->isChecked());
        QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void paneMenuCopiesAndCarriesStayOnTop()
    {
        showWindow();
        // Asks for the menu through the signal, which spares the test a real right click. The call
        // has to come back with the menu still open; a menu run in its own event loop would hold
        // the test here.
        emit received()->customContextMenuRequested(QPoint(10, 10));
        auto *menu = m_window->findChild<QMenu *>();
        QVERIFY(menu);
        QStringList items;
        for (const QAction *action : menu->actions())
            items << action->text();
        // The empty text is the separator. The last item is the very action the window owns and
        // not a copy, so its check mark is the same in both menus.
        QCOMPARE(items, QStringList({ "&Copy", "Select All", "", "Salvar...", "Stay on Top" }));
        QCOMPARE(menu->actions().constLast(), m_window->stayOnTopAction());
        menu->close();
    }

    void paneMenuSpeaksQtsLanguage()
    {
        // The program loads Qt's Portuguese texts; the copy items follow them like every
        // other text menu.
        QTranslator portuguese;
        if (!portuguese.load(
                QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QSKIP("Qt's Portuguese texts are not installed");
        // The translator has to be in place while the pane is built, because that is when the
        // texts under test are taken. It is removed before the comparisons, so a failing one
        // cannot leave Portuguese texts to the tests that follow.
        QCoreApplication::installTranslator(&portuguese);
        const LogPaneView pane(QStringLiteral("memoRecebidos"));
        QCoreApplication::removeTranslator(&portuguese);
        QCOMPARE(pane.copyAction()->text(), QStringLiteral("&Copiar"));
        QCOMPARE(pane.selectAllAction()->text(), QStringLiteral("Selecionar tudo"));
    }

    void linesAppendedWhileHiddenAreShown()
    {
        QVERIFY(m_window->isHidden());
        m_log->appendReceived(QStringLiteral("<[14/12/24 10:31:05 123] 01;19;"));
        m_log->appendSent(QStringLiteral("Terminal 1: 01;19;\r"));
        // Polls one pane; the sent one is compared without a further wait, so its line must have
        // been handed over by the time the received one shows up.
        QTRY_COMPARE_WITH_TIMEOUT(received()->lines().rowCount(), 1, kFlushWaitMs);
        showWindow();
        QCOMPARE(paneLines(received()), QStringList { "<[14/12/24 10:31:05 123] 01;19;" });
        QCOMPARE(paneLines(sent()), QStringList { "Terminal 1: 01;19;" });
        QCOMPARE(topLine(received()), QStringLiteral("<[14/12/24 10:31:05 123] 01;19;"));
    }

    void sentPacketsTakeOneRowEach()
    {
        showWindow();
        const QStringList packets
            = { "Terminal 1: 01;19;\r", "[127.0.0.1]01;02;1;05;   LIBERADO   ;\r", "Info: x" };
        // Two lines end in a carriage return and one does not; each still takes one row, and the
        // blanks inside the second packet stay as they are.
        append(QStringLiteral("MemoEnviados"), packets);
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(sent()),
            QStringList(
                { "Terminal 1: 01;19;", "[127.0.0.1]01;02;1;05;   LIBERADO   ;", "Info: x" }),
            kFlushWaitMs);
    }

    void closingOnlyHides()
    {
        showWindow();
        m_log->appendSent(QStringLiteral("Fechando conexões..."));
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(sent()).size(), 1, kFlushWaitMs);
        // Closing must leave the panes and their link to the log alive: the next line is appended
        // while the window is hidden and has to arrive before it is shown again.
        QVERIFY(m_window->close());
        QVERIFY(m_window->isHidden());
        m_log->appendSent(QStringLiteral("Info: closed"));
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(sent()).size(), 2, kFlushWaitMs);
        showWindow();
        QCOMPARE(paneLines(sent()), QStringList({ "Fechando conexões...", "Info: closed" }));
    }

    void orderKeptInBothPanes()
    {
        showWindow();
        QStringList expectedReceived;
        QStringList expectedSent;
        // Interleaved, across several batches.
        for (int batch = 0; batch < 3; ++batch) {
            for (int i = 0; i < 40; ++i) {
                const QString line = QStringLiteral("%1.%2").arg(batch).arg(i);
                // Sends 14 of every 40 lines to the sent pane and 26 to the received one. The
                // expected lists keep growing over the batches, so each comparison covers the
                // whole pane and not just the newest lines.
                if (i % 3 == 0) {
                    m_log->appendSent(QStringLiteral("sent ") + line);
                    expectedSent << QStringLiteral("sent ") + line;
                } else {
                    m_log->appendReceived(QStringLiteral("received ") + line);
                    expectedReceived << QStringLiteral("received ") + line;
                }
            }
            QTRY_COMPARE_WITH_TIMEOUT(paneLines(received()), expectedReceived, kFlushWaitMs);
            QCOMPARE(paneLines(sent()), expectedSent);
        }
    }

    void clearEmptiesOnlyItsPane_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("cleared");
        QTest::addColumn<QString>("kept");
        QTest::newRow("Recebidos") << "btLimparRecebidos"
                                   << "memoRecebidos"
                                   << "MemoEnviados";
        QTest::newRow("Enviados") << "btLimparEnviados"
                                  << "MemoEnviados"
                                  << "memoRecebidos";
    }

    void clearEmptiesOnlyItsPane()
    {
        QFETCH(QString, button);
        QFETCH(QString, cleared);
        QFETCH(QString, kept);
        showWindow();
        append(cleared, numberedLines(QStringLiteral("a"), 0, 5));
        append(kept, numberedLines(QStringLiteral("b"), 0, 5));
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(pane(kept)).size(), 5, kFlushWaitMs);
        QCOMPARE(paneLines(pane(cleared)).size(), 5);

        // Lines still waiting for the view belong to what the operator cleared.
        append(cleared, numberedLines(QStringLiteral("a"), 5, 3));
        append(kept, numberedLines(QStringLiteral("b"), 5, 3));
        // The click follows the appends with no wait between them, so three lines of each pane
        // have not been handed over yet. Clearing has to drop the waiting lines of its own pane
        // and leave those of the other.
        QTest::mouseClick(m_window->findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(pane(cleared)->lines().rowCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(
            paneLines(pane(kept)), numberedLines(QStringLiteral("b"), 0, 8), kFlushWaitMs);
        QCOMPARE(pane(cleared)->lines().rowCount(), 0);

        append(cleared, { QStringLiteral("after") });
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(pane(cleared)), QStringList { "after" }, kFlushWaitMs);
        QCOMPARE(paneLines(pane(kept)).size(), 8);
    }

    void stayOnTopTwiceReturnsToNormal()
    {
        showWindow();
        m_window->move(120, 80);
        const Qt::WindowFlags normal = m_window->windowFlags();
        const QRect where = m_window->geometry();
        QAction *item = m_window->stayOnTopAction();

        // Changing the flags of a window makes Qt hide it and may place it anew. The action
        // therefore has to show it again where it was, which is why visibility and geometry are
        // checked after each trigger.
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->geometry(), where);

        item->trigger();
        QVERIFY(!item->isChecked());
        QCOMPARE(m_window->windowFlags(), normal);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->geometry(), where);
    }

    void stayOnTopWhileHiddenKeepsItHidden()
    {
        // The counterpart of the test above: a window that was hidden must not pop up when its
        // flags change, but the flag has to be kept for the next time it is shown.
        m_window->stayOnTopAction()->trigger();
        QVERIFY(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(m_window->isHidden());
        showWindow();
        QVERIFY(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void floodReachesTheViewInBatches_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::addColumn<bool>("shown");
        QTest::newRow("received, shown") << "memoRecebidos" << true;
        QTest::newRow("received, hidden") << "memoRecebidos" << false;
        QTest::newRow("sent, shown") << "MemoEnviados" << true;
        QTest::newRow("sent, hidden") << "MemoEnviados" << false;
    }

    void floodReachesTheViewInBatches()
    {
        QFETCH(QString, paneName);
        QFETCH(bool, shown);
        if (shown)
            showWindow();
        LogPaneView *target = pane(paneName);
        QSignalSpy inserted(&target->lines(), &QAbstractItemModel::rowsInserted);
        const QStringList lines = numberedLines(QStringLiteral("line "), 0, 10000);
        // 10000 lines stay below the line bound, so nothing is trimmed and the row count can be
        // compared exactly. The timer cannot fire inside this call, however long it takes, because
        // the event loop does not run.
        append(paneName, lines);
        // Nothing handed over yet: the lines wait for the timer.
        QCOMPARE(target->lines().rowCount(), 0);
        QCOMPARE(inserted.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), 10000, kFlushWaitMs);
        QCOMPARE(paneLines(target), lines);
        // One insertion for the whole flood, not one per line.
        QCOMPARE(inserted.count(), 1);
    }

    void steadyTrickleIsStillShown()
    {
        // Lines closer together than the batch delay must not hold the batch back forever.
        constexpr int kLines = 60;
        // One fifth of the batch delay. A timer started anew with each line would not fire before
        // the trickle ends, which takes 60 intervals, or about twelve delays; a timer that is left
        // running once started fires after roughly five lines.
        constexpr int kEveryMs = TformLog::kFlushDelayMs / 5;
        showWindow();
        int appended = 0;
        QTimer trickle;
        trickle.setInterval(kEveryMs);
        // The lambda holds references to locals. The timer is declared after the counter and
        // destroyed before it, so a test that ends early on a failed check leaves no timer behind
        // that could call it.
        connect(&trickle, &QTimer::timeout, this, [&] {
            m_log->appendSent(QStringLiteral("Info: %1").arg(appended));
            if (++appended == kLines)
                trickle.stop();
        });
        trickle.start();
        QTRY_VERIFY_WITH_TIMEOUT(sent()->lines().rowCount() > 0, kFlushWaitMs);
        // The first rows must have come while lines were still being added. Without this check a
        // pane that waits for silence would pass as well.
        QVERIFY2(appended < kLines, "shown only after the trickle ended");
        QTRY_COMPARE_WITH_TIMEOUT(
            paneLines(sent()), numberedLines(QStringLiteral("Info: "), 0, kLines), kFlushWaitMs);
    }

    // A first batch of 30000 passes the bound at once and leaves the second append empty. A first
    // batch of 19000 fits, and the 11000 that follow push out rows that the view already holds.
    void paneIsBounded_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::addColumn<int>("firstBatch");
        QTest::newRow("received, one flood") << "memoRecebidos" << 30000;
        QTest::newRow("received, trimmed on a later batch") << "memoRecebidos" << 19000;
        QTest::newRow("sent, one flood") << "MemoEnviados" << 30000;
        QTest::newRow("sent, trimmed on a later batch") << "MemoEnviados" << 19000;
    }

    void paneIsBounded()
    {
        QFETCH(QString, paneName);
        QFETCH(int, firstBatch);
        constexpr int kBound = int(LogRing::kMaxLines);
        showWindow();
        LogPaneView *target = pane(paneName);
        append(paneName, numberedLines(QStringLiteral("line "), 0, firstBatch));
        QTRY_COMPARE_WITH_TIMEOUT(
            target->lines().rowCount(), qMin(firstBatch, kBound), kFlushWaitMs);
        append(paneName, numberedLines(QStringLiteral("line "), firstBatch, 30000 - firstBatch));
        QTRY_COMPARE_WITH_TIMEOUT(lastLine(target), QStringLiteral("line 29999"), kFlushWaitMs);
        QCOMPARE(target->lines().rowCount(), kBound);
        QCOMPARE(target->lines().line(0), QStringLiteral("line %1").arg(30000 - kBound));
        QVERIFY(atEnd(target));
    }

    void hugeMessagesAreCut()
    {
        // A terminal that never sends its carriage return: every message is megabytes long.
        constexpr int kMessages = 100;
        constexpr int kLength = 3000000;
        for (int i = 0; i < kMessages; ++i)
            m_log->appendReceived(QString::number(i) + QString(kLength, u'A'));
        QTRY_COMPARE_WITH_TIMEOUT(received()->lines().rowCount(), kMessages, kFlushWaitMs);
        for (int i = 0; i < kMessages; ++i) {
            const QString number = QString::number(i);
            // The number is part of the length kept: message 42 shows its two digits, then 4094
            // letters, and a suffix saying 3000002 bytes.
            QCOMPARE(received()->lines().line(i),
                number + QString(LogRing::kMaxLineLength - number.size(), u'A')
                    + QStringLiteral(" %1 (%2 bytes)").arg(kEllipsis).arg(number.size() + kLength));
        }
        // All the messages are cut to the same length and their byte counts have seven digits
        // each, so any one of them is as long as the longest.
        QCOMPARE(received()->lines().longestLine(), received()->lines().line(kMessages - 1).size());
    }

    void longLineScrollsSideways_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("received, short") << "memoRecebidos"
                                         << "btLimparRecebidos" << 20 << false;
        QTest::newRow("received, long") << "memoRecebidos"
                                        << "btLimparRecebidos" << 400 << true;
        QTest::newRow("sent, short") << "MemoEnviados"
                                     << "btLimparEnviados" << 20 << false;
        QTest::newRow("sent, long") << "MemoEnviados"
                                    << "btLimparEnviados" << 400 << true;
    }

    void longLineScrollsSideways()
    {
        QFETCH(QString, paneName);
        QFETCH(QString, button);
        QFETCH(int, length);
        QFETCH(bool, scrolls);
        showWindow();
        LogPaneView *target = pane(paneName);
        const QString line = QString(length - 1, u'x') + u'E';
        // The short line comes last, so the sideways range has to follow the longest line in the
        // pane and not the newest.
        append(paneName, { line, QStringLiteral("short") });
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), 2, kFlushWaitMs);
        QScrollBar *bar = target->horizontalScrollBar();
        QCOMPARE(bar->maximum() > 0, scrolls);
        // Scrolled to the right, the end of the line is in sight.
        bar->setValue(bar->maximum());
        // Once scrolled to the right, the row's left edge is negative in viewport coordinates.
        // Adding the width of the text gives the place where the line ends, which must not lie
        // beyond the viewport's right edge.
        const QRect lineRect = target->visualRect(target->lines().index(0));
        const int lineEnd
            = lineRect.left() + target->fontMetrics().horizontalAdvance(target->lines().line(0));
        QVERIFY2(lineEnd <= target->viewport()->width(),
            qPrintable(
                QStringLiteral("ends at %1 of %2").arg(lineEnd).arg(target->viewport()->width())));

        // Emptied, the pane is as narrow as it started.
        QTest::mouseClick(m_window->findChild<QPushButton *>(button), Qt::LeftButton);
        // The width comes from the longest line, so clearing has to reset that as well; otherwise
        // an empty pane would still scroll sideways.
        QCOMPARE(bar->maximum(), 0);
    }

    void longLinesPaintAsCheaplyAsShortOnes()
    {
        // Only the characters in sight are laid out, however long the lines on screen are.
        showWindow();
        QList<qint64> costs;
        // The second length is about a hundred times the first, so painting that lays out whole
        // lines would miss the limit of four below.
        for (const int length : { 40, int(LogRing::kMaxLineLength) }) {
            received()->clear();
            QStringList lines;
            for (int i = 0; i < 30; ++i)
                lines << QString::number(i) + QString(length, u'7');
            append(received()->objectName(), lines);
            QTRY_COMPARE_WITH_TIMEOUT(received()->lines().rowCount(), 30, kFlushWaitMs);
            QScrollBar *bar = received()->horizontalScrollBar();
            // In the middle of a long line characters are hidden on both sides, so skipping those
            // beyond the right edge is not enough to make painting cheap.
            bar->setValue(bar->maximum() / 2);
            // repaint paints before it returns, so the cost falls inside the measurement; update
            // would merely ask for a later paint.
            costs << fastestOf(5, [this] { received()->viewport()->repaint(); });
        }
        QVERIFY2(costs[1] < 4 * costs[0],
            qPrintable(QStringLiteral("%1 ns for short lines, %2 ns for long ones")
                           .arg(costs[0])
                           .arg(costs[1])));
    }

    void longLineShowsWholeInItsTooltip()
    {
        showWindow();
        const QString line = QString(250, u'x') + QStringLiteral("<b>end</b>");
        m_log->appendSent(line);
        m_log->appendSent(QStringLiteral("short"));
        QTRY_COMPARE_WITH_TIMEOUT(sent()->lines().rowCount(), 2, kFlushWaitMs);
        QWidget *viewport = sent()->viewport();
        // Sends the help event to the viewport directly, without a mouse at rest and its delay.
        // The event needs the point twice, in viewport coordinates to find the row and in screen
        // coordinates to place the tip.
        const auto tipAt = [&](int row) {
            const QPoint at = sent()->visualRect(sent()->lines().index(row)).center();
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QCoreApplication::sendEvent(viewport, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        const QString tip = tipAt(0);
        // Broken into lines short enough for the screen, the line's own text shown as text.
        QVERIFY2(
            tip.contains(QString(LogPaneView::kToolTipColumns, u'x') + u'\n'), qPrintable(tip));
        // The line holds markup of its own. It has to appear escaped, or the tooltip would turn
        // "end" bold and hide the tags that the line really contains.
        QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;end&lt;/b&gt;")), qPrintable(tip));
        // Breaking the text must neither lose nor repeat a character, so the 250 are counted over
        // all the pieces.
        QCOMPARE(tip.count(u'x'), 250);
        tipAt(1); // a line that fits needs none
        // Polled because Qt may take a moment to hide a tooltip after it has been told to.
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), kFlushWaitMs);
    }

    void copyGivesTheSelectedLines_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::newRow("received") << "memoRecebidos";
        QTest::newRow("sent") << "MemoEnviados";
    }

    void copyGivesTheSelectedLines()
    {
        QFETCH(QString, paneName);
        activateWindow();
        LogPaneView *target = pane(paneName);
        append(paneName, { "first\r", "second\r", "third\r", "fourth\r" });
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), 4, kFlushWaitMs);
        QClipboard *clipboard = QGuiApplication::clipboard();
        // Puts a known text on the clipboard first, so that a copy with nothing selected can be
        // seen to leave it alone; an empty clipboard would not tell the two apart.
        clipboard->setText(QStringLiteral("before"));

        target->setFocus();
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("before")); // nothing chosen yet

        // Chosen out of order: copied in the pane's order.
        QItemSelectionModel *selection = target->selectionModel();
        // Select without Clear adds to what is chosen, so both rows stay selected: row 3 first,
        // then row 1. The copy has to sort them, and it joins lines with a line feed between them
        // and none at the end.
        selection->select(target->lines().index(3), QItemSelectionModel::Select);
        selection->select(target->lines().index(1), QItemSelectionModel::Select);
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("second\nfourth"));

        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("first\nsecond\nthird\nfourth"));
    }

    void selectionStaysOnItsLinesAsOlderOnesGo()
    {
        showWindow();
        LogPaneView *target = received();
        append(target->objectName(),
            numberedLines(QStringLiteral("line "), 0, int(LogRing::kMaxLines)));
        QTRY_COMPARE_WITH_TIMEOUT(
            target->lines().rowCount(), int(LogRing::kMaxLines), kFlushWaitMs);
        target->selectionModel()->select(target->lines().index(5000), QItemSelectionModel::Select);
        append(target->objectName(),
            numberedLines(QStringLiteral("line "), int(LogRing::kMaxLines), 100));
        QTRY_COMPARE_WITH_TIMEOUT(
            target->lines().line(0), QStringLiteral("line 100"), kFlushWaitMs);
        QCOMPARE(target->selectedLines(), QStringLiteral("line 5000"));
    }

    void viewFollowsTheEndOnlyWhenLeftThere_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::newRow("received") << "memoRecebidos";
        QTest::newRow("sent") << "MemoEnviados";
    }

    void viewFollowsTheEndOnlyWhenLeftThere()
    {
        QFETCH(QString, paneName);
        showWindow();
        LogPaneView *target = pane(paneName);
        QScrollBar *bar = target->verticalScrollBar();
        append(paneName, numberedLines(QStringLiteral("line "), 0, 200));
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), 200, kFlushWaitMs);
        QVERIFY(atEnd(target));
        QVERIFY(lastLineInSight(target));

        bar->setValue(20); // the operator scrolls up to read
        QCOMPARE(topLine(target), QStringLiteral("line 20"));
        append(paneName, numberedLines(QStringLiteral("line "), 200, 100));
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), 300, kFlushWaitMs);
        QCOMPARE(topLine(target), QStringLiteral("line 20"));
        QVERIFY(!atEnd(target));

        bar->setValue(bar->maximum()); // and back to the end
        // Reaching the end by hand is enough to make the view follow again; no other action of the
        // operator is needed.
        append(paneName, numberedLines(QStringLiteral("line "), 300, 100));
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), 400, kFlushWaitMs);
        QVERIFY(atEnd(target));
        QVERIFY(lastLineInSight(target));
    }

    void scrolledUpViewSurvivesTrimming()
    {
        showWindow();
        LogPaneView *target = received();
        constexpr int kBound = int(LogRing::kMaxLines);
        append(target->objectName(), numberedLines(QStringLiteral("line "), 0, kBound));
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), kBound, kFlushWaitMs);
        target->verticalScrollBar()->setValue(5000);
        QCOMPARE(topLine(target), QStringLiteral("line 5000"));
        append(target->objectName(), numberedLines(QStringLiteral("line "), kBound, 1500));
        QTRY_COMPARE_WITH_TIMEOUT(
            target->lines().line(0), QStringLiteral("line 1500"), kFlushWaitMs);
        QCOMPARE(topLine(target), QStringLiteral("line 5000"));
        QVERIFY(!atEnd(target));
    }

    void trimmedCurrentLineDoesNotMoveTheView_data()
    {
        QTest::addColumn<bool>("following");
        QTest::newRow("following the end") << true;
        QTest::newRow("scrolled up") << false;
    }

    void trimmedCurrentLineDoesNotMoveTheView()
    {
        QFETCH(bool, following);
        constexpr int kBound = int(LogRing::kMaxLines);
        constexpr int kMore = 100;
        showWindow();
        LogPaneView *target = received();
        QScrollBar *bar = target->verticalScrollBar();
        append(target->objectName(), numberedLines(QStringLiteral("line "), 0, kBound));
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), kBound, kFlushWaitMs);
        // The operator clicked the oldest line, which goes with the next batch, and scrolled on.
        target->selectionModel()->setCurrentIndex(
            target->lines().index(0), QItemSelectionModel::NoUpdate);
        // Qt picks a new current row when the current one is removed, and a view may scroll to it.
        // With the current row at the top, such a jump would go nearly to the start from either
        // position tested here.
        bar->setValue(following ? bar->maximum() : 5000);
        // Removing 100 rows above the view may rightly lower the value by 100, from 5000 to 4900.
        // Anything below that is a jump towards the top.
        const int lowest = bar->value() - kMore;
        // Records each value the bar passes through, so a jump that is put right afterwards is
        // caught too. It is created after the bar was placed, so the test's own move is not among
        // them.
        QSignalSpy moves(bar, &QScrollBar::valueChanged);
        append(target->objectName(), numberedLines(QStringLiteral("line "), kBound, kMore));
        QTRY_COMPARE_WITH_TIMEOUT(
            target->lines().line(0), QStringLiteral("line %1").arg(kMore), kFlushWaitMs);
        for (const QList<QVariant> &move : moves)
            QVERIFY2(move[0].toInt() >= lowest, qPrintable(move[0].toString()));
        QCOMPARE(atEnd(target), following);
    }

    void viewKeptAcrossHiding_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::addColumn<bool>("leftAtEnd");
        QTest::addColumn<int>("appendedWhileHidden");
        QTest::newRow("received at the end") << "memoRecebidos" << true << 100;
        QTest::newRow("received scrolled up") << "memoRecebidos" << false << 100;
        QTest::newRow("sent at the end") << "MemoEnviados" << true << 100;
        QTest::newRow("sent scrolled up") << "MemoEnviados" << false << 100;
        QTest::newRow("scrolled up, older lines gone meanwhile")
            << "MemoEnviados" << false << 20010;
    }

    void viewKeptAcrossHiding()
    {
        QFETCH(QString, paneName);
        QFETCH(bool, leftAtEnd);
        QFETCH(int, appendedWhileHidden);
        showWindow();
        LogPaneView *target = pane(paneName);
        append(paneName, numberedLines(QStringLiteral("line "), 0, 200));
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), 200, kFlushWaitMs);
        if (!leftAtEnd)
            target->verticalScrollBar()->setValue(50);
        m_window->hide();
        const int total = 200 + appendedWhileHidden;
        append(paneName, numberedLines(QStringLiteral("line "), 200, appendedWhileHidden));
        // Waits while the window is still hidden, so the lines are in the model before it is
        // shown, and the view has to come back to the right place without a new batch to trigger
        // it.
        QTRY_COMPARE_WITH_TIMEOUT(
            lastLine(target), QStringLiteral("line %1").arg(total - 1), kFlushWaitMs);
        showWindow();
        if (leftAtEnd) {
            QVERIFY(atEnd(target));
        } else if (total <= LogRing::kMaxLines) {
            QCOMPARE(topLine(target), QStringLiteral("line 50"));
            QVERIFY(!atEnd(target));
        } else {
            // The lines in sight are gone: the view stays with the oldest left.
            QCOMPARE(topLine(target), target->lines().line(0));
        }
    }

    void resizedViewAtTheEndStaysThere()
    {
        showWindow();
        LogPaneView *target = sent();
        append(target->objectName(), numberedLines(QStringLiteral("line "), 0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(target->lines().rowCount(), 300, kFlushWaitMs);
        QVERIFY(atEnd(target));
        // The height goes from 419 to 249, so fewer rows fit and the bar's maximum grows. A view
        // that kept its old value would no longer be at the end.
        m_window->resize(TformLog::kWidth, TformLog::kHeight / 2 + 40);
        QTRY_VERIFY_WITH_TIMEOUT(atEnd(target), kFlushWaitMs);
    }

    void fullHiddenPaneTakesLinesAsCheaplyAsAnEmptyOne()
    {
        // What a hidden window costs per batch must not grow with what it already holds.
        constexpr int kBatch = 2000;
        constexpr int kBound = int(LogRing::kMaxLines);
        constexpr int kRuns = 3;
        qint64 intoEmpty = std::numeric_limits<qint64>::max();
        qint64 intoFull = std::numeric_limits<qint64>::max();
        // Runs 0 to 2 start from a cleared pane and runs 3 to 5 from a full one. Filling the pane
        // in run 3 and clearing it in the earlier ones happen before the clock is read, so they
        // are not part of the cost.
        for (int run = 0; run < 2 * kRuns; ++run) {
            const bool full = run >= kRuns;
            if (run == kRuns) {
                append(received()->objectName(), numberedLines(QStringLiteral("line "), 0, kBound));
                QTRY_COMPARE_WITH_TIMEOUT(received()->lines().rowCount(), kBound, kFlushWaitMs);
            } else if (!full) {
                received()->clear();
            }
            const QStringList lines
                = numberedLines(QStringLiteral("line "), kBound + run * kBatch, kBatch);
            const qint64 start = threadCpuNs();
            append(received()->objectName(), lines);
            // The wait runs inside the measured span because the batch is handed over there.
            // Sleeping until the timer fires costs no processor time, so the batch delay does not
            // blur the comparison.
            QTRY_COMPARE_WITH_TIMEOUT(lastLine(received()), lines.constLast(), kFlushWaitMs);
            qint64 &fastest = full ? intoFull : intoEmpty;
            fastest = qMin(fastest, threadCpuNs() - start);
        }
        QCOMPARE(received()->lines().rowCount(), kBound);
        QVERIFY2(intoFull < 4 * intoEmpty,
            qPrintable(QStringLiteral("%1 ns into an empty pane, %2 ns into a full one")
                           .arg(intoEmpty)
                           .arg(intoFull)));
    }

    void detachedLogIsNotShown()
    {
        m_window->setLog(nullptr);
        m_log->appendReceived(QStringLiteral("not shown"));
        TrafficLog other;
        m_window->setLog(&other);
        m_log->appendSent(QStringLiteral("not shown either"));
        other.appendSent(QStringLiteral("shown"));
        // The exact comparison proves two things: the new log is heard, and the line given to the
        // old log, which was appended before it, is not in the pane.
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(sent()), QStringList { "shown" }, kFlushWaitMs);
        QCOMPARE(received()->lines().rowCount(), 0);
    }

    // "Salvar..." (its shortcut, on the active window) writes both panes merged in the order
    // the lines came, with their times, channels and bytes; cancelling writes nothing; a file
    // that cannot be written and an empty log are told to the operator.
    void saveWritesBothPanes_data()
    {
        // The last two columns hold what is expected: how often the file chooser opens, and the
        // message as title, bar and start of text. With nothing to save the operator is told
        // before any chooser opens, hence 0.
        QTest::addColumn<bool>("traffic");
        QTest::addColumn<QString>("chosen"); // "" cancels the chooser
        QTest::addColumn<int>("choosers");
        QTest::addColumn<QString>("message");
        QTest::newRow("saved") << true << "trafego.txt" << 1 << QString();
        QTest::newRow("cancelled") << true << QString() << 1 << QString();
        QTest::newRow("unwritable") << true << "no/such/folder/trafego.txt" << 1
                                    << "Erro|Não foi possível salvar o arquivo";
        QTest::newRow("nothing to save") << false << "trafego.txt" << 0
                                         << "Atenção|Não há dados para salvar.";
    }

    void saveWritesBothPanes()
    {
        QFETCH(bool, traffic);
        QFETCH(QString, chosen);
        QFETCH(int, choosers);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDateTime start(QDate(2026, 12, 16), QTime(10, 31, 5, 123));
        FixedClock clock(start);
        m_log->setClock(clock);
        ScriptedOperator op;
        m_window->setOperator(&op, dir.path());
        const QString path = dir.filePath(chosen);
        // Queues the answer for the chooser before the shortcut is pressed; no value stands for
        // cancelling. In the row with nothing to save the answer is left unused.
        op.files.enqueue(chosen.isEmpty() ? std::nullopt : std::optional<QString>(path));

        const CaptureChannel tcp2 { CaptureChannel::Link::Tcp, 2 };
        if (traffic) {
            // This line has no channel and is a note, while the three below are traffic with
            // channel and bytes. The clock moves by 40, 1000 and 3 ms between them, which gives
            // the offsets 0, 40, 1040 and 1043 expected in the file.
            m_log->appendSent(QStringLiteral("Terminal ZPT Conectado! Endereço IP:127.0.0.1"));
            clock.advanceMs(40);
            m_log->appendSent(tcp2, QStringLiteral("[127.0.0.1]"), "$");
            clock.advanceMs(1000);
            m_log->appendReceived(tcp2, QStringLiteral("<[16/12/26 10:31:06 163] "), "01;19;\r");
            clock.advanceMs(3);
            m_log->appendSent(tcp2, QStringLiteral("[127.0.0.1]"), QByteArray(1, '\x06'));
        }
        activateWindow();
        QTest::keySequence(m_window.get(), QKeySequence::Save);

        QCOMPARE(op.saveChoosers.size(), choosers);
        if (choosers > 0)
            QCOMPARE(QFileInfo(op.saveChoosers.first().proposed).path(), dir.path());
        QStringList shown;
        for (const ScriptedOperator::Shown &s : op.shown)
            shown << s.title + u'|' + s.text;
        // The start of the text is compared rather than all of it, so a reason may follow the
        // message. In the rows without a message, nothing at all may be shown, also after a
        // successful save.
        if (message.isEmpty())
            QCOMPARE(shown, QStringList());
        else
            QVERIFY2(shown.size() == 1 && shown.first().startsWith(message), qPrintable(shown.join(u'\n')));
        const bool written = message.isEmpty() && !chosen.isEmpty();
        // Lists the whole folder, so a stray or half-written file left by a cancelled or failed
        // save would be noticed as well.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
            written ? QStringList { chosen } : QStringList());
        if (!written)
            return;

        // Reads the file back with the capture's own loader, so the test covers writing and
        // reading together and does not depend on the file's layout.
        const TrafficCapture::Reading read = TrafficCapture::load(path);
        QVERIFY2(read.errors.isEmpty(), qPrintable(read.errors.join(u'\n')));
        QCOMPARE(read.records.size(), 4);
        const QList<CaptureDirection> directions { CaptureDirection::Note, CaptureDirection::Sent,
            CaptureDirection::Received, CaptureDirection::Sent };
        const QList<qint64> offsets { 0, 40, 1040, 1043 };
        // The bytes come without the prefixes that the panes show before them, the address or the
        // time stamp. The note has no bytes of its own, so its text is written with one byte per
        // character: 0xE7 is its c with cedilla.
        const QList<QByteArray> bytes { "Terminal ZPT Conectado! Endere\xE7o IP:127.0.0.1", "$",
            "01;19;\r", QByteArray(1, '\x06') };
        for (int i = 0; i < 4; ++i) {
            const CaptureRecord &r = read.records.at(i);
            QCOMPARE(r.direction, directions.at(i));
            QCOMPARE(r.offsetMs, offsets.at(i));
            QCOMPARE(r.at, start.addMSecs(offsets.at(i)));
            QCOMPARE(r.data, bytes.at(i));
            // A note belongs to no channel and must read back as a default one; the traffic lines
            // keep the link and the number they were logged with.
            QCOMPARE(r.channel, i == 0 ? CaptureChannel {} : tcp2);
        }
    }
};

// Provides main with an application object, which the widgets need. The include after it brings in
// the meta-object code for the test class, which has to be compiled here because the class is
// declared in this source and not in a header.
QTEST_MAIN(TestTrafficLog)
#include "tst_trafficlog.moc"
