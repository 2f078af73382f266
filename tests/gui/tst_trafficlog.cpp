// The traffic log and its window offscreen: lines reach the right pane in order, painted in
// batches, bounded, cleared per pane; the view follows the end only when left there.
#include "link/TrafficLog.h"
#include "link/ui/TformLog.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

namespace
{

constexpr int kFlushWaitMs = 2000;

QStringList numberedLines(const QString &prefix, int from, int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = from; i < from + count; ++i)
        lines << prefix + QString::number(i);
    return lines;
}

QStringList paneLines(const QPlainTextEdit *pane)
{
    if (pane->document()->isEmpty())
        return {};
    return pane->toPlainText().split(u'\n');
}

QString topLine(const QPlainTextEdit *pane)
{
    return pane->cursorForPosition(QPoint(0, 0)).block().text();
}

bool atEnd(const QPlainTextEdit *pane)
{
    const QScrollBar *bar = pane->verticalScrollBar();
    return bar->maximum() > 0 && bar->value() == bar->maximum();
}

} // namespace

class TestTrafficLog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TrafficLog> m_log;
    std::unique_ptr<TformLog> m_window;

    QPlainTextEdit *pane(const QString &name)
    {
        auto *found = m_window->findChild<QPlainTextEdit *>(name);
        if (!found)
            qFatal("no pane %s", qPrintable(name));
        return found;
    }
    QPlainTextEdit *received() { return pane(QStringLiteral("memoRecebidos")); }
    QPlainTextEdit *sent() { return pane(QStringLiteral("MemoEnviados")); }

    void append(const QString &paneName, const QStringList &lines)
    {
        for (const QString &line : lines) {
            if (paneName == QLatin1String("memoRecebidos"))
                m_log->appendReceived(line);
            else
                m_log->appendSent(line);
        }
    }

    void showWindow()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

private slots:
    void init()
    {
        m_log = std::make_unique<TrafficLog>();
        m_window = std::make_unique<TformLog>(m_log.get());
    }

    void cleanup()
    {
        m_window.reset();
        m_log.reset();
    }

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

    void logSignalsTheRightSide()
    {
        QSignalSpy receivedSpy(m_log.get(), &TrafficLog::received);
        QSignalSpy sentSpy(m_log.get(), &TrafficLog::sent);
        m_log->appendReceived(QStringLiteral("01;19;"));
        m_log->appendSent(QStringLiteral("Terminal 1: 01;19;"));
        m_log->appendSent(QStringLiteral("Fechando conexões..."));
        QCOMPARE(receivedSpy.count(), 1);
        QCOMPARE(receivedSpy[0][0].toString(), QStringLiteral("01;19;"));
        QCOMPARE(sentSpy.count(), 2);
        QCOMPARE(sentSpy[1][0].toString(), QStringLiteral("Fechando conexões..."));
    }

    void windowFrame()
    {
        showWindow();
        QCOMPARE(m_window->objectName(), QStringLiteral("TformLog"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Dados Recebidos/Enviados"));
        QCOMPARE(m_window->size(), QSize(TformLog::kWidth, TformLog::kHeight));
        QCOMPARE(QSize(TformLog::kWidth, TformLog::kHeight), QSize(691, 419));
        QVERIFY(m_window->isWindow());
        QCOMPARE(m_window->windowModality(), Qt::NonModal);
        QVERIFY(!m_window->testAttribute(Qt::WA_QuitOnClose));

        QVERIFY(received()->isReadOnly());
        QVERIFY(sent()->isReadOnly());
        QCOMPARE(received()->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(sent()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(received()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(received()->maximumBlockCount(), TformLog::kMaxLines);
        QCOMPARE(sent()->maximumBlockCount(), TformLog::kMaxLines);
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
            QCOMPARE(button->text(), QStringLiteral("Limpar"));
        }

        QCOMPARE(m_window->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(m_window->actions(), QList<QAction *>({ m_window->stayOnTopAction() }));
        QCOMPARE(m_window->stayOnTopAction()->text(), QStringLiteral("Stay on Top"));
        QVERIFY(m_window->stayOnTopAction()->isCheckable());
        QVERIFY(!m_window->stayOnTopAction()->isChecked());
        QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void linesAppendedWhileHiddenAreShown()
    {
        QVERIFY(m_window->isHidden());
        m_log->appendReceived(QStringLiteral("<[14/12/24 10:31:05 123] 01;19;"));
        m_log->appendSent(QStringLiteral("Terminal 1: 01;19;"));
        QTRY_COMPARE_WITH_TIMEOUT(received()->toPlainText(),
            QStringLiteral("<[14/12/24 10:31:05 123] 01;19;"), kFlushWaitMs);
        QCOMPARE(sent()->toPlainText(), QStringLiteral("Terminal 1: 01;19;"));
        showWindow();
        QCOMPARE(paneLines(received()), QStringList { "<[14/12/24 10:31:05 123] 01;19;" });
        QCOMPARE(paneLines(sent()), QStringList { "Terminal 1: 01;19;" });
    }

    void closingOnlyHides()
    {
        showWindow();
        m_log->appendSent(QStringLiteral("Fechando conexões..."));
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(sent()).size(), 1, kFlushWaitMs);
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
        // Interleaved, across several paints of the window.
        for (int batch = 0; batch < 3; ++batch) {
            for (int i = 0; i < 40; ++i) {
                const QString line = QStringLiteral("%1.%2").arg(batch).arg(i);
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

        // Lines still waiting to be painted belong to what the operator cleared.
        append(cleared, numberedLines(QStringLiteral("a"), 5, 3));
        append(kept, numberedLines(QStringLiteral("b"), 5, 3));
        QTest::mouseClick(m_window->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(pane(cleared)->document()->isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(
            paneLines(pane(kept)), numberedLines(QStringLiteral("b"), 0, 8), kFlushWaitMs);
        QVERIFY(pane(cleared)->document()->isEmpty());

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
        m_window->stayOnTopAction()->trigger();
        QVERIFY(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(m_window->isHidden());
        showWindow();
        QVERIFY(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void floodIsPaintedInBatches_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::newRow("received") << "memoRecebidos";
        QTest::newRow("sent") << "MemoEnviados";
    }

    void floodIsPaintedInBatches()
    {
        QFETCH(QString, paneName);
        showWindow();
        QPlainTextEdit *target = pane(paneName);
        QSignalSpy edits(target->document(), &QTextDocument::contentsChange);
        const QStringList lines = numberedLines(QStringLiteral("line "), 0, 10000);
        append(paneName, lines);
        // Nothing painted yet: the lines wait for the timer.
        QVERIFY(target->document()->isEmpty());
        QCOMPARE(edits.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(target->blockCount(), 10000, kFlushWaitMs);
        QCOMPARE(paneLines(target), lines);
        // One append for the whole flood, not one per line.
        QVERIFY2(edits.count() <= 2, qPrintable(QString::number(edits.count())));
    }

    void steadyTrickleIsStillPainted()
    {
        // Lines closer together than the paint delay must not hold the paint back forever.
        constexpr int kLines = 60;
        constexpr int kEveryMs = TformLog::kFlushDelayMs / 5;
        showWindow();
        int appended = 0;
        QTimer trickle;
        trickle.setInterval(kEveryMs);
        connect(&trickle, &QTimer::timeout, this, [&] {
            m_log->appendSent(QStringLiteral("Info: %1").arg(appended));
            if (++appended == kLines)
                trickle.stop();
        });
        trickle.start();
        QTRY_VERIFY_WITH_TIMEOUT(!sent()->document()->isEmpty(), kFlushWaitMs);
        QVERIFY2(appended < kLines, "painted only after the trickle ended");
        QTRY_COMPARE_WITH_TIMEOUT(
            paneLines(sent()), numberedLines(QStringLiteral("Info: "), 0, kLines), kFlushWaitMs);
    }

    void paneIsBounded_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::addColumn<int>("firstBatch");
        QTest::newRow("received, one flood") << "memoRecebidos" << 30000;
        QTest::newRow("received, trimmed on a later paint") << "memoRecebidos" << 19000;
        QTest::newRow("sent, one flood") << "MemoEnviados" << 30000;
        QTest::newRow("sent, trimmed on a later paint") << "MemoEnviados" << 19000;
    }

    void paneIsBounded()
    {
        QFETCH(QString, paneName);
        QFETCH(int, firstBatch);
        showWindow();
        QPlainTextEdit *target = pane(paneName);
        append(paneName, numberedLines(QStringLiteral("line "), 0, firstBatch));
        QTRY_COMPARE_WITH_TIMEOUT(
            target->blockCount(), qMin(firstBatch, TformLog::kMaxLines), kFlushWaitMs);
        append(paneName, numberedLines(QStringLiteral("line "), firstBatch, 30000 - firstBatch));
        QTRY_COMPARE_WITH_TIMEOUT(
            target->document()->lastBlock().text(), QStringLiteral("line 29999"), kFlushWaitMs);
        QCOMPARE(target->blockCount(), TformLog::kMaxLines);
        QCOMPARE(target->document()->firstBlock().text(),
            QStringLiteral("line %1").arg(30000 - TformLog::kMaxLines));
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
        QPlainTextEdit *target = pane(paneName);
        QScrollBar *bar = target->verticalScrollBar();
        append(paneName, numberedLines(QStringLiteral("line "), 0, 200));
        QTRY_COMPARE_WITH_TIMEOUT(target->blockCount(), 200, kFlushWaitMs);
        QVERIFY(atEnd(target));
        QCOMPARE(target->document()->lastBlock().text(), QStringLiteral("line 199"));

        bar->setValue(20); // the operator scrolls up to read
        const QString reading = topLine(target);
        QCOMPARE(reading, QStringLiteral("line 20"));
        append(paneName, numberedLines(QStringLiteral("line "), 200, 100));
        QTRY_COMPARE_WITH_TIMEOUT(target->blockCount(), 300, kFlushWaitMs);
        QCOMPARE(bar->value(), 20);
        QCOMPARE(topLine(target), reading);

        bar->setValue(bar->maximum()); // and back to the end
        append(paneName, numberedLines(QStringLiteral("line "), 300, 100));
        QTRY_COMPARE_WITH_TIMEOUT(target->blockCount(), 400, kFlushWaitMs);
        QVERIFY(atEnd(target));
    }

    void scrolledUpViewSurvivesTrimming()
    {
        showWindow();
        QPlainTextEdit *target = received();
        append(
            target->objectName(), numberedLines(QStringLiteral("line "), 0, TformLog::kMaxLines));
        QTRY_COMPARE_WITH_TIMEOUT(target->blockCount(), TformLog::kMaxLines, kFlushWaitMs);
        target->verticalScrollBar()->setValue(5000);
        QCOMPARE(topLine(target), QStringLiteral("line 5000"));
        append(target->objectName(),
            numberedLines(QStringLiteral("line "), TformLog::kMaxLines, 1500));
        QTRY_COMPARE_WITH_TIMEOUT(
            target->document()->firstBlock().text(), QStringLiteral("line 1500"), kFlushWaitMs);
        QCOMPARE(topLine(target), QStringLiteral("line 5000"));
        QVERIFY(!atEnd(target));
    }

    void viewKeptAcrossHiding_data()
    {
        QTest::addColumn<QString>("paneName");
        QTest::addColumn<bool>("leftAtEnd");
        QTest::newRow("received at the end") << "memoRecebidos" << true;
        QTest::newRow("received scrolled up") << "memoRecebidos" << false;
        QTest::newRow("sent at the end") << "MemoEnviados" << true;
        QTest::newRow("sent scrolled up") << "MemoEnviados" << false;
    }

    void viewKeptAcrossHiding()
    {
        QFETCH(QString, paneName);
        QFETCH(bool, leftAtEnd);
        showWindow();
        QPlainTextEdit *target = pane(paneName);
        append(paneName, numberedLines(QStringLiteral("line "), 0, 200));
        QTRY_COMPARE_WITH_TIMEOUT(target->blockCount(), 200, kFlushWaitMs);
        if (!leftAtEnd)
            target->verticalScrollBar()->setValue(50);
        m_window->hide();
        append(paneName, numberedLines(QStringLiteral("line "), 200, 100));
        QTRY_COMPARE_WITH_TIMEOUT(target->blockCount(), 300, kFlushWaitMs);
        showWindow();
        if (leftAtEnd) {
            QVERIFY(atEnd(target));
        } else {
            QCOMPARE(topLine(target), QStringLiteral("line 50"));
            QVERIFY(!atEnd(target));
        }
    }

    void detachedLogIsNotShown()
    {
        m_window->setLog(nullptr);
        m_log->appendReceived(QStringLiteral("not shown"));
        TrafficLog other;
        m_window->setLog(&other);
        m_log->appendSent(QStringLiteral("not shown either"));
        other.appendSent(QStringLiteral("shown"));
        QTRY_COMPARE_WITH_TIMEOUT(paneLines(sent()), QStringList { "shown" }, kFlushWaitMs);
        QVERIFY(received()->document()->isEmpty());
    }
};

QTEST_MAIN(TestTrafficLog)
#include "tst_trafficlog.moc"
