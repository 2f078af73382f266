// The upload of a checked file, line by line, against the loader's flow-control answers.
#include "ScriptedChannel.h"
#include "link/TrafficLog.h"
#include "maint/FirmwareUpload.h"

#include <QtTest>

using Outcome = FirmwareUpload::Outcome;

namespace
{

// The constants hold the lines as they are given to start(), without a line ending. The expected
// writes go through sent() instead.
const QByteArray kLine1 = ":10010000214601360121470136007EFE09D2190140";
const QByteArray kLine2 = ":100110002146017E17C20001FF5F16002148011928";
const QByteArray kEnd = ":00000001FF";

// In ASCII terms an ACK after XOFF takes the line, while XOFF followed directly by XON asks for
// the same line again.
const QByteArray kTaken("\x13\x06\x11", 3);
const QByteArray kAgain("\x13\x11", 2);

// The upload ends a line with a bare carriage return, without a line feed.
QByteArray sent(const QByteArray &line)
{
    return line + '\r';
}

} // namespace

// Each test builds its own channel, log and upload, so no state passes from one to the next. The
// answers are listed in the order of the writes they belong to, and a list that is too short
// stands for a silent loader.
class tst_FirmwareUpload : public QObject
{
    Q_OBJECT

private slots:
    void flowControl_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QList<QByteArray>>("expectedWrites");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("bytewise");

        const QList<QByteArray> once { sent(kLine1), sent(kLine2), sent(kEnd) };
        QTest::newRow("13 06 11: go on")
            << QList<QByteArray> { kTaken, kTaken, kTaken } << once << int(Outcome::Sent) << false;
        QTest::newRow("13 06 and any third byte: go on") << QList<QByteArray> {
            QByteArray("\x13\x06\x13", 3), QByteArray("\x13\x06X", 3), kTaken
        } << once << int(Outcome::Sent) << false;
        QTest::newRow("lone 06: go on")
            << QList<QByteArray> { QByteArray("\x06"), QByteArray("\x06"), QByteArray("\x06") }
            << once << int(Outcome::Sent) << false;
        // The zero byte needs the count constructor: QByteArray("\0") would stop at the terminator
        // and be empty, which is no answer at all.
        QTest::newRow("anything else first: go on")
            << QList<QByteArray> { QByteArray("A"), QByteArray("\x11"), QByteArray(1, '\0') }
            << once << int(Outcome::Sent) << false;
        QTest::newRow("13 then anything else: go on")
            << QList<QByteArray> { QByteArray("\x13\x15", 2), QByteArray("\x13\x13", 2), kTaken }
            << once << int(Outcome::Sent) << false;
        // Six answers for six writes: again and taken send the first line twice, again, again and
        // taken send the second three times, and the end record goes once.
        QTest::newRow("13 11: the same line again")
            << QList<QByteArray> { kAgain, kTaken, kAgain, kAgain, kTaken, kTaken }
            << QList<QByteArray> { sent(kLine1), sent(kLine1), sent(kLine2), sent(kLine2),
                   sent(kLine2), sent(kEnd) }
            << int(Outcome::Sent) << false;
        // The repeat request is not obeyed here: the end record is expected once and the outcome
        // is still Sent.
        QTest::newRow("13 11 to the end record: it was the last line")
            << QList<QByteArray> { kTaken, kTaken, kAgain } << once << int(Outcome::Sent) << false;
        QTest::newRow("no answer to the second line")
            << QList<QByteArray> { kTaken } << QList<QByteArray> { sent(kLine1), sent(kLine2) }
            << int(Outcome::NoAnswer) << false;
        // A 13 alone is undecided, since 06, 11 or something else may follow. It must not count as
        // an answer, so the timeout ends the upload.
        QTest::newRow("13 and then silence")
            << QList<QByteArray> { QByteArray("\x13") } << QList<QByteArray> { sent(kLine1) }
            << int(Outcome::NoAnswer) << false;
        // Splitting the answers checks that a 13 is held until its second byte arrives. Acting on
        // it at once would miss the repeat of the second line.
        QTest::newRow("answers one byte at a time")
            << QList<QByteArray> { kTaken, kAgain, QByteArray("\x06"), kTaken }
            << QList<QByteArray> { sent(kLine1), sent(kLine2), sent(kLine2), sent(kEnd) }
            << int(Outcome::Sent) << true;
    }

    void flowControl()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QList<QByteArray>, expectedWrites);
        QFETCH(int, outcome);
        QFETCH(bool, bytewise);

        ScriptedChannel channel;
        channel.answers = answers;
        channel.bytewise = bytewise;
        TrafficLog log;
        QSignalSpy logged(&log, &TrafficLog::sent);
        FirmwareUpload upload(channel, log);
        // The NoAnswer rows finish only through this timeout, so it has to stay well below the
        // 2000 ms that the test waits.
        upload.setAnswerTimeoutMs(200);
        QSignalSpy finished(&upload, &FirmwareUpload::finished);
        QSignalSpy progress(&upload, &FirmwareUpload::progress);

        upload.start({ kLine1, kLine2, kEnd });
        // The spy's wait() counts only signals emitted while it runs. The upload must therefore
        // finish from the event loop, not inside start().
        QVERIFY(finished.wait(2000));
        QCOMPARE(int(finished.at(0).at(0).value<Outcome>()), outcome);
        QCOMPARE(channel.written, expectedWrites);
        // Each line answered is logged once per answer, and the bar follows it.
        const qsizetype answered
            = outcome == int(Outcome::Sent) ? expectedWrites.size() : expectedWrites.size() - 1;
        // In the NoAnswer rows the last write stays unanswered and is neither logged nor counted:
        // two writes give 1, one write gives 0. Repeats count too, so the row with six writes
        // gives 6.
        QCOMPARE(logged.size(), answered);
        QCOMPARE(progress.size(), answered);
        // The log holds the line without its carriage return, so it is added back before comparing
        // with the bytes written.
        for (qsizetype i = 0; i < answered; ++i)
            QCOMPARE(logged.at(i).at(0).toString().toLatin1() + '\r', expectedWrites.at(i));
        QVERIFY(!upload.isRunning());
    }

    // The rows sit on both sides of the limit. Their values follow kMaxResends, but the words ten
    // and eleven do not and must be changed with it.
    void resendsAreBounded_data()
    {
        QTest::addColumn<int>("resends");
        QTest::addColumn<int>("outcome");
        QTest::newRow("ten times again, then taken")
            << FirmwareUpload::kMaxResends << int(Outcome::Sent);
        QTest::newRow("eleven times again")
            << FirmwareUpload::kMaxResends + 1 << int(Outcome::TooManyResends);
    }

    void resendsAreBounded()
    {
        QFETCH(int, resends);
        QFETCH(int, outcome);
        ScriptedChannel channel;
        // The first line is taken at once, so all the repeat requests fall on the second line. The
        // two answers after them serve the second line and the end record if the limit is not
        // passed.
        channel.answers.append(kTaken);
        for (int i = 0; i < resends; ++i)
            channel.answers.append(kAgain);
        channel.answers.append(kTaken);
        channel.answers.append(kTaken);
        TrafficLog log;
        FirmwareUpload upload(channel, log);
        QSignalSpy finished(&upload, &FirmwareUpload::finished);

        upload.start({ kLine1, kLine2, kEnd });
        QVERIFY(finished.wait(2000));
        QCOMPARE(int(finished.at(0).at(0).value<Outcome>()), outcome);
        // The first write plus the repeats: 10 requests give 11 writes. With 11 requests it is
        // still 11, because the last request ends the upload instead of sending again.
        QCOMPARE(
            channel.written.count(sent(kLine2)), qMin(resends, FirmwareUpload::kMaxResends) + 1);
        QCOMPARE(upload.lineNumber(), outcome == int(Outcome::Sent) ? 3 : 2);
    }

    void cancelStopsAfterTheLineInProgress()
    {
        ScriptedChannel channel;
        channel.answers = { kTaken, kTaken, kTaken };
        TrafficLog log;
        FirmwareUpload upload(channel, log);
        QSignalSpy finished(&upload, &FirmwareUpload::finished);

        upload.start({ kLine1, kLine2, kEnd });
        // Two more answers are ready, so only the cancellation can keep the second line from being
        // written.
        upload.cancel(); // while the first line waits for its answer
        QVERIFY(finished.wait(2000));
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Cancelled);
        QCOMPARE(channel.written, QList<QByteArray> { sent(kLine1) });
    }

    void aLineTheChannelRefusesEndsTheUpload()
    {
        ScriptedChannel channel;
        // The second line has an answer waiting, so the failure comes from the refused write and
        // not from silence.
        channel.answers = { kTaken, kTaken };
        channel.failAfter = 1;
        TrafficLog log;
        FirmwareUpload upload(channel, log);
        QSignalSpy finished(&upload, &FirmwareUpload::finished);

        upload.start({ kLine1, kLine2, kEnd });
        QVERIFY(finished.wait(2000));
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::LineLost);
        QCOMPARE(upload.lineNumber(), 2);
    }

    void bytesAfterTheEndAreIgnored()
    {
        ScriptedChannel channel;
        // One answer of nine bytes, not three answers: the first three bytes complete the upload
        // and the other six arrive when it is already over.
        channel.answers = { kTaken + kTaken + kTaken };
        TrafficLog log;
        FirmwareUpload upload(channel, log);
        QSignalSpy finished(&upload, &FirmwareUpload::finished);

        upload.start({ kEnd });
        QVERIFY(finished.wait(2000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(channel.written, QList<QByteArray> { sent(kEnd) });
    }
};

// No window is needed, but the spies' waits and the timeout need the event loop of a core
// application.
QTEST_GUILESS_MAIN(tst_FirmwareUpload)
#include "tst_firmwareupload.moc"
