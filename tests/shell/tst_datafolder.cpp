// Where the console keeps its files: beside the program when it may write there, in the
// user's data folder when it may not (an installed copy), in the folder the command line names
// above all.
#include "ReadOnlyFolder.h"
#include "shell/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The messages of the data folder's logging category, to count what a choice says.
QStringList g_logged;
QtMessageHandler g_previousHandler = nullptr;

void recordDataFolderMessages(
    QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (qstrcmp(context.category, "zpt.shell.datafolder") == 0)
        g_logged << text;
    else
        g_previousHandler(type, context, text);
}

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        g_logged.clear();
        g_previousHandler = qInstallMessageHandler(recordDataFolderMessages);
    }

    void cleanup() { qInstallMessageHandler(g_previousHandler); }

    void choiceFollowsTheProgramFolder_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("programWritable");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("inUserFolder");

        QTest::newRow("writable program folder: beside the program")
            << QString() << true << "/opt/zpt" << false;
        QTest::newRow("read-only program folder: the user's folder")
            << QString() << false << "/home/ana/.local/share/zpt2config" << true;
        QTest::newRow("named folder wins over a writable program folder")
            << "/srv/zpt" << true << "/srv/zpt" << false;
        QTest::newRow("named folder wins over a read-only program folder")
            << "/srv/zpt" << false << "/srv/zpt" << false;
        QTest::newRow("named folder given relative is made absolute")
            << "dados" << false << QDir::current().absoluteFilePath("dados") << false;
    }

    void choiceFollowsTheProgramFolder()
    {
        QFETCH(QString, given);
        QFETCH(bool, programWritable);
        QFETCH(QString, expected);
        QFETCH(bool, inUserFolder);

        QStringList asked;
        const auto choice = DataFolder::choose(given, QStringLiteral("/opt/zpt"),
            QStringLiteral("/home/ana/.local/share/zpt2config"),
            [&](const QString &folder) {
                asked << folder;
                return programWritable;
            });
        QCOMPARE(choice.path, expected);
        QCOMPARE(choice.inUserFolder, inUserFolder);
        // A named folder is used as it is: the program folder is not even tried.
        QCOMPARE(asked, given.isEmpty() ? QStringList { "/opt/zpt" } : QStringList {});
        // The fall-back is said once, naming both folders; the usual cases say nothing.
        if (inUserFolder) {
            QCOMPARE(g_logged.size(), 1);
            QVERIFY2(g_logged[0].contains("/opt/zpt")
                    && g_logged[0].contains("/home/ana/.local/share/zpt2config"),
                qPrintable(g_logged[0]));
        } else {
            QCOMPARE(g_logged, QStringList {});
        }
    }

    void withoutAUserFolderTheProgramFolderStays()
    {
        const auto choice = DataFolder::choose(
            {}, QStringLiteral("/usr/bin"), {}, [](const QString &) { return false; });
        QCOMPARE(choice.path, QStringLiteral("/usr/bin"));
        QVERIFY(!choice.inUserFolder);
    }

    void writableFolderIsFoundByTrying()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(DataFolder::isWritableFolder(dir.path()));
        // The probe leaves nothing behind in the program's folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {});
    }

    void folderThatTakesNoFileIsNotWritable_data()
    {
        QTest::addColumn<QString>("below");
        QTest::newRow("missing folder") << "nao-existe";
        QTest::newRow("path below a regular file") << "arquivo/bin";
    }

    void folderThatTakesNoFileIsNotWritable()
    {
        QFETCH(QString, below);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("arquivo"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!DataFolder::isWritableFolder(dir.filePath(below)));
    }

    // The installed copy: the program's folder is there but read-only, and the data goes to
    // the user's folder.
    void readOnlyProgramFolderSendsTheDataToTheUserFolder()
    {
        QTemporaryDir program;
        QTemporaryDir user;
        QVERIFY(program.isValid() && user.isValid());
        QString programFolder = program.path();
        ReadOnlyFolder readOnly(programFolder);
        if (!readOnly.isEffective()) {
            // Privileged beyond the permission bits: nobody can create a file below a regular
            // file, so that stands in for the read-only folder.
            qInfo("read-only folders take files here; using a folder below a regular file");
            QFile file(program.filePath("arquivo"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            programFolder = file.fileName() + "/bin";
        }
        QVERIFY(!DataFolder::isWritableFolder(programFolder));
        const auto choice = DataFolder::choose({}, programFolder, user.path());
        QCOMPARE(choice.path, user.path());
        QVERIFY(choice.inUserFolder);
        QCOMPARE(g_logged.size(), 1);
    }

    void writableProgramFolderKeepsTheDataBesideTheProgram()
    {
        QTemporaryDir program;
        QTemporaryDir user;
        QVERIFY(program.isValid() && user.isValid());
        const auto choice = DataFolder::choose({}, program.path(), user.path());
        QCOMPARE(choice.path, program.path());
        QVERIFY(!choice.inUserFolder);
        QCOMPARE(g_logged, QStringList {});
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
