// The rows on their way to the journal, packed in one block: each must come back to the writer
// as the file will hold it, whatever its texts, and a refused batch must go back in front of
// the rows that came after it.
#include "history/JournalBatch.h"
#include "history/JournalSchema.h"

#include <QtTest>

namespace {

// The view comes with its own length and need not end in a NUL, so the size is passed on instead
// of letting Qt look for the end.
QString textOf(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Only the badge and the time vary between tests. The default time carries 250 ms, so a time text
// that drops or alters the milliseconds would show.
HistoryRow row(const QString &badge, const QDateTime &at = QDateTime(QDate(2027, 1, 5), QTime(8, 30, 1, 250)))
{
    return { at, badge, QStringLiteral("Liberado"), 7, QStringLiteral("E"), QStringLiteral("Fechadura"),
        QStringLiteral("FULANO") };
}

QStringList badgesOf(const JournalBatch &batch)
{
    QStringList badges;
    JournalBatch::Reader reader(batch);
    JournalBatch::Row packed;
    // The same Row is filled again on each call, so the badge is copied into a QString before the
    // reader moves on. On an empty batch the first call returns false and the list stays empty.
    while (reader.next(&packed))
        badges << textOf(packed.texts[0]);
    return badges;
}

} // namespace

class TestJournalBatch : public QObject {
    Q_OBJECT

private slots:
    void rowsComeBackAsTheFileHoldsThem_data()
    {
        QTest::addColumn<HistoryRow>("row");
        QTest::newRow("a door's grant") << row(QStringLiteral("0000000000012345"));
        QTest::newRow("empty texts") << HistoryRow { QDateTime(QDate(2027, 1, 5), QTime(0, 0)), {}, {}, 0, {}, {}, {} };
        // In UTF-8 these letters take more than one byte: the employee's 9 characters fill 14
        // bytes, three of them for the euro sign. A length counted in characters would cut the
        // text.
        QTest::newRow("accents and symbols") << HistoryRow { QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)),
            QStringLiteral("12"), QStringLiteral("Não Cadastrado"), 255, QStringLiteral("S"),
            QStringLiteral("Catraca ZPT"), QStringLiteral("JOÃO ÇÃ €") };
        QTest::newRow("a time the terminal garbled") << row(QStringLiteral("1"), QDateTime());
        // Each ã takes two bytes, so this one text needs 10000 bytes.
        QTest::newRow("a long name") << HistoryRow { QDateTime(QDate(2027, 1, 5), QTime(8, 0)), QStringLiteral("1"),
            QStringLiteral("Liberado"), 1, QStringLiteral("E"), QStringLiteral("Fechadura"), QString(5000, u'ã') };
    }
    void rowsComeBackAsTheFileHoldsThem()
    {
        QFETCH(HistoryRow, row);
        JournalBatch batch;
        batch.append(row);
        // The second copy checks that the reader steps over the first row by exactly its packed
        // size.
        batch.append(row);
        QCOMPARE(batch.size(), 2);
        JournalBatch::Reader reader(batch);
        JournalBatch::Row packed;
        for (int i = 0; i < 2; ++i) {
            QVERIFY(reader.next(&packed));
            QCOMPARE(textOf(packed.time), JournalSchema::timeText(row.at));
            QCOMPARE(packed.terminal, row.terminal);
            QCOMPARE(textOf(packed.texts[0]), row.badge);
            QCOMPARE(textOf(packed.texts[1]), row.outcome);
            QCOMPARE(textOf(packed.texts[2]), row.direction);
            QCOMPARE(textOf(packed.texts[3]), row.terminalKind);
            QCOMPARE(textOf(packed.texts[4]), row.employee);
        }
        QVERIFY(!reader.next(&packed));
    }

    void refusedRowsGoBackInFront()
    {
        JournalBatch refused;
        refused.append(row(QStringLiteral("1")));
        refused.append(row(QStringLiteral("2")));
        JournalBatch later;
        later.append(row(QStringLiteral("3")));
        // The refused rows keep their own order: 3 alone becomes 1, 2, 3, not 2, 1, 3.
        later.prepend(refused);
        QCOMPARE(later.size(), 3);
        QCOMPARE(badgesOf(later), QStringList({ "1", "2", "3" }));
    }

    void aClearedBatchStartsEmpty()
    {
        JournalBatch batch;
        for (int i = 0; i < 20000; ++i)
            batch.append(row(QString::number(i)));
        batch.clear();
        QVERIFY(batch.empty());
        QCOMPARE(badgesOf(batch), QStringList());
        // The batch must take rows again after clear(), with none of the 20000 earlier ones
        // showing up before the new one.
        batch.append(row(QStringLiteral("novo")));
        QCOMPARE(badgesOf(batch), QStringList({ "novo" }));
    }
};

QTEST_GUILESS_MAIN(TestJournalBatch)
#include "tst_journalbatch.moc"
