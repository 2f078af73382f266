// The simulated terminal's offline tables: the records it is given from a file or a script
// line, and the lines it refuses.
#include "TableMemory.h"
#include "TerminalScript.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks the two ways the simulated terminal is given its records: loadOption() reads a whole file
// named by "name=path", and TerminalScript::parseLine() turns one line into a step. Both refuse a
// record of the wrong length and report it through an error string that is empty on success. The
// code numbers that link announcements, requests and tables are checked on their own.
class TestTableMemory : public QObject {
    Q_OBJECT

private slots:
    void loadOption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("records");
        // Empty lines are skipped and a carriage return is dropped, so this file gives two
        // records.
        QTest::newRow("two SAT badges, blank line and CRLF")
            << "sat" << QByteArray("0000000000000042\r\n\n0000000000000007\n") << true << 2;
        QTest::newRow("a list record") << "list" << QByteArray("0000000000001234MARIA SILVA     010301\n") << true << 1;
        // Seven characters where a bell record has eight, as in 07300805.
        QTest::newRow("a bell of the wrong length") << "bells" << QByteArray("0730080\n") << false << 0;
        QTest::newRow("unknown table") << "horarios" << QByteArray("07300805\n") << false << 0;
    }
    void loadOption()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(int, records);
        QTemporaryDir dir;
        QFile file(dir.filePath("records.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out the buffered content, which loadOption() then reads through the file
        // name.
        file.close();
        TableMemory memory;
        QString error;
        QCOMPARE(memory.loadOption(name + u'=' + file.fileName(), &error), loaded);
        QCOMPARE(error.isEmpty(), loaded);
        // The sum over all four kinds shows that a refused file leaves no record in any of them.
        int total = 0;
        for (auto kind : { TableMemory::Kind::List, TableMemory::Kind::TimeTables, TableMemory::Kind::Bells,
                 TableMemory::Kind::Sat })
            total += memory.records(kind).size();
        QCOMPARE(total, records);
    }

    void codes()
    {
        QCOMPARE(TableMemory::ofAnnouncement(48), std::optional(TableMemory::Kind::Bells));
        QCOMPARE(TableMemory::ofRequest(43), std::optional(TableMemory::Kind::TimeTables));
        // Announcements and requests have different codes: 43 asks for the time tables, while 42
        // is not a request code.
        QCOMPARE(TableMemory::ofRequest(42), std::nullopt);
        QCOMPARE(TableMemory::requestCode(TableMemory::Kind::Sat), 61);
        QCOMPARE(TableMemory::recordLength(TableMemory::Kind::TimeTables), 336);
    }

    void scriptLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("accepted");
        // The name's padding is part of the record, so the spaces inside it must survive the
        // parsing.
        QTest::newRow("list record with spaces") << "table list 0000000000001234MARIA SILVA     010301" << true;
        QTest::newRow("bell") << "table bells 07300805" << true;
        QTest::newRow("short SAT badge") << "table sat 42" << false;
        QTest::newRow("no record") << "table sat" << false;
        QTest::newRow("sat-send") << "sat-send" << true;
        QTest::newRow("sat-receive with more") << "sat-receive now" << false;
    }
    void scriptLines()
    {
        QFETCH(QString, line);
        QFETCH(bool, accepted);
        const TerminalScript::Parsed parsed = TerminalScript::parseLine(line);
        QCOMPARE(parsed.error.isEmpty(), accepted);
        if (accepted && line.startsWith(u"table list"))
            QCOMPARE(parsed.step->bytes, QByteArray("0000000000001234MARIA SILVA     010301"));
    }
};

QTEST_GUILESS_MAIN(TestTableMemory)
#include "tst_tablememory.moc"
