// "Verif. IP no Terminal": the finder beside the console is started and not waited for.
#include "maint/FinderLauncher.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

// A shell script under the finder's file name stands in for the real program, in a temporary
// folder given to the launcher as the program folder.
class TestFinderLauncher : public QObject {
    Q_OBJECT

private slots:
    void startsTheFinderWithoutWaiting()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Marks that it ran, then stays a while: the button must not wait for it.
        QFile finder(folder.filePath(FinderLauncher::finderFileName()));
        QVERIFY(finder.open(QIODevice::WriteOnly));
        // The script writes its argument count into ran.txt beside itself, then sleeps for a
        // second, so a launcher that waited would be noticed.
        finder.write("#!/bin/sh\nhere=$(dirname \"$0\")\nprintf '%s' \"$#\" > \"$here/ran.txt\"\nsleep 1\n");
        // Closing writes the buffered script to the disk before it is started.
        finder.close();
        QVERIFY(finder.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        FinderLauncher launcher;
        launcher.setProgramFolder(folder.path());
        QElapsedTimer took;
        took.start();
        QVERIFY(launcher.btnIPColetorClick());
        // The limit lies under the script's sleep of one second: a launcher that waited for the
        // end would need at least 1000 ms.
        QVERIFY(took.elapsed() < 900);
        // Waits for contents and not just for the file, because the shell creates it empty before
        // printf writes to it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder.filePath("ran.txt")).size() > 0, 5000);
        QFile ran(folder.filePath("ran.txt"));
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(ran.readAll(), QByteArray("0")); // no arguments
    }

    void missingFinderIsIgnored()
    {
        QTemporaryDir folder;
        FinderLauncher launcher;
        launcher.setProgramFolder(folder.path());
        QVERIFY(!launcher.btnIPColetorClick());
        // The path is still put together when no file is there.
        QCOMPARE(launcher.finderPath(), folder.filePath(FinderLauncher::finderFileName()));
    }

    void notExecutableIsNotStarted()
    {
        QTemporaryDir folder;
        QFile finder(folder.filePath(FinderLauncher::finderFileName()));
        QVERIFY(finder.open(QIODevice::WriteOnly));
        // The file exists under the right name but has no execute permission, so existence alone
        // must not be enough.
        finder.write("not a program");
        finder.close();
        FinderLauncher launcher;
        launcher.setProgramFolder(folder.path());
        QVERIFY(!launcher.btnIPColetorClick());
    }
};

QTEST_MAIN(TestFinderLauncher)
#include "tst_finderlauncher.moc"
