// Start-up and shut-down of the console: table files, Config.ini, the closing question,
// damaged files, and the operator's choosers.
#include "Clock.h"
#include "DataFolder.h"
#include "IniFile.h"
#include "ReadOnlyFolder.h"
#include "ScriptedOperator.h"
#include "shell/Console.h"
#include "store/ConsoleTables.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Takes a console through start, use and closing on a folder of its own, then checks the files,
// the messages and the state it leaves. A case puts files in the folder, queues the operator's
// answers in the order the questions come, and reads the messages back from the scripted operator.
// A second console on the same folder stands for the next run. The clock stands still, so the name
// given to a file moved aside is known beforehand. The last cases check single labels, choosers
// and rules and write no files of their own.
const QStringList kTableFiles { "Lista.xml", "Digital.xml", "ListaCad.xml", "Horarios.xml",
    "Sinaleiro.xml", "ListaSAT.xml" };

// Every file of a folder with a digest of its content, to prove nothing was touched. The
// history journal's -wal and -shm files are SQLite's own while the journal is open, there or
// not depending on how far its writer has got: they are left out.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        // next() has to come before fileName(), which names the entry last returned.
        QFile file(it.next());
        if (it.fileName().endsWith(QLatin1String("-wal")) || it.fileName().endsWith(QLatin1String("-shm")))
            continue;
        // A file that cannot be opened is missing from the map, so it shows up as a difference and
        // does not pass unseen.
        if (file.open(QIODevice::ReadOnly))
            files.insert(it.fileName(),
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1));
    }
    return files;
}

QByteArray horariosFile(const QStringList &numbers)
{
    // Builds a time-table file with two of the table's fields. Each number is written as table,
    // dot, day, so "1.3" is day 3 of table 1. An empty list gives a valid packet without rows.
    QByteArray xml = "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">"
                     "<METADATA><FIELDS><FIELD attrname=\"1PerEntIni\" fieldtype=\"time\"/>"
                     "<FIELD attrname=\"NumTabela\" fieldtype=\"string\" WIDTH=\"20\"/>"
                     "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const QString &number : numbers)
        xml += "<ROW 1PerEntIni=\"06:00:00000\" NumTabela=\"" + number.toLatin1() + "\"/>";
    return xml + "</ROWDATA></DATAPACKET>";
}

} // namespace

class TestConsoleStartup : public QObject {
    Q_OBJECT

private:
    // Held by pointer so that init can give each case a new, empty folder.
    std::unique_ptr<DataFolder> m_dir;
    ScriptedOperator m_operator;
    // This moment is what ends the name of every file moved aside here: 2024-03-15 14:05:09
    // becomes ".danificado-20240315-140509".
    FixedClock m_clock { QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9)) };

    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Only builds the console; nothing is loaded until start(). Cases use that to have two
    // consoles on one folder or to read the settings of one that never started.
    std::unique_ptr<Console> makeConsole()
    {
        return std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<DataFolder>();
        QVERIFY(m_dir->isValid());
        m_operator = ScriptedOperator();
    }

    void firstRunWithoutAnyFile()
    {
        auto console = makeConsole();
        QVERIFY(console->start());
        console->windowShown();
        Settings &s = console->settings();
        // -1 means that no terminal type is chosen yet.
        QCOMPARE(s.index(Key::cbTipoTeminal), -1);
        QCOMPARE(s.text(Key::edTimeOut), QStringLiteral("3"));
        QCOMPARE(s.text(Key::edTempoRevista), QStringLiteral("05"));
        QCOMPARE(s.text(Key::lbNumTabela), QStringLiteral(" 0 "));
        QCOMPARE(console->link().terminalPrefix(), QStringLiteral("01"));
        QCOMPARE(s.text(Key::lbVersaoPC), QStringLiteral("2.1.11"));

        // The answer must be waiting before closeRequested, which asks and acts on it within the
        // one call.
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Atenção"));
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Deseja realmente finalizar o programa?"));
        QCOMPARE(m_operator.shown[0].icon, MessageIcon::Question);
        // All six files are written although no table holds a row.
        for (const QString &file : kTableFiles)
            QVERIFY2(QFile::exists(path(file)), qPrintable(file));

        QFile config(path("Config.ini"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray text = config.readAll();
        // The file starts with its section, ends lines in CR LF and puts edLinha1 first.
        QVERIFY(text.startsWith("[CONFIGS]\r\nedLinha1=LINHA 1\r\n"));
        IniFile ini;
        QVERIFY(ini.load(path("Config.ini")));
        QCOMPARE(ini.keys(u"CONFIGS").size(), 59);
        QCOMPARE(ini.keys(u"ComPort1").size(), 6); // no custom speed
        // The missing choice is written as -1, not left out.
        QVERIFY(text.contains("\r\ncbTipoTeminal=-1\r\n"));
    }

    void answeringNoTouchesNothing()
    {
        QVERIFY(m_dir->write("Config.ini", "[CONFIGS]\r\nedMsg1=OLA\r\ncbTipoTeminal=1\r\n"));
        {
            // A full run first creates every file, so the picture taken afterwards is complete.
            // The inner scope destroys this console before the picture is taken.
            auto first = makeConsole();
            QVERIFY(first->start());
            m_operator.answers.enqueue(true);
            QVERIFY(first->closeRequested());
        }
        const auto before = snapshot(m_dir->path());
        // The six table files, Config.ini and the history's journal.
        QCOMPARE(before.size(), 8);

        auto console = makeConsole();
        QVERIFY(console->start());
        console->windowShown();
        // A setting and a posted row are both changed in memory, so there is something to lose
        // when the operator says No.
        console->settings().setText(Key::edMsg1, QStringLiteral("MUDOU"));
        console->tables().lista().append();
        console->tables().lista().setValue("Cracha", QStringLiteral("0000000000000042"));
        console->tables().lista().setValue("Nome", QStringLiteral("ANA"));
        QVERIFY(console->tables().lista().post());
        m_operator.answers.enqueue(false);
        QVERIFY(!console->closeRequested());
        // Names and digests are both compared: a file added, removed or rewritten with other
        // content fails here.
        QCOMPARE(snapshot(m_dir->path()), before);
    }

    void settingsAndTablesSurviveARun()
    {
        {
            // The first run lives in its own scope, so the second console can have the values only
            // from the files.
            auto console = makeConsole();
            QVERIFY(console->start());
            console->windowShown();
            console->settings().setIndex(Key::cbTipoTeminal, 3);
            console->settings().setText(Key::edIP, QStringLiteral("10.0.0.7"));
            Table &sat = console->tables().listaSAT();
            sat.append();
            sat.setValue("Cracha", QStringLiteral("0000000000000099"));
            QVERIFY(sat.post());
            m_operator.answers.enqueue(true);
            QVERIFY(console->closeRequested());
        }
        auto console = makeConsole();
        QVERIFY(console->start());
        QCOMPARE(console->settings().index(Key::cbTipoTeminal), 3);
        QCOMPARE(console->settings().text(Key::edIP), QStringLiteral("10.0.0.7"));
        QCOMPARE(console->tables().listaSAT().recordCount(), 1);
        // The history had no entries in the first run and has none after loading.
        QCOMPARE(console->tables().historico().recordCount(), 0);
    }

    void damagedTableEndsTheStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");

        QTest::newRow("truncated list") << "Lista.xml" << QByteArray("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA>");
        QTest::newRow("garbage SAT list") << "ListaSAT.xml" << QByteArray("\x01\x02garbage\xff");
        // A file of zero bytes is damage, whereas a missing file is an ordinary first start.
        QTest::newRow("empty fingerprints") << "Digital.xml" << QByteArray();
    }

    void damagedTableEndsTheStart()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        // The value tells later whether the settings were read: empty after the failed start,
        // GUARDADO after the next one.
        const QByteArray config = "[CONFIGS]\r\nedMsg1=GUARDADO\r\n";
        QVERIFY(m_dir->write("Config.ini", config));
        QVERIFY(m_dir->write(file, content));

        auto console = makeConsole();
        QVERIFY(!console->start());
        // The operator is told which file, why, and where it went.
        const QString aside = path(file + ".danificado-20240315-140509");
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Erro"));
        QCOMPARE(m_operator.shown[0].icon, MessageIcon::Error);
        // This is a notice and not a question, so no answer is queued for it.
        QVERIFY(!m_operator.shown[0].question);
        const QString text = m_operator.shown[0].text;
        // The reason that follows the file's name is left open: only the start and the end of the
        // message are compared.
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível ler o arquivo %1.\nMotivo: %2: ")
                                     .arg(QDir::toNativeSeparators(path(file)), file)),
            qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("O arquivo foi movido para %1 e o programa será encerrado. "
                                              "Na próxima vez a tabela começará vazia.")
                                   .arg(QDir::toNativeSeparators(aside))),
            qPrintable(text));
        // The settings were not read, and the settings file is untouched.
        QCOMPARE(console->settings().text(Key::edMsg1), QString());
        QFile unchanged(path("Config.ini"));
        QVERIFY(unchanged.open(QIODevice::ReadOnly));
        QCOMPARE(unchanged.readAll(), config);
        // The damaged file was moved aside with its content, so the next start works.
        QVERIFY(!QFile::exists(path(file)));
        QFile moved(aside);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), content);

        // The damaged table is out of the way, so the same folder now starts and the settings
        // load.
        auto next = makeConsole();
        QVERIFY(next->start());
        QCOMPARE(next->settings().text(Key::edMsg1), QStringLiteral("GUARDADO"));
    }

    void damagedFileThatCannotBeMovedIsSaid()
    {
        QVERIFY(m_dir->write("ListaCad.xml", "<DATAPACKET>"));
        // The folder is locked after the file is written. Moving a file changes the folder and not
        // the file, so it fails here although the file itself can be read.
        ReadOnlyFolder readOnly(m_dir->path());
        // Some processes, such as one run as root, are not bound by folder permissions; for them
        // the move would succeed and the case would prove nothing.
        if (!readOnly.isEffective())
            QSKIP("this process can create files in a read-only folder");
        auto console = makeConsole();
        QVERIFY(!console->start());
        QVERIFY(QFile::exists(path("ListaCad.xml")));
        QCOMPARE(m_operator.shown.size(), 1);
        const QString text = m_operator.shown[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível ler o arquivo %1.\nMotivo: ")
                                     .arg(QDir::toNativeSeparators(path("ListaCad.xml")))),
            qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Também não foi possível movê-lo para %1 (")
                                   .arg(QDir::toNativeSeparators(path("ListaCad.xml.danificado-20240315-140509")))),
            qPrintable(text));
        // This ending asks the operator to act, because the same file would stop the next start
        // again.
        QVERIFY2(text.endsWith(QStringLiteral("O programa será encerrado; mova ou corrija o arquivo "
                                              "antes de iniciá-lo de novo.")),
            qPrintable(text));
    }

    // Config.ini as a site may find it: what the file holds, and the line and words of the
    // message about it (empty: a sound file, read as it is).
    void settingsFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("what");

        QTest::newRow("binary junk") << QByteArray("\x01\x02\x7Fjunk\xFF\xFE") << 1
                                     << "caractere de controle 0x01";
        QTest::newRow("a NUL inside a value")
            << QByteArray("[CONFIGS]\r\nedMsg1=OL\0A\r\n", 21) << 2 << "caractere nulo";
        QTest::newRow("UTF-16 text")
            << QByteArray("\xFF\xFE[\0C\0O\0N\0F\0I\0G\0S\0]\0\r\0\n\0", 24) << 1 << "caractere nulo";
        // Windows-1252 leaves 0x81 undefined. The two lines before it are sound, so the message
        // must count to 3.
        QTest::newRow("a byte Windows-1252 does not define")
            << QByteArray("[CONFIGS]\r\nedMsg1=OLA\r\nedMsg2=A\x81\r\n") << 3
            << "byte 0x81, que não é um caractere do Windows-1252";
        QTest::newRow("another file's text")
            << QByteArray("[CONFIGS]\r\nedMsg1=OLA\r\n<ROWDATA>\r\n") << 3
            << "a linha não é uma seção, um comentário nem uma chave=valor";
        QTest::newRow("a section without its bracket")
            << QByteArray("[CONFIGS\r\nedMsg1=OLA\r\n") << 1 << "seção sem \"]\"";
        QTest::newRow("old Mac line ends")
            << QByteArray("[CONFIGS]\redMsg1=OLA\r") << 1 << "caractere de controle 0x0D";
        // The line number 0 is not compared; the empty text alone marks a row as sound.
        QTest::newRow("sound: comments, blanks, tabs and an orphan key")
            << QByteArray("; by hand\r\norphan=1\r\n\r\n[CONFIGS]\r\n\tedMsg1 = OLA\r\n# old\r\n") << 0
            << QString();
        // 0xC1 is an accented A in Windows-1252. The file begins with a UTF-8 mark all the same,
        // which must not hide the section.
        QTest::newRow("sound: line feeds only, accents and a mark")
            << QByteArray("\xEF\xBB\xBF[CONFIGS]\nedMsg1=OL\xC1\n") << 0 << QString();
    }

    void settingsFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        QFETCH(QString, what);
        QVERIFY(m_dir->write("Config.ini", content));
        auto console = makeConsole();
        // Damaged settings do not end the start, unlike a damaged table: the console goes on with
        // its defaults.
        QVERIFY(console->start());
        // The defaults come from a second console that is never started and so has read no file.
        const QString defaults = makeConsole()->settings().text(Key::edMsg1);
        if (what.isEmpty()) {
            QVERIFY(m_operator.shown.isEmpty());
            // Only the beginning is compared, because the two sound files end the value
            // differently, one with A and one with the accented letter.
            QVERIFY(console->settings().text(Key::edMsg1).startsWith(QStringLiteral("OL")));
            return;
        }
        const QString aside = path("Config.ini.danificado-20240315-140509");
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].title, QStringLiteral("Configurações"));
        QCOMPARE(m_operator.shown[0].icon, MessageIcon::Warning);
        QCOMPARE(m_operator.shown[0].text,
            QStringLiteral("O arquivo de configurações %1 está danificado (linha %2: %3).\n"
                           "Ele foi guardado como %4; as configurações padrão estão em uso.")
                .arg(QDir::toNativeSeparators(path("Config.ini")))
                .arg(line)
                .arg(what, QDir::toNativeSeparators(aside)));
        // Nothing of it was read: the settings are those of a first start.
        QCOMPARE(console->settings().text(Key::edMsg1), defaults);
        QVERIFY(!QFile::exists(path("Config.ini")));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        // Closed here so that the same object can be opened again after the end and read from its
        // first byte.
        kept.close();

        // The end writes a sound file of the settings in use, and leaves the damaged one alone.
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        IniFile written;
        QVERIFY(written.load(path("Config.ini")));
        // load() and damage() are two checks: the first says that the file was read, the second
        // that its content is sound.
        QVERIFY(!written.damage());
        QCOMPARE(written.readString(u"CONFIGS", u"edMsg1", QStringLiteral("<none>")), defaults);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QCOMPARE(m_operator.shown.size(), 2); // and the closing question only
    }

    void damagedSettingsFileThatCannotBeMovedIsNeverWritten()
    {
        const QByteArray junk("[CONFIGS]\r\nedMsg1=\x01\x02\r\n");
        QVERIFY(m_dir->write("Config.ini", junk));
        ReadOnlyFolder readOnly(m_dir->path());
        if (!readOnly.isEffective())
            QSKIP("this process can create files in a read-only folder");
        auto console = makeConsole();
        // As with a file that can be moved, the console starts; what changes is that closing must
        // leave the file alone.
        QVERIFY(console->start());
        // The history cannot start in this folder either: it says so in a message of its own.
        QList<ScriptedOperator::Shown> aboutSettings;
        // Messages are picked by title, so this case does not depend on how many others come or in
        // which order.
        for (const ScriptedOperator::Shown &shown : std::as_const(m_operator.shown)) {
            if (shown.title == QStringLiteral("Configurações"))
                aboutSettings.append(shown);
        }
        QCOMPARE(aboutSettings.size(), 1);
        const QString text = aboutSettings[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("O arquivo de configurações %1 está danificado (linha 2: "
                                                "caractere de controle 0x01).\nNão foi possível guardá-lo como %2 (")
                                     .arg(QDir::toNativeSeparators(path("Config.ini")),
                                         QDir::toNativeSeparators(path("Config.ini.danificado-20240315-140509")))),
            qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("As configurações padrão estão em uso, e o arquivo não será "
                                              "gravado ao sair.")),
            qPrintable(text));
        // Its files are writable, so the end could write over it: it does not.
        console->settings().setText(Key::edMsg1, QStringLiteral("NOVO"));
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        QFile file(path("Config.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), junk);
    }

    void settingsFileDamagedWhileRunningIsKeptAsideAtTheEnd()
    {
        auto console = makeConsole();
        QVERIFY(console->start());
        // The length is needed, since a literal that starts with a zero byte would otherwise give
        // an empty array.
        const QByteArray junk("\0\0\0\0", 4);
        // The file is put there after the start, which found none. Closing therefore has to look
        // at what is on disk before it writes.
        QVERIFY(m_dir->write("Config.ini", junk));
        console->settings().setText(Key::edMsg1, QStringLiteral("NOVO"));
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        // The first message is the closing question, the second the notice about the file.
        QCOMPARE(m_operator.shown.size(), 2);
        QVERIFY(m_operator.shown[1].text.contains(QStringLiteral("(linha 1: caractere nulo)")));
        QFile kept(path("Config.ini.danificado-20240315-140509"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), junk);
        IniFile written;
        QVERIFY(written.load(path("Config.ini")));
        QVERIFY(!written.damage());
        // The new settings are saved in the same closing that moved the damaged file aside.
        QCOMPARE(written.readString(u"CONFIGS", u"edMsg1", {}), QStringLiteral("NOVO"));
    }

    // Another table's file in a table's place, or one that holds more than the table may: each
    // row is the file put there (written by a table of the console's own) and why it is refused.
    void foreignTableFileIsRefusedLikeADamagedOne_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason"); // empty: the file is the table's and loads

        // These tables belong to no console and serve only to produce files in the console's own
        // format.
        ConsoleTables tables;
        // Makes a file as a table would save it: creates the table empty, opens it, adds the rows
        // and reads the saved bytes back before the temporary folder goes. Rows differ in their
        // first field, 1 being "0000000000000001". If the file cannot be read the result is empty,
        // which the case rejects before using it.
        const auto written = [](Table &table, int rows) {
            table.createEmpty();
            table.open();
            for (int i = 1; i <= rows; ++i) {
                table.insert();
                table.setValue(table.fields().first().name, QString::number(i).rightJustified(16, u'0'));
                table.post();
            }
            QTemporaryDir dir;
            const QString at = dir.filePath(QStringLiteral("t.xml"));
            table.saveToFile(at);
            QFile file(at);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTest::newRow("the SAT list as the access list")
            << "Lista.xml" << written(tables.listaSAT(), 2)
            << "Lista.xml: os campos do arquivo (Cracha) são os de ListaSAT.xml: é o arquivo de outra tabela";
        QTest::newRow("the access list as the SAT list")
            << "ListaSAT.xml" << written(tables.lista(), 2)
            << "ListaSAT.xml: os campos do arquivo (Cracha, Nome, Estado, Linha1, Linha2, ExigeDigital, "
               "Retem) são os de Lista.xml: é o arquivo de outra tabela";
        QTest::newRow("the fingerprints as the offline list")
            << "ListaCad.xml" << written(tables.digitais(), 1)
            << "ListaCad.xml: os campos do arquivo (Cracha, Digital, Dedo) são os de Digital.xml: é o "
               "arquivo de outra tabela";
        // The expected reason stops after two of the table's fields, which is enough because the
        // message is compared by its beginning.
        QTest::newRow("a packet of fields of no table")
            << "Horarios.xml"
            << QByteArray("<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Foo\" "
                          "fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Foo=\"1\"/>"
                          "</ROWDATA></DATAPACKET>")
            << "Horarios.xml: nenhum campo do arquivo (Foo) é desta tabela, que tem 1PerEntIni, 1PerEntFim,";
        // The reported place is where the attribute fieldtype begins: 30 characters of opening
        // tags, 7 of "<FIELD " and 19 of the name with its space put it at column 57.
        QTest::newRow("a field of another type")
            << "Sinaleiro.xml"
            << QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Duracao\" fieldtype=\"string\" "
                          "WIDTH=\"2\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>")
            << "Sinaleiro.xml: linha 1, coluna 57: o campo Duracao é do tipo \"string\" no arquivo, mas a "
               "tabela o guarda como número inteiro";
        // One row above the limit of 10 is refused with both numbers named; the next row of the
        // table shows that exactly 10 still load.
        QTest::newRow("more rows than the access list holds")
            << "Lista.xml" << written(tables.lista(), AccessList::kMaxRows + 1)
            << "Lista.xml: o arquivo tem 11 registros, e a tabela guarda no máximo 10";
        QTest::newRow("the access list at its most") << "Lista.xml" << written(tables.lista(), AccessList::kMaxRows)
                                                     << QString();
        QTest::newRow("the SAT list in its place") << "ListaSAT.xml" << written(tables.listaSAT(), 3) << QString();
    }

    void foreignTableFileIsRefusedLikeADamagedOne()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // An empty file would be refused too, but for another reason, so a failed preparation must
        // stop the case here.
        QVERIFY(!content.isEmpty());
        const QByteArray config = "[CONFIGS]\r\nedMsg1=GUARDADO\r\n";
        QVERIFY(m_dir->write("Config.ini", config));
        QVERIFY(m_dir->write(file, content));
        auto console = makeConsole();
        if (reason.isEmpty()) {
            QVERIFY(console->start());
            QVERIFY(m_operator.shown.isEmpty());
            return;
        }
        // Expected warnings are announced before the start that causes them. QTest also fails the
        // case if one of them does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot load")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved the damaged file")));
        QVERIFY(!console->start());
        const QString aside = path(file + ".danificado-20240315-140509");
        QCOMPARE(m_operator.shown.size(), 1);
        const QString text = m_operator.shown[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Não foi possível ler o arquivo %1.\nMotivo: %2")
                                     .arg(QDir::toNativeSeparators(path(file)), reason)),
            qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("O arquivo foi movido para %1 e o programa será encerrado. "
                                              "Na próxima vez a tabela começará vazia.")
                                   .arg(QDir::toNativeSeparators(aside))),
            qPrintable(text));
        // Nothing of it is lost, and nothing else was touched.
        QVERIFY(!QFile::exists(path(file)));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QFile unchanged(path("Config.ini"));
        QVERIFY(unchanged.open(QIODevice::ReadOnly));
        QCOMPARE(unchanged.readAll(), config);
        // With the foreign file moved aside the folder starts again.
        QVERIFY(makeConsole()->start());
    }

    void loadingStopsAtTheFirstDamagedTable()
    {
        // Lista.xml loads first: the damaged time tables after it are never read.
        QVERIFY(m_dir->write("Lista.xml", "not a packet"));
        QVERIFY(m_dir->write("Horarios.xml", "not a packet either"));
        auto console = makeConsole();
        QVERIFY(!console->start());
        // Had this file been loaded too, it would have been moved aside; still being in its place
        // shows that it was not reached.
        QVERIFY(QFile::exists(path("Horarios.xml")));
    }

    void closingWhileRunningStopsCommunicationFirst()
    {
        auto console = makeConsole();
        QVERIFY(console->start());
        Settings &s = console->settings();
        // Index 1 selects the network interface, as the Ethernet mode checked below confirms.
        s.setIndex(Key::cbInterface, 1);
        s.setText(Key::edPortaTCP, QStringLiteral("0")); // any free port
        console->link().btIniciarClick();
        QVERIFY(console->link().isRunning());
        QVERIFY(console->link().state().mode == CommunicationState::Mode::Ethernet);
        // The interface cannot be changed while communication runs.
        QVERIFY(!s.isEnabled(Key::cbInterface));

        // Starts as true, so the check at the end also fails if the line is never logged.
        bool tablesSavedWhenStopped = true;
        // The slot runs while the line is being logged, so it sees the folder at the moment the
        // connections close, when no table may have been saved yet.
        connect(&console->trafficLog(), &TrafficLog::sent, this, [&](const QString &line) {
            if (line == QStringLiteral("Fechando conexões..."))
                tablesSavedWhenStopped = QFile::exists(path("Lista.xml"));
        });
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        QVERIFY(console->link().state().mode != CommunicationState::Mode::Ethernet);
        // The button offers to start again, so the closing went through the ordinary stop.
        QCOMPARE(s.text(Key::btIniciar), QStringLiteral("Iniciar Comunicação"));
        QVERIFY(!tablesSavedWhenStopped);
        QVERIFY(QFile::exists(path("Lista.xml")));
    }

    // A badge held by two rows of a list: closing names them and asks, "Não" first; No keeps
    // the window open with nothing written, Yes saves the lists as they are.
    void closingWithRepeatedBadgesAsks_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("saveAnyway");
        // The message names the list, the badge and both rows, counted from 1.
        QTest::newRow("access list, No") << "cdsLista" << "Cracha" << "Lista de Acesso: 0000000000000042 nas linhas 1 e 2." << false;
        QTest::newRow("access list, Yes") << "cdsLista" << "Cracha" << "Lista de Acesso: 0000000000000042 nas linhas 1 e 2." << true;
        QTest::newRow("offline list, No") << "cdsListaCad" << "Codigo" << "Lista Offline: 0000000000000042 nas linhas 1 e 2." << false;
        QTest::newRow("SAT list, Yes") << "cdsListaSAT" << "Cracha" << "Lista SAT: 0000000000000042 nas linhas 1 e 2." << true;
    }

    void closingWithRepeatedBadgesAsks()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QString, named);
        QFETCH(bool, saveAnyway);
        auto console = makeConsole();
        QVERIFY(console->start());
        Table &t = *console->tables().byName(table);
        // Two rows get the same badge, and posting takes both. The repetition is raised only at
        // closing.
        for (const char *name : { "ANA", "BIA" }) {
            QVERIFY(t.append());
            QVERIFY(t.setText(field, QStringLiteral("0000000000000042")));
            // The SAT list has no name field, so nothing is set there.
            if (table != u"cdsListaSAT")
                QVERIFY(t.setText("Nome", QLatin1String(name)));
            QVERIFY(t.post());
        }
        m_operator.answers.enqueue(true); // finalizar
        // The second answer is for the repeated badges, after the one that confirms the closing.
        m_operator.answers.enqueue(saveAnyway);
        // No means that closeRequested returns false and the window stays open.
        QCOMPARE(console->closeRequested(), saveAnyway);
        QCOMPARE(m_operator.shown.size(), 2);
        const ScriptedOperator::Shown &asked = m_operator.shown.at(1);
        QVERIFY(asked.question);
        QCOMPARE(asked.preselected, DefaultAnswer::No);
        QVERIFY2(asked.text.contains(named), qPrintable(asked.text));
        // The folder started empty, so the file exists only if this closing wrote it.
        QCOMPARE(QFile::exists(path(t.fileName())), saveAnyway);
    }

    void closingWhileStoppedOpensNothing()
    {
        auto console = makeConsole();
        QVERIFY(console->start());
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        // Closing a console that never communicated must not open the serial port on its way out.
        QVERIFY(!console->link().serialPortOpen(1));
        QCOMPARE(m_operator.shown.size(), 1); // only the question
    }

    void unwritableSettingsFileIsReported()
    {
        auto console = makeConsole();
        QVERIFY(console->start());
        // A folder of that name blocks writing even for a process that ignores permissions, so no
        // skip is needed. It is made after the start, which would otherwise meet it.
        QVERIFY(QDir().mkpath(path("Config.ini"))); // a folder takes the file's place
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested()); // the tables are safe: the program ends
        QCOMPARE(m_operator.shown.size(), 2);
        QCOMPARE(m_operator.shown[1].title, QStringLiteral("Erro"));
        QCOMPARE(m_operator.shown[1].text,
            QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path("Config.ini"))));
        QVERIFY(QFile::exists(path("Lista.xml")));
    }

    void readOnlyFolderWithWritableFilesCloses()
    {
        {
            // A first run creates the files. In a read-only folder files already there can be
            // written in place, but none can be added or renamed.
            auto first = makeConsole();
            QVERIFY(first->start());
            m_operator.answers.enqueue(true);
            QVERIFY(first->closeRequested());
        }
        // A new operator drops the first run's question, so the count below covers the second run
        // alone.
        m_operator = ScriptedOperator();
        auto console = makeConsole();
        QVERIFY(console->start());
        console->settings().setText(Key::edMsg1, QStringLiteral("NOVO"));
        Table &sat = console->tables().listaSAT();
        sat.append();
        sat.setValue("Cracha", QStringLiteral("0000000000000077"));
        QVERIFY(sat.post());

        // Locked only after the start, so the closing is the part that meets the read-only folder.
        ReadOnlyFolder readOnly(m_dir->path());
        if (!readOnly.isEffective())
            QSKIP("this process can create files in a read-only folder");
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        // No failure is reported, so every save found a way that needs no new file in the folder.
        QCOMPARE(m_operator.shown.size(), 1); // only the closing question
        QFile saved(path("ListaSAT.xml"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains("0000000000000077"));
        IniFile ini;
        QVERIFY(ini.load(path("Config.ini")));
        QCOMPARE(ini.readString(u"CONFIGS", u"edMsg1", QString()), QStringLiteral("NOVO"));
    }

    void unwritableTablesAreOfferedAgainInOneQuestion()
    {
        auto console = makeConsole();
        QVERIFY(console->start());
        // Folders take the place of two table files once the start is over, so loading is not
        // affected and only saving fails.
        QVERIFY(QDir().mkpath(path("ListaCad.xml")));
        QVERIFY(QDir().mkpath(path("Sinaleiro.xml")));
        const auto cannotWrite = [this](const char *file) {
            return QStringLiteral("%1: não foi possível gravar: ").arg(path(QLatin1String(file)));
        };
        // Yes: try again, after the operator freed one of the two names meanwhile.
        m_operator.answers.enqueue(true);
        // The three answers are Yes to closing, Yes to trying again and No to a second try.
        m_operator.answers.enqueue(true);
        m_operator.answers.enqueue(false);
        int questions = 0;
        // Called during each question. The second question is the first about the files, so one
        // name is freed before its Yes is acted on. The callback holds a reference to the local
        // counter; the new operator made by init drops it before another case runs.
        m_operator.whileAsked = [&] {
            if (++questions == 2)
                QDir(path("Sinaleiro.xml")).removeRecursively();
        };
        QVERIFY(console->closeRequested()); // No ends the program without the file
        // The closing question is not repeated; the two after it are the offers to try again.
        QCOMPARE(m_operator.shown.size(), 3);
        for (int i = 1; i <= 2; ++i) {
            const auto &asked = m_operator.shown[i];
            QCOMPARE(asked.title, QStringLiteral("Erro"));
            QCOMPARE(asked.icon, MessageIcon::Error);
            QVERIFY(asked.question);
            QVERIFY2(asked.text.startsWith(QStringLiteral("Não foi possível gravar:\n") + cannotWrite("ListaCad.xml")),
                qPrintable(asked.text));
            QVERIFY2(asked.text.endsWith(QStringLiteral("\n\nDeseja tentar de novo? Escolha Não para "
                                                        "finalizar o programa sem gravar esses arquivos.")),
                qPrintable(asked.text));
            // The first offer names both files, the second only the one still blocked.
            QCOMPARE(asked.text.contains(cannotWrite("Sinaleiro.xml")), i == 1);
        }
        // The freed name now holds a real file, so the second try did write it.
        QVERIFY(QFileInfo(path("Sinaleiro.xml")).isFile());
        QVERIFY(QFileInfo(path("ListaCad.xml")).isDir());
        // The settings are written all the same.
        QVERIFY(QFile::exists(path("Config.ini")));
    }

    void unpostedListRowIsPostedAtTheEnd_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("inserted") << true;
        QTest::newRow("edited") << false;
    }

    void unpostedListRowIsPostedAtTheEnd()
    {
        QFETCH(bool, inserting);
        auto console = makeConsole();
        QVERIFY(console->start());
        Table &lista = console->tables().lista();
        QVERIFY(lista.insert());
        // Typed as "8" but looked up below with 16 digits: posting fills the badge with zeros on
        // the left.
        lista.setValue("Cracha", QStringLiteral("8"));
        lista.setValue("Nome", QStringLiteral("ANTES"));
        QVERIFY(lista.post());
        if (inserting) {
            QVERIFY(lista.insert());
            lista.setValue("Cracha", QStringLiteral("42"));
        } else {
            // Editing reopens the row just posted, so the count stays at 1 and the badge at 8.
            QVERIFY(lista.edit());
        }
        // The row is left open on purpose; no post() follows, so the closing has to do it.
        lista.setValue("Nome", QStringLiteral("DEPOIS"));
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        // Posting the open row asks and reports nothing beyond the closing question.
        QCOMPARE(m_operator.shown.size(), 1);

        auto next = makeConsole();
        QVERIFY(next->start());
        Table &again = next->tables().lista();
        QCOMPARE(again.recordCount(), inserting ? 2 : 1);
        // Finding the badge also makes its row the current one, so the name read next belongs to
        // it.
        QVERIFY(next->accessList().locate(inserting ? QStringLiteral("0000000000000042") : QStringLiteral("0000000000000008")));
        QCOMPARE(again.text("Nome"), QStringLiteral("DEPOIS"));
    }

    void refusedListRowKeepsTheWindowOpen()
    {
        auto console = makeConsole();
        QVERIFY(console->start());
        Settings &s = console->settings();
        s.setIndex(Key::cbInterface, 1);
        s.setText(Key::edPortaTCP, QStringLiteral("0"));
        console->link().btIniciarClick();
        QVERIFY(console->link().isRunning());
        Table &lista = console->tables().lista();
        QVERIFY(lista.insert());
        // A badge without a name cannot be posted, which is what makes the closing fail.
        lista.setValue("Cracha", QStringLiteral("42"));
        m_operator.answers.enqueue(true);
        QVERIFY(!console->closeRequested());
        // The closing question, the refusal of the row, and the notice that the program stays
        // open.
        QCOMPARE(m_operator.shown.size(), 3);
        QCOMPARE(m_operator.shown[1].text, QStringLiteral("Informe o Nome!"));
        QCOMPARE(m_operator.shown[2].title, QStringLiteral("Atenção"));
        QCOMPARE(m_operator.shown[2].text,
            QStringLiteral("O registro em edição na Lista de Acesso não foi gravado. "
                           "Complete-o ou cancele-o antes de finalizar o programa."));
        // Nothing was stopped, saved or closed: the operator finishes the row.
        QVERIFY(console->link().isRunning());
        QVERIFY(!QFile::exists(path("Lista.xml")));
        QVERIFY(!QFile::exists(path("Config.ini")));
        // The row is still being inserted with what was typed, so the operator can complete it.
        QCOMPARE(lista.state(), Table::State::Insert);
        lista.setValue("Nome", QStringLiteral("ANA"));
        // The first answer was used up, and the second attempt asks again.
        m_operator.answers.enqueue(true);
        QVERIFY(console->closeRequested());
        QVERIFY(!console->link().isRunning());
    }

    void timeTablesPrepared_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("visible");

        // Gives "1.1" to "1.7" and "2.1" to "2.7": 14 rows, of which only the seven of table 1 are
        // visible.
        QStringList two;
        for (int table : { 1, 2 })
            for (int day = 1; day <= 7; ++day)
                two << QStringLiteral("%1.%2").arg(table).arg(day);
        QTest::newRow("two tables") << two << " 1 " << 7;
        QStringList tenth = two.mid(0, 7);
        for (int day = 1; day <= 7; ++day)
            tenth << QStringLiteral("10.%1").arg(day);
        // Matching on the first character alone would show all 14 rows, as "10.1" begins with 1
        // too.
        QTest::newRow("table 10 is not table 1") << tenth << " 1 " << 7;
        // Without seven rows no table is complete: the label stays at 0 and the six rows all
        // remain visible.
        QTest::newRow("fewer than seven rows") << two.mid(0, 6) << " 0 " << 6;
        QTest::newRow("no file rows") << QStringList() << " 0 " << 0;
    }

    void timeTablesPrepared()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, label);
        QFETCH(int, visible);
        QVERIFY(m_dir->write("Horarios.xml", horariosFile(numbers)));
        auto console = makeConsole();
        QVERIFY(console->start());
        QCOMPARE(console->settings().text(Key::lbNumTabela), label);
        // The count is of the rows in view, not of those in the file.
        QCOMPARE(console->tables().horarios().recordCount(), visible);
    }

    void choosers()
    {
        auto console = makeConsole();
        QVERIFY(console->start());
        m_operator.files.enqueue(path("novo.hex"));
        console->chooseFirmwareFile();
        QCOMPARE(console->settings().text(Key::edArquivo), QDir::toNativeSeparators(path("novo.hex")));
        // An empty optional stands for a cancelled chooser, which must leave the earlier choice in
        // place.
        m_operator.files.enqueue(std::nullopt);
        console->chooseFirmwareFile();
        QCOMPARE(console->settings().text(Key::edArquivo), QDir::toNativeSeparators(path("novo.hex")));

        m_operator.folders.enqueue(path("digitais"));
        console->chooseFingerprintFolder();
        QCOMPARE(console->settings().text(Key::edLocalBackup), QDir::toNativeSeparators(path("digitais")));
        // Three choosers were opened, the cancelled one included, and each began in the data
        // folder.
        QCOMPARE(m_operator.chooserFolders, QList<QString>({ m_dir->path(), m_dir->path(), m_dir->path() }));
    }

    void passwordLength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("five") << "12345" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("six digits") << "480917" << true;
        // Only the length decides, although the message speaks of digits: letters, spaces and
        // signs pass when there are six.
        QTest::newRow("six of anything") << "a b!c?" << true;
    }

    void passwordLength()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        auto console = makeConsole();
        // The rule reads the setting alone, so this console is never started.
        console->settings().setText(Key::edSenha, password);
        QCOMPARE(console->passwordLengthAccepted(), accepted);
        // An accepted password brings no message; a refused one brings exactly one.
        QCOMPARE(m_operator.shown.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(m_operator.shown[0].title, QStringLiteral("Atenção"));
            QCOMPARE(m_operator.shown[0].text, QStringLiteral("A senha deve conter 6 dígitos."));
            QCOMPARE(m_operator.shown[0].icon, MessageIcon::Information);
        }
    }

    void localAddressPrefersTheNetwork_data()
    {
        QTest::addColumn<QStringList>("resolved");
        QTest::addColumn<QString>("shown");
        QTest::newRow("loopback first") << QStringList { "127.0.1.1", "192.168.0.5" } << "192.168.0.5";
        QTest::newRow("IPv6 first") << QStringList { "fe80::1", "::1", "10.0.0.2" } << "10.0.0.2";
        // The first address that is neither loopback nor IPv6 is taken; the order given decides,
        // not the value.
        QTest::newRow("first of several") << QStringList { "172.16.1.1", "10.0.0.2" } << "172.16.1.1";
    }

    void localAddressPrefersTheNetwork()
    {
        QFETCH(QStringList, resolved);
        QFETCH(QString, shown);
        QList<QHostAddress> addresses;
        for (const QString &text : resolved)
            addresses.append(QHostAddress(text));
        // Takes a ready list of addresses, so no name is resolved and the result does not depend
        // on the machine.
        QCOMPARE(Console::localIPv4(addresses), shown);
    }

    void searchDegreeLabel_data()
    {
        QTest::addColumn<int>("degree");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0 << "- Desativado";
        // The rows stand at both ends of each range: 1 to 29, 30 to 69 and 70 to 99, with 0 on its
        // own.
        QTest::newRow("1") << 1 << "- Baixo";
        QTest::newRow("29") << 29 << "- Baixo";
        QTest::newRow("30") << 30 << "- Médio";
        QTest::newRow("69") << 69 << "- Médio";
        QTest::newRow("70") << 70 << "- Alto";
        QTest::newRow("99") << 99 << "- Alto";
    }

    void searchDegreeLabel()
    {
        QFETCH(int, degree);
        QFETCH(QString, label);
        auto console = makeConsole();
        // No row uses 50, so the next line is a real change of value in every row, even if the
        // degree equals the one the console began with.
        console->settings().setInteger(Key::edRevGrau, 50);
        console->settings().setInteger(Key::edRevGrau, degree);
        QCOMPARE(console->settings().text(Key::lbRevGrau), label);
    }
};

QTEST_GUILESS_MAIN(TestConsoleStartup)
#include "tst_consolestartup.moc"
