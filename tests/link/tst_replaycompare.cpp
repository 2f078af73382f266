// How a replay compares the console's replies with the recorded ones, over a serial line (a
// pseudo-terminal) whose other end plays a console from a script: replies are whole messages
// however the line cuts them, the console's clock counts only by its form, a reply may shift
// a few places, and a changed, missing or extra reply is reported with its line.
#include "PseudoTerminal.h"
#include "Replay.h"
#include "TrafficCapture.h"

#include <QSignalSpy>
#include <QSocketNotifier>
#include <QtTest>

namespace
{

// Upper limit for one replay to finish. The wait ends as soon as the signal comes, so only a run
// that hangs takes this long.
constexpr int kWaitMs = 10000;
constexpr int kSettleMs = 300;

// A capture line on serial channel 1; the bytes as the file writes them.
QByteArray line(qint64 offsetMs, const char *direction, const QByteArray &bytes)
{
    // The fields are parted by tabs: date and time, offset, channel, direction, bytes. The date is
    // the same in every record and only the offset varies. Escaping writes a carriage return as
    // \x0D.
    return "2026-12-16 10:31:05.123\t+" + QByteArray::number(offsetMs) + "\tcom 1\t" + direction
        + '\t' + TrafficCapture::escaped(bytes) + '\n';
}
QByteArray rx(qint64 offsetMs, const QByteArray &bytes)
{
    return line(offsetMs, "rx", bytes);
}
QByteArray tx(qint64 offsetMs, const QByteArray &bytes)
{
    return line(offsetMs, "tx", bytes);
}

// The console's side: what it writes at once, and what it answers to each message it
// receives (each answer may be several writes).
struct ConsoleScript {
    // Written before the replay opens the line, so these bytes depend on no message from it.
    QList<QByteArray> atStart;
    // One inner list per message ended by a carriage return, used up from the front. An empty
    // inner list means that message gets no answer.
    QList<QList<QByteArray>> answers;
};

} // namespace

// Lets a script travel in a QVariant, which the test's data columns need. The macro specializes a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ConsoleScript)

class TestReplayCompare : public QObject
{
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ConsoleScript>("console");
        QTest::addColumn<bool>("exact");
        // "line:expected>got" per difference, with "-" for none.
        QTest::addColumn<QStringList>("differences");

        const QByteArray test = "01;19;\r";
        QTest::newRow("same reply cut in two")
            << rx(0, test) + tx(5, test) << ConsoleScript { {}, { { "01;", "19;\r" } } } << false
            << QStringList();
        QTest::newRow("changed reply")
            << rx(0, test) + tx(5, "01;04;05;0000000000099999; Nao Cadastrado ;\r")
            << ConsoleScript { {}, { { "01;04;05;0000000000099999; Bloqueado ;\r" } } } << false
            << QStringList { "3:01;04;05;0000000000099999; Nao Cadastrado ;\\x0D>"
                             "01;04;05;0000000000099999; Bloqueado ;\\x0D" };
        QTest::newRow("missing reply") << rx(0, test) + tx(5, test) << ConsoleScript { {}, { {} } }
                                       << false << QStringList { "3:01;19;\\x0D>-" };
        // The extra reply has no record to point at, so its line is 0 and its expected side is
        // "-".
        QTest::newRow("extra reply")
            << rx(0, test) + tx(5, test) << ConsoleScript { {}, { { test, "01;02;\r" } } } << false
            << QStringList { "0:->01;02;\\x0D" };
        const QByteArray clock = "01;01;16;12;26;10;31;05;04;\r";
        QTest::newRow("other clock")
            << tx(0, clock) + rx(10, test) + tx(15, test)
            << ConsoleScript { { "01;01;19;12;26;13;02;59;07;\r" }, { { test } } } << false
            << QStringList();
        QTest::newRow("other clock, exact")
            << tx(0, clock) + rx(10, test) + tx(15, test)
            << ConsoleScript { { "01;01;19;12;26;13;02;59;07;\r" }, { { test } } } << true
            << QStringList {
                   "2:01;01;16;12;26;10;31;05;04;\\x0D>01;01;19;12;26;13;02;59;07;\\x0D"
               };
        // The values are those recorded, except that the seconds read "5" instead of "05": a field
        // of one digit breaks the form, even without exact comparison.
        QTest::newRow("clock of another form")
            << tx(0, clock) + rx(10, test) + tx(15, test)
            << ConsoleScript { { "01;01;16;12;26;10;31;5;04;\r" }, { { test } } } << false
            << QStringList { "2:01;01;16;12;26;10;31;05;04;\\x0D>01;01;16;12;26;10;31;5;04;\\x0D" };
        const QByteArray ticket = "01;26;  Bem vindo   ;   Obrigado     "
                                  ";0000000000000007;16;12;26;10;31;05;04;corpo;\r";
        // Here the clock sits in the middle of the message, between the ticket's number and its
        // body. Only those seven fields differ.
        QTest::newRow("ticket at another time")
            << rx(0, "01;25;\r") + tx(5, ticket)
            << ConsoleScript { {},
                   { { "01;26;  Bem vindo   ;   Obrigado     "
                       ";0000000000000007;01;01;27;00;00;00;05;corpo;\r" } } }
            << false << QStringList();
        // The clock is equal and the number goes from 7 to 8, so what surrounds the clock is still
        // compared byte for byte.
        QTest::newRow("ticket with another number")
            << rx(0, "01;25;\r") + tx(5, ticket)
            << ConsoleScript { {},
                   { { "01;26;  Bem vindo   ;   Obrigado     "
                       ";0000000000000008;16;12;26;10;31;05;04;corpo;\r" } } }
            << false
            << QStringList { "3:" + QString::fromLatin1(TrafficCapture::escaped(ticket)) + '>'
                   + QString::fromLatin1(TrafficCapture::escaped(
                       "01;26;  Bem vindo   ;   Obrigado     "
                       ";0000000000000008;16;12;26;10;31;05;04;corpo;\r")) };
        // The file has the clock before the message and its answer; the script sends the clock
        // only after that answer. The replay must therefore send its message without having got
        // the clock, and then accept the two replies swapped.
        QTest::newRow("answer before the timed packet")
            << tx(0, "$") + tx(1000, clock) + rx(1001, test) + tx(1002, test)
            << ConsoleScript { { "$" }, { { test, clock } } } << false << QStringList();
        // None of these three bytes is followed by a carriage return, yet the single write has to
        // match three separate records.
        QTest::newRow("bytes that travel alone, in one write")
            << rx(0, "01;45;\r") + tx(5, QByteArray(1, '\x06')) + tx(6, QByteArray(1, char(0xAA)))
                + tx(7, "$")
            << ConsoleScript { {}, { { QByteArray("\x06\xAA$", 3) } } } << false << QStringList();
        // More changed replies than the window that lets replies shift: the replies after
        // them are still found in their places.
        QByteArray many;
        ConsoleScript changedFirst;
        QStringList changedLines;
        // Twice the window of replies are changed and the last two are left equal, to show that
        // the comparison is still in step at the end.
        constexpr int kMany = 2 * int(Replay::kReorderWindow) + 2;
        for (int i = 0; i < kMany; ++i) {
            const QByteArray reply = "01;04;" + QByteArray::number(i) + ";\r";
            many += rx(10 * i, "01;09;" + QByteArray::number(i) + ";\r") + tx(10 * i + 5, reply);
            const bool changed = i < kMany - 2;
            changedFirst.answers.append({ changed ? "01;04;X;\r" : reply });
            if (changed)
                changedLines
                    << QStringLiteral("%1:01;04;%2;\\x0D>01;04;X;\\x0D").arg(3 + 2 * i).arg(i);
        }
        QTest::newRow("many changed replies") << many << changedFirst << false << changedLines;
        QTest::newRow("notes and other channels are not played")
            << "2026-12-16 10:31:05.123\t+0\t-\tnote\tTerminal ZPT Conectado!\n" + rx(0, test)
                + tx(5, test) + "2026-12-16 10:31:05.123\t+6\tcom 2\ttx\t02;19;\\x0D\n"
            << ConsoleScript { {}, { { test } } } << false << QStringList();
    }

    void replies()
    {
        QFETCH(QByteArray, file);
        QFETCH(ConsoleScript, console);
        QFETCH(bool, exact);
        QFETCH(QStringList, differences);

        // From here on the name hides the helper function line().
        PseudoTerminal line;
        QVERIFY(line.isValid());
        Replay replay;
        QString error;
        QVERIFY2(replay.load(TrafficCapture::decode("# capture\n" + file), std::nullopt, &error),
            qPrintable(error));
        // No channel was asked for, so the replay picks it. Every row must give serial channel 1,
        // also the one that holds a record of com 2.
        QCOMPARE(replay.channel(), (CaptureChannel { CaptureChannel::Link::Serial, 1 }));
        replay.setSettleMs(kSettleMs);
        replay.setExactClock(exact);

        QByteArray heard;
        // The scripted console shares this thread's event loop with the replay, so it answers only
        // while finished.wait() runs the loop.
        QSocketNotifier notifier(line.masterFd(), QSocketNotifier::Read);
        connect(&notifier, &QSocketNotifier::activated, this, [&] {
            heard += line.readAvailable();
            qsizetype end;
            // One read may bring part of a message or several, so whole ones are cut off the front
            // and the rest stays for the next read.
            while ((end = heard.indexOf('\r')) >= 0) {
                heard.remove(0, end + 1);
                // Messages beyond the script are dropped unanswered; takeFirst() must not be
                // called on an empty list.
                if (console.answers.isEmpty())
                    continue;
                for (const QByteArray &bytes : console.answers.takeFirst())
                    line.write(bytes);
            }
        });
        for (const QByteArray &bytes : std::as_const(console.atStart))
            line.write(bytes);
        QSignalSpy finished(&replay, &Replay::finished);
        // The wait below counts only signals emitted after it begins, so the replay has to finish
        // from the event loop and not inside this call.
        QVERIFY2(replay.startSerial(line.slavePath(), &error), qPrintable(error));
        QVERIFY(finished.wait(kWaitMs));

        QStringList found;
        for (const Replay::Difference &d : replay.differences()) {
            const auto text = [](const std::optional<QByteArray> &bytes) {
                return bytes ? QString::fromLatin1(TrafficCapture::escaped(*bytes))
                             : QStringLiteral("-");
            };
            // Both texts go into one arg() call, so a percent sign and digit in the first are not
            // taken for a place to fill.
            found << QStringLiteral("%1:%2>%3").arg(d.line).arg(text(d.expected), text(d.got));
        }
        QCOMPARE(found, differences);
        QCOMPARE(replay.exitCode(),
            differences.isEmpty() ? int(Replay::kSame) : int(Replay::kDifferent));
    }

    void unknownChannelIsRefused()
    {
        Replay replay;
        QString error;
        QVERIFY(!replay.load(TrafficCapture::decode(rx(0, "01;19;\r")), 7, &error));
        QCOMPARE(error, QStringLiteral("no traffic on channel 7 in the file"));
        // A note is a valid record but carries no traffic, so it leaves nothing to play.
        QVERIFY(!replay.load(TrafficCapture::decode(
                                 "# nothing but a note\n2026-12-16 10:31:05.123\t+0\t-\tnote\tx\n"),
            std::nullopt, &error));
        QCOMPARE(error, QStringLiteral("no traffic in the file"));
    }

    void nobodyListeningIsAFailure()
    {
        Replay replay;
        QString error;
        // The record comes from a serial channel but is played over TCP below: the recorded
        // channel does not bind the replay to one kind of link.
        QVERIFY(replay.load(TrafficCapture::decode(rx(0, "01;19;\r")), 1, &error));
        QSignalSpy finished(&replay, &Replay::finished);
        // Port 1 on loopback: nothing listens there, and nothing leaves this machine.
        replay.startTcp(QStringLiteral("127.0.0.1"), 1, 500);
        // A failed connection also ends in finished, with the reason in report() and the exit code
        // apart from that of a difference.
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(replay.exitCode(), int(Replay::kFailed));
        QVERIFY2(replay.report().startsWith(QStringLiteral("cannot connect to 127.0.0.1:1")),
            qPrintable(replay.report()));
    }
};

QTEST_GUILESS_MAIN(TestReplayCompare)
#include "tst_replaycompare.moc"
