// The collection buttons and the first generation's collection through the serial link (an
// in-memory port): what is sent, which file is written with which lines, what the operator
// is told and what is opened.
#include "Clock.h"
#include "MemorySerialPort.h"
#include "ScriptedOperator.h"
#include "shell/Console.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Drives the buttons and the code-13 messages through a whole Console whose operator, clock and
// port are test doubles, then compares the bytes sent, the file on disk and what the operator was
// shown. init() builds a new folder, operator and console for each test and each data row, so
// nothing carries over between them. Answers and file choices have to be queued before the click
// or message that uses them. The file is written from the event loop, so receive() waits for the
// handled signal before a test looks at the disk.
constexpr int kWaitMs = 5000;

// Thirty characters: 16 digits, the date as ddMMyy, the time as HHmmss and two letters.
// 0000000000001234 141224 083005 E S becomes kLine; the 01 between the two letters there comes
// from the head of the message, not from the record.
const QByteArray kRecord = "0000000000001234141224083005ES";
// Its date differs from that of the test clock, which stands at the very second of kRecord. With
// kRecord alone, a line stamped from the clock instead of the record would go unnoticed.
const QByteArray kSecondRecord = "0000000000005678010125235959SE";
const QByteArray kLine = "0,0000000000001234,14/12/24,08:30:05,E,01,S\r\n";
const QByteArray kSecondLine = "0,0000000000005678,01/01/25,23:59:59,S,01,E\r\n";

// A file that cannot be opened gives a marker text, so comparing with an empty array passes only
// when the file exists and is empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestStoredRecords : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(8, 30, 5)) };
    // Borrowed pointers: the factory in init() hands the ports themselves over, so these dangle
    // once m_console is gone.
    QList<MemorySerialPort *> m_ports;
    std::unique_ptr<Console> m_console;

    MemorySerialPort &port() { return *m_ports[0]; }
    RecordCollection &collection() { return m_console->recordCollection(); }
    QString dataPath(const QString &name) const { return QDir(m_dir->path()).filePath(name); }

    void startCommunication()
    {
        m_console->link().btIniciarClick(); // opens terminal 1's port
        QVERIFY(port().isOpen());
        // Whatever was sent on opening is dropped here, so that a test can compare written with
        // one exact packet.
        port().written.clear();
    }

    // A code-13 message from the terminal, handled to its end.
    void receive(const QByteArray &message)
    {
        // wait() counts only signals that arrive while it runs. The handling must therefore end in
        // the event loop; a signal emitted inside feed() itself would make this time out. The
        // closing '\r' is added here, so callers pass the message without it.
        QSignalSpy handled(&collection().storedRecords(), &StoredRecordsFile::handled);
        port().feed(message + '\r');
        QVERIFY(handled.wait(kWaitMs));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_operator = ScriptedOperator();
        // Emptied before the new console exists, because its factory appends to this list and
        // port() takes the first entry.
        m_ports.clear();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock, [this] {
            auto memory = std::make_unique<MemorySerialPort>();
            m_ports.append(memory.get());
            return memory;
        });
        QVERIFY(m_console->start());
    }

    // The console goes while its folder still exists; init() replaces the folder only after this.
    void cleanup() { m_console.reset(); }

    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<QString>("proposed");
        // Qt Test stores a bare literal as QString, which suits the button and the name; the
        // packet column needs the explicit QByteArray or the row would not match its type.
        QTest::newRow("Coletar") << "btColetar" << QByteArray("01;13;\r") << "Coleta.txt";
        QTest::newRow("Total") << "btnTotalZPT2" << QByteArray("01;45;\r") << "ColetaTotalZPT2.txt";
        QTest::newRow("Parcial") << "btnParcialZPT2" << QByteArray("01;46;\r")
                                 << "ColetaParcialZPT2.txt";
        QTest::newRow("Formatar, once the operator has said yes")
            << "btnFormatarZPT2" << QByteArray("01;44;\r") << "Coleta.txt";
    }

    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(QByteArray, packet);
        QFETCH(QString, proposed);
        // The keys must match the button column: looking up an unknown name gives an empty
        // function, and calling that throws.
        const QHash<QString, std::function<void()>> click {
            { "btColetar", [this] { collection().btColetarClick(); } },
            { "btnTotalZPT2", [this] { collection().btnTotalZPT2Click(); } },
            { "btnParcialZPT2", [this] { collection().btnParcialZPT2Click(); } },
            { "btnFormatarZPT2", [this] { collection().btnFormatarZPT2Click(); } },
        };

        // Before the communication starts: the message, nothing sent, the name proposed all the
        // same.
        click[button]();
        // One message for btnFormatarZPT2 too: the missing communication is noticed before the
        // erase question is asked, for which no answer is queued yet.
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Atenção"));
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral(
                "É necessário iniciar a comunicação com o terminal antes de efetuar a coleta."));
        QCOMPARE(m_operator.shown[0].icon, MessageIcon::Information);
        QCOMPARE(collection().storedRecords().proposedName(), proposed);

        startCommunication();
        m_operator.shown.clear();
        // Queued for every row but used up only by the erase question; init() throws the leftover
        // away.
        m_operator.answers.enqueue(true);
        click[button]();
        QCOMPARE(port().written, packet);
        // Only the erasing asks first.
        QCOMPARE(m_operator.shown.size(), button == QLatin1String("btnFormatarZPT2") ? 1 : 0);
        QCOMPARE(collection().storedRecords().proposedName(), proposed);
    }

    void formatAsksNamingTheTerminal_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void formatAsksNamingTheTerminal()
    {
        QFETCH(bool, yes);
        // Set before the start because the question quotes it. The port behind it is still the one
        // in memory, so no such device is needed.
        m_console->settings().serialPort(1).port = QStringLiteral("/dev/ttyS0");
        startCommunication();
        m_operator.answers.enqueue(yes);
        collection().btnFormatarZPT2Click();
        QCOMPARE(m_operator.shown.size(), 1);
        const ScriptedOperator::Shown &question = m_operator.shown[0];
        QVERIFY(question.question);
        QCOMPARE(question.title, QStringLiteral("Atenção"));
        QCOMPARE(question.text, QStringLiteral("Apagar todos os registros do terminal 01 (/dev/ttyS0)?"));
        QCOMPARE(question.preselected, DefaultAnswer::No);
        // A refusal must leave the line silent, not merely skip the confirmation.
        QCOMPARE(port().written, yes ? QByteArray("01;44;\r") : QByteArray());
    }

    void memoryFormatted()
    {
        startCommunication();
        // No button was clicked before: the terminal's own message is enough to bring up the
        // notice. It is shown within feed(), hence no waiting.
        port().feed("01;44;\r");
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Ação Concluída"));
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Memória Formatada!"));
    }

    void firstGeneration_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("chooseOwnFile"); // false: the chooser is cancelled
        QTest::addColumn<QByteArray>("oldContents"); // of the target; empty: no file
        QTest::addColumn<QByteArray>("expected");

        const QByteArray two = "01;13;" + kRecord + kSecondRecord + ";";
        QTest::newRow("two records, chooser cancelled: Coleta.txt")
            << two << false << QByteArray() << kLine + kSecondLine;
        QTest::newRow("two records into the chosen file")
            << two << true << QByteArray() << kLine + kSecondLine;
        // The rest is 15 characters of the 30 a record needs, so only the first record gives a
        // line.
        QTest::newRow("a short rest is ignored")
            << "01;13;" + kRecord + "000000000000123" << false << QByteArray() << kLine;
        // With the separator counted the rest would be 16 characters, exactly the length of a
        // record's first field.
        QTest::newRow("the message's final separator does not lengthen a short rest")
            << "01;13;" + kRecord + "000000000000123;" << false << QByteArray() << kLine;
        // The literal is split after \xAA because a hex escape would swallow the digits that
        // follow it.
        QTest::newRow("a rest after the end mark is ignored")
            << "01;13;" + kRecord + "\xAA" + "0000000000005678010125" << false << QByteArray()
            << kLine;
        QTest::newRow("wake-up bytes inside the message are dropped")
            << "$01;13;" + kRecord.left(10) + "$" + kRecord.mid(10) << false << QByteArray()
            << kLine;
        QTest::newRow("merged after the 3 lines of the chosen file")
            << two << true << QByteArray("a\r\nb\r\nc\r\n")
            << "a\r\nb\r\nc\r\n" + kLine + kSecondLine;
        // Three kinds of ending are covered: "\n", "\r" and no break at all after the last line.
        // Each comes out as "\r\n", so the new record starts on a line of its own.
        QTest::newRow("old lines with other breaks keep their text")
            << "01;13;" + kRecord << false << QByteArray("x\ny\rz") << "x\r\ny\r\nz\r\n" + kLine;
        // \xc3 followed by 'o' is not valid UTF-8, so decoding and encoding the old lines as UTF-8
        // would alter them; they have to pass through as bytes.
        QTest::newRow("Windows-1252 in the old lines stays as it was")
            << "01;13;" + kRecord << false << QByteArray("S\xc3o Jos\xe9\r\n")
            << "S\xc3o Jos\xe9\r\n" + kLine;
        QTest::newRow("no records, old lines: rewritten and reported")
            << QByteArray("01;13;") << false << QByteArray("a\r\n") << QByteArray("a\r\n");
        QTest::newRow("no records, no file: an empty file, nothing reported")
            << QByteArray("01;13;") << false << QByteArray() << QByteArray();
    }

    void firstGeneration()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, chooseOwnFile);
        QFETCH(QByteArray, oldContents);
        QFETCH(QByteArray, expected);
        startCommunication();
        const QString target
            = chooseOwnFile ? dataPath("minha coleta.txt") : dataPath("Coleta.txt");
        if (!oldContents.isEmpty()) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Leaving this block closes the file, which puts the buffered bytes on disk before the
            // message is handled.
            old.write(oldContents);
        }
        m_operator.files.enqueue(chooseOwnFile ? std::optional<QString>(target) : std::nullopt);

        receive(message);

        QCOMPARE(m_operator.saveChoosers.size(), 1);
        QCOMPARE(m_operator.saveChoosers[0].title, QStringLiteral("Salvar arquivo de coleta"));
        // No button was clicked, so the starting name is proposed in every row, whichever file is
        // then chosen.
        QCOMPARE(m_operator.saveChoosers[0].proposed, dataPath("Coleta.txt"));
        QCOMPARE(m_operator.saveChoosers[0].filter, QStringLiteral("Arquivo texto (*.txt)"));
        QCOMPARE(m_operator.saveChoosers[0].defaultSuffix, QStringLiteral("txt"));
        QCOMPARE(contents(target), expected);
        if (chooseOwnFile)
            QVERIFY(!QFile::exists(dataPath("Coleta.txt")));
        // Only the row with neither records nor old lines comes here. contents() has already shown
        // that its file exists, since a missing one would not compare as empty.
        if (expected.isEmpty()) {
            QVERIFY(m_operator.shown.isEmpty());
            QVERIFY(m_operator.opened.isEmpty());
            return;
        }
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Atenção"));
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("Arquivo de Coleta gerado em \n\"%1\"")
                .arg(QDir::toNativeSeparators(target)));
        QCOMPARE(m_operator.shown[0].icon, MessageIcon::Information);
        QCOMPARE(m_operator.opened, QList<QUrl> { QUrl::fromLocalFile(target) });
        // Nothing is left beside the file from the rewrite.
        QCOMPARE(
            QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(".txt").size(), 1);
    }

    void proposedNameFollowsTotal()
    {
        startCommunication();
        collection().btnTotalZPT2Click();
        m_operator.files.enqueue(std::nullopt);
        receive("01;13;" + kRecord);
        QCOMPARE(m_operator.saveChoosers.size(), 1);
        QCOMPARE(m_operator.saveChoosers[0].proposed, dataPath("ColetaTotalZPT2.txt"));
        // Cancelled all the same means Coleta.txt.
        QCOMPARE(contents(dataPath("Coleta.txt")), kLine);
    }

    void twoMessagesOneAfterTheOther()
    {
        // The second message waits until the first one's chooser is answered and its file
        // written: both end up in the file, in their order.
        startCommunication();
        // Both messages arrive in one piece on the same port. The second line still carries 02, so
        // the number is taken from the message and not from the port. With no file queued, both
        // choosers count as cancelled and lead to Coleta.txt.
        port().feed("01;13;" + kRecord + "\r" + "02;13;" + kSecondRecord + "\r");
        QTRY_COMPARE_WITH_TIMEOUT(m_operator.opened.size(), 2, kWaitMs);
        QCOMPARE(m_operator.saveChoosers.size(), 2);
        QCOMPARE(contents(dataPath("Coleta.txt")),
            kLine + QByteArray("0,0000000000005678,01/01/25,23:59:59,S,02,E\r\n"));
    }

    void unwritableTarget()
    {
        startCommunication();
        const QString target = dataPath("no such folder/coleta.txt");
        m_operator.files.enqueue(target);
        // The handled signal comes after a failure too; otherwise this would run into its timeout.
        receive("01;13;" + kRecord);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Erro"));
        // Only the beginning is compared, up to the path; the test leaves open what follows it.
        QVERIFY2(m_operator.shown[0].text.startsWith(
                     QStringLiteral("Não foi possível gravar o arquivo de coleta \"%1\"")
                         .arg(QDir::toNativeSeparators(target))),
            qPrintable(m_operator.shown[0].text));
        QVERIFY(m_operator.opened.isEmpty());
    }

    void unreadableOldFileIsKept()
    {
        // A folder where a file was expected: its "old lines" cannot be read, and nothing is
        // overwritten.
        startCommunication();
        const QString target = dataPath("pasta.txt");
        QVERIFY(QDir(m_dir->path()).mkdir("pasta.txt"));
        m_operator.files.enqueue(target);
        receive("01;13;" + kRecord);
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Erro"));
        // The folder must still be one: a rewrite that replaced it with a file would fail here.
        QVERIFY(QFileInfo(target).isDir());
        QVERIFY(m_operator.opened.isEmpty());
    }
};

// No GUI is needed, because messages, choosers and opened files end in ScriptedOperator, but the
// event loop that the waits rely on is there. The .moc include below has to stay, since the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestStoredRecords)
#include "tst_storedrecords.moc"
