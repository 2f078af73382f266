// The access history's journal on disk: rows reach the file within a batch, a file that is
// not a journal is kept aside for a new one, retention follows the clock, and nothing that
// was appended is lost at the end.
#include "Clock.h"
#include "ReadOnlyFolder.h"
#include "ScriptedOperator.h"
#include "history/HistoryJournal.h"
#include "history/JournalSchema.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Upper limit for the polls, not a delay: the QTRY macros and QSignalSpy::wait return as soon as
// their condition holds, so raising it slows only runs that fail.
constexpr int kWaitMs = 3000;
// Several expectations below spell this instant out as text, such as 2026-12-28T09:30:00.123 and
// the suffix 20261228-093000 of a file kept aside. Change it and they must change too.
const QDateTime kNow(QDate(2026, 12, 28), QTime(9, 30, 0));

// The braces fill HistoryRow by position, so their order must follow its members: time, badge,
// outcome, terminal, direction, terminal type, employee. The accented texts make a wrong encoding
// on the way to the file and back show up as a failed comparison.
HistoryRow row(const QString &badge, const QDateTime &at, int terminal = 7)
{
    return { at, badge, QStringLiteral("Não Cadastrado"), terminal, QStringLiteral("E"),
        QStringLiteral("Catraca"), QStringLiteral("JOSÉ DA SILVA") };
}

// The file as another program sees it, through a connection of its own.
class FileReader {
public:
    // The connection name is fixed, so only one FileReader may live at a time: Qt replaces a
    // connection when its name is added again. Tests that need two of them end the first in a
    // block of its own. Opening also serves to make a database, since SQLite creates a missing
    // file on the first write.
    explicit FileReader(const QString &path)
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("leitor-teste"));
        m_db.setDatabaseName(path);
        m_db.open();
    }
    // removeDatabase wants no QSqlDatabase left that refers to the connection, hence the empty
    // assignment to m_db before it. Queries handed out by query() must be gone as well; the tests
    // declare them after the reader, so they are destroyed first.
    ~FileReader()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("leitor-teste"));
    }
    // Returns -1 when the query fails, so an unreadable table is never taken for one with no rows,
    // and a polling QTRY_COMPARE simply tries again.
    int count()
    {
        QSqlQuery query(m_db);
        return query.exec(QStringLiteral("SELECT count(*) FROM historico")) && query.next()
            ? query.value(0).toInt()
            : -1;
    }
    // Sorted by row number, not by time, so the list shows the order in which the journal numbered
    // its rows.
    QStringList badges()
    {
        QStringList badges;
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("SELECT cracha FROM historico ORDER BY id"));
        while (query.next())
            badges << query.value(0).toString();
        return badges;
    }
    // Runs any statement, including the CREATE and UPDATE some tests need, and does not report
    // failure itself: a failed SELECT shows as next() returning false. The result stands before
    // its first row. While it stays active it can hold the connection on an older view of the
    // file, so drop it before counting again.
    QSqlQuery query(const QString &sql)
    {
        QSqlQuery query(m_db);
        query.exec(sql);
        return query;
    }

private:
    QSqlDatabase m_db;
};

} // namespace

class TestHistoryJournal : public QObject {
    Q_OBJECT

private:
    // The name is the same in every test, but the folder is each test's own, so a second journal
    // opened in a test meets the file the first one left.
    QString path(const QTemporaryDir &dir) const { return dir.filePath(QStringLiteral("Historico.db")); }

private slots:
    // The journal is neither closed nor destroyed before the rows are counted, so only its own
    // batching can have put them in the file. The reader is a second connection that looks on
    // while the journal still has the file open.
    void rowsReachTheFileWithinABatch()
    {
        QTemporaryDir dir;
        ScriptedOperator op;
        FixedClock clock(kNow);
        HistoryJournal journal(clock, op);
        QVERIFY(journal.open(path(dir)));
        // Started before the first append, so the measured time also covers the second append and
        // the opening of the reader's connection.
        QElapsedTimer since;
        since.start();
        journal.append(row(QStringLiteral("0000000000000042"), kNow.addMSecs(123)));
        HistoryRow free = row(QStringLiteral("Sentido Livre"), kNow.addSecs(1), 255);
        // Nobody's name, and a date the terminal garbled: neither may hold the batch up.
        free.employee = QString();
        free.at = QDateTime();
        journal.append(free);
        FileReader file(path(dir));
        QTRY_COMPARE_WITH_TIMEOUT(file.count(), 2, kWaitMs);
        // This is the real bound on the delay. kWaitMs above only limits how long the polling may
        // go on before the test gives up.
        QVERIFY2(since.elapsed() < 200, qPrintable(QString::number(since.elapsed())));

        QSqlQuery first = file.query(QStringLiteral(
            "SELECT id, datahora, cracha, estado, terminal, sentido, tipo_terminal, funcionario FROM historico ORDER BY id"));
        QVERIFY(first.next());
        const qint64 firstId = first.value(0).toLongLong();
        QCOMPARE(first.value(1).toString(), QStringLiteral("2026-12-28T09:30:00.123"));
        QCOMPARE(first.value(2).toString(), QStringLiteral("0000000000000042"));
        QCOMPARE(first.value(3).toString(), QStringLiteral("Não Cadastrado"));
        QCOMPARE(first.value(4).toInt(), 7);
        QCOMPARE(first.value(5).toString(), QStringLiteral("E"));
        QCOMPARE(first.value(6).toString(), QStringLiteral("Catraca"));
        QCOMPARE(first.value(7).toString(), QStringLiteral("JOSÉ DA SILVA"));
        QVERIFY(first.next());
        // Only growth is asked for, not a particular first number, because a new journal does not
        // have to start at 1.
        QVERIFY(first.value(0).toLongLong() > firstId);
        QCOMPARE(first.value(4).toInt(), 255);
        // The invalid time and the null name both read back as empty text. QString's comparison
        // treats null and empty alike, so this holds whether the column has NULL or an empty
        // string.
        QCOMPARE(first.value(1).toString(), QString(""));
        QCOMPARE(first.value(7).toString(), QString(""));
        // WAL mode is recorded in the database file itself, so the reader's own connection reports
        // what the journal set. In this mode a reader and the writer do not block each other.
        QSqlQuery mode = file.query(QStringLiteral("PRAGMA journal_mode"));
        QVERIFY(mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
        QVERIFY(op.shown.isEmpty());
    }

    void timesReadBackAsWritten_data()
    {
        QTest::addColumn<QDateTime>("at");
        // Seven milliseconds must be written as 007: the text has a fixed width, and .7 would mean
        // 700.
        QTest::newRow("morning") << QDateTime(QDate(2026, 12, 28), QTime(9, 30, 0, 7));
        QTest::newRow("last millisecond of a year") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999));
        QTest::newRow("leap day") << QDateTime(QDate(2028, 2, 29), QTime(0, 0));
        // The text has no place for an offset: 08:00 at three hours behind UTC is stored as
        // 2027-01-04T08:00:00.000 and read back as 08:00 local time.
        QTest::newRow("a terminal's clock at its offset") << QDateTime(QDate(2027, 1, 4), QTime(8, 0), Qt::OffsetFromUTC, -3 * 3600);
    }

    void timesReadBackAsWritten()
    {
        QFETCH(QDateTime, at);
        const QString text = JournalSchema::timeText(at);
        QCOMPARE(text, at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        const QDateTime back = JournalSchema::timeOf(text);
        // The wall-clock time is what the history shows and keeps.
        QCOMPARE(back.date(), at.date());
        QCOMPARE(back.time(), at.time());
        // The offset expected is the one this machine's zone has at that date and time, not the
        // one the value came with, so the test holds in any time zone.
        QCOMPARE(back.offsetFromUtc(), QDateTime(at.date(), at.time()).offsetFromUtc());
    }

    // Text that does not fit gives an invalid QDateTime, not a nearby guess. "short" lacks the
    // milliseconds, "letters" has the right length but a stray character, and the last two have
    // the right shape with a month or an hour out of range, so checking for digits alone would not
    // catch them.
    void unreadableTimesAreNone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("short") << QStringLiteral("2026-12-28T09:30:00");
        QTest::newRow("letters") << QStringLiteral("2026-12-28T09:3x:00.000");
        QTest::newRow("month 13") << QStringLiteral("2026-13-28T09:30:00.000");
        QTest::newRow("25 o'clock") << QStringLiteral("2026-12-28T25:30:00.000");
    }

    void unreadableTimesAreNone()
    {
        QFETCH(QString, text);
        QVERIFY(!JournalSchema::timeOf(text).isValid());
    }

    // The loop never returns to the event loop, so close() has to write whatever is still waiting
    // before it returns. The badges count from 0 to 19999; sorted by row number, the first and
    // last also show that append order was kept.
    void closeWritesEveryRowAppended()
    {
        QTemporaryDir dir;
        ScriptedOperator op;
        FixedClock clock(kNow);
        {
            HistoryJournal journal(clock, op);
            QVERIFY(journal.open(path(dir)));
            for (int i = 0; i < 20000; ++i)
                journal.append(row(QString::number(i), kNow.addMSecs(i)));
            journal.close();
        }
        FileReader file(path(dir));
        QCOMPARE(file.count(), 20000);
        const QStringList badges = file.badges();
        QCOMPARE(badges.first(), QStringLiteral("0"));
        QCOMPARE(badges.last(), QStringLiteral("19999"));
    }

    // No close() here: the block ends with rows possibly still waiting, so the destructor must
    // write them. Of the 50 rows, newestRows(3) picks badges 47, 48 and 49 and gives them in that
    // order, the newest at 09:30:49.
    void newestRowsComeBackOldestFirst()
    {
        QTemporaryDir dir;
        ScriptedOperator op;
        FixedClock clock(kNow);
        {
            HistoryJournal journal(clock, op);
            QVERIFY(journal.open(path(dir)));
            for (int i = 0; i < 50; ++i)
                journal.append(row(QString::number(i), kNow.addSecs(i)));
        }
        HistoryJournal reopened(clock, op);
        QVERIFY(reopened.open(path(dir)));
        const QList<HistoryRow> rows = reopened.newestRows(3);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).badge, QStringLiteral("47"));
        QCOMPARE(rows.at(2).badge, QStringLiteral("49"));
        QCOMPARE(rows.at(2).at, kNow.addSecs(49));
        QCOMPARE(rows.at(2).employee, QStringLiteral("JOSÉ DA SILVA"));
    }

    void unusableFileIsKeptAside_data()
    {
        // Each case fills either sql, run to make a real database, or bytes, written raw. The test
        // takes the bytes when sql is empty.
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // QByteArrayLiteral keeps the whole literal, including the zero byte at its start. A
        // QByteArray built from a plain char pointer would stop there and be empty.
        QTest::newRow("not a database") << QByteArray() << QByteArrayLiteral("\x00\x01junk\xff\xfe not sqlite at all")
                                        << QStringLiteral("não é um banco de dados SQLite legível");
        QTest::newRow("text file") << QByteArray() << QByteArray(4096, 'x') << QStringLiteral("não é um banco de dados SQLite legível");
        QTest::newRow("another program's database")
            << QByteArray("CREATE TABLE clientes (nome TEXT)") << QByteArray()
            << QStringLiteral("não contém a tabela historico (tabelas: clientes)");
        // The table has the right name but not the journal's columns, so looking for the name
        // alone would accept it.
        QTest::newRow("other columns")
            << QByteArray("CREATE TABLE historico (id INTEGER PRIMARY KEY, quando TEXT)") << QByteArray()
            << QStringLiteral("a tabela historico tem outras colunas (id, quando)");
    }

    void unusableFileIsKeptAside()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        if (!sql.isEmpty()) {
            // The block closes the foreign connection before the file is read below; otherwise the
            // bytes kept for comparison might not be its final ones.
            FileReader foreign(path(dir));
            foreign.query(QString::fromLatin1(sql));
        } else {
            QFile file(path(dir));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // The content is taken before the journal touches the file, so the comparison further down
        // shows that the file was moved aside byte for byte, not repaired or rewritten.
        QFile original(path(dir));
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        ScriptedOperator op;
        FixedClock clock(kNow);
        HistoryJournal journal(clock, op);
        QVERIFY(journal.open(path(dir)));
        // The suffix is the fixed clock's time, 2026-12-28 09:30:00, written as 20261228-093000.
        const QString aside = path(dir) + QStringLiteral(".danificado-20261228-093000");
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), before);
        QCOMPARE(op.shown.size(), 1);
        QCOMPARE(op.shown.at(0).title, QStringLiteral("Histórico"));
        QVERIFY2(op.shown.at(0).text.contains(path(dir)) && op.shown.at(0).text.contains(aside)
                && op.shown.at(0).text.contains(reason),
            qPrintable(op.shown.at(0).text));

        // The new journal at the old path must be usable at once: the single row counted is this
        // one, with nothing carried over from the file set aside.
        journal.append(row(QStringLiteral("1"), kNow));
        journal.close();
        FileReader file(path(dir));
        QCOMPARE(file.count(), 1);
    }

    // A history server tells a console's rows apart by their number: a journal begun anew
    // (the old one deleted, or kept aside as damaged) numbers its rows above the old ones.
    void aNewJournalNumbersAboveTheOldOne()
    {
        QTemporaryDir dir;
        ScriptedOperator op;
        FixedClock clock(kNow);
        qint64 oldLast = 0;
        {
            HistoryJournal journal(clock, op);
            QVERIFY(journal.open(path(dir)));
            for (int i = 0; i < 3; ++i)
                journal.append(row(QString::number(i), kNow));
            journal.close();
            // Read after close(), when all three rows are in the file. The reader ends with the
            // block, so no connection holds the file when it is renamed, and its connection name
            // is free for the reader further down.
            FileReader file(path(dir));
            QSqlQuery last = file.query(QStringLiteral("SELECT max(id) FROM historico"));
            QVERIFY(last.next());
            oldLast = last.value(0).toLongLong();
        }
        // Nothing is left at the journal's path after this, so the next open has to create a file.
        // The clock is one second further on by then.
        QVERIFY(QFile::rename(path(dir), path(dir) + QStringLiteral(".antigo")));
        clock.advanceMs(1000);
        HistoryJournal journal(clock, op);
        QVERIFY(journal.open(path(dir)));
        journal.append(row(QStringLiteral("novo"), kNow));
        journal.close();
        FileReader file(path(dir));
        // The lowest new number is compared with the highest old one, so no number can occur in
        // both. On an empty table min(id) still gives a row, holding NULL; that reads as 0 and
        // fails the comparison.
        QSqlQuery first = file.query(QStringLiteral("SELECT min(id) FROM historico"));
        QVERIFY(first.next());
        QVERIFY2(first.value(0).toLongLong() > oldLast,
            qPrintable(QStringLiteral("%1 after %2").arg(first.value(0).toLongLong()).arg(oldLast)));
    }

    // SQLite takes a file of zero bytes for an empty database, so it holds nothing worth keeping
    // aside: the journal is made in place, with no message and no .danificado file.
    void emptyFileBecomesAJournal()
    {
        QTemporaryDir dir;
        QFile empty(path(dir));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        ScriptedOperator op;
        FixedClock clock(kNow);
        HistoryJournal journal(clock, op);
        QVERIFY(journal.open(path(dir)));
        QVERIFY(op.shown.isEmpty());
        QVERIFY(!QFile::exists(path(dir) + QStringLiteral(".danificado-20261228-093000")));
    }

    void folderThatRefusesTheFile()
    {
        QTemporaryDir dir;
        // Declared after dir, so it is destroyed while the folder still exists. Users who may
        // write anywhere, such as root, are not stopped by the folder's permissions, hence the
        // skip.
        ReadOnlyFolder readOnly(dir.path());
        if (!readOnly.isEffective())
            QSKIP("this user can still create files in a read-only folder");
        ScriptedOperator op;
        FixedClock clock(kNow);
        HistoryJournal journal(clock, op);
        QVERIFY(!journal.open(path(dir)));
        QVERIFY(!journal.isOpen());
        QCOMPARE(op.shown.size(), 1);
        QVERIFY(op.shown.at(0).text.startsWith(QStringLiteral("Não foi possível criar o histórico ") + path(dir)));
        journal.append(row(QStringLiteral("1"), kNow)); // no journal: nothing happens
    }

    // All ages are counted from kNow. The 6000 old rows span 100 minutes starting 40 days back, so
    // every one is past 30 days. "29 dias" is 29 days and 10 seconds old: kept at first, but 30
    // days and 11 seconds old once the clock has moved on by a day and a second.
    void retentionFollowsTheClock()
    {
        QTemporaryDir dir;
        ScriptedOperator op;
        ManualClock clock(kNow);
        HistoryJournal journal(clock, op);
        QVERIFY(journal.open(path(dir)));
        // 6000 rows more than 30 days old (three delete batches), then a few younger ones.
        for (int i = 0; i < 6000; ++i)
            journal.append(row(QStringLiteral("velho"), kNow.addDays(-40).addSecs(i)));
        journal.append(row(QStringLiteral("29 dias"), kNow.addDays(-29).addSecs(-10)));
        journal.append(row(QStringLiteral("hoje"), kNow));
        FileReader file(path(dir));
        QTRY_COMPARE_WITH_TIMEOUT(file.count(), 6002, kWaitMs);

        // The spy is connected before retention is switched on, so the first signal cannot slip
        // past it.
        QSignalSpy retained(&journal, &HistoryJournal::retained);
        journal.setRetentionDays(30);
        QVERIFY(retained.wait(kWaitMs));
        // The first signal carries the total of 6000, not the size of one delete batch.
        QCOMPARE(retained.at(0).at(0).toLongLong(), 6000);
        QCOMPARE(file.badges(), QStringList({ "29 dias", "hoje" }));

        // A day later the row of 29 days and 10 seconds is past the bound: the daily run
        // takes it.
        clock.advanceMs(24LL * 60 * 60 * 1000 + 1000);
        // wait() counts only signals that arrive while it waits, so the earlier one does not
        // satisfy it: the daily run has to come from the event loop after the clock has moved.
        QVERIFY(retained.wait(kWaitMs));
        QCOMPARE(file.badges(), QStringList({ "hoje" }));
    }

    // All ten rows are 100 days old and would go under a bound of 30 days. The six the server
    // still lacks stay because keeping unsent rows outranks their age.
    void retentionKeepsWhatTheServerLacks()
    {
        QTemporaryDir dir;
        ScriptedOperator op;
        FixedClock clock(kNow);
        HistoryJournal journal(clock, op);
        QVERIFY(journal.open(path(dir)));
        for (int i = 0; i < 10; ++i)
            journal.append(row(QString::number(i), kNow.addDays(-100).addSecs(i)));
        FileReader file(path(dir));
        QTRY_COMPARE_WITH_TIMEOUT(file.count(), 10, kWaitMs);
        {
            // The server has the first four rows. (A query left open would hold the reader
            // on what the file was.)
            QSqlQuery minimum = file.query(QStringLiteral("SELECT min(id) FROM historico"));
            QVERIFY(minimum.next());
            // Row numbers follow on from each other, so the lowest plus 3 marks badges 0 to 3 as
            // sent and leaves 4 to 9 waiting.
            file.query(QStringLiteral("UPDATE servidor SET ultimo_enviado = %1").arg(minimum.value(0).toLongLong() + 3));
        }

        QSignalSpy retained(&journal, &HistoryJournal::retained);
        // Set before the retention days, so that no run can start with a bound but without the
        // rule that protects unsent rows.
        journal.setKeepUnsent(true);
        journal.setRetentionDays(30);
        QVERIFY(retained.wait(kWaitMs));
        QCOMPARE(file.badges(), QStringList({ "4", "5", "6", "7", "8", "9" }));
    }
};

// Runs on a QCoreApplication: there is an event loop for timers and signals, but no display is
// needed.
QTEST_GUILESS_MAIN(TestHistoryJournal)
#include "tst_historyjournal.moc"
