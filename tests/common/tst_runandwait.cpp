#include "ExecutaEAguarda.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/types.h>

namespace
{

constexpr int kTimeoutMs = 5000;
const QString kShell = QStringLiteral("/bin/sh");

// Waits (at most about 5 s, so a test can never hang on it) until the file named by $1 exists,
// then exits with $2; 99 when the file never came.
const QString kWaitForFlag = QStringLiteral(
    "i=0; while [ ! -e \"$1\" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done; "
    "[ -e \"$1\" ] && exit \"$2\"; exit 99");

QStringList waitForFlag(const QString &flag, int exitCode)
{
    return { QStringLiteral("-c"), kWaitForFlag, QStringLiteral("sh"), flag,
        QString::number(exitCode) };
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
        && file.setPermissions(permissions);
}

struct Results {
    QList<int> codes;
    ShellOpener::Done record()
    {
        return [this](int code) { codes.append(code); };
    }
};

struct FakeDesktop {
    bool answer = true;
    QList<QUrl> opened;
    ShellOpener::UrlOpener opener()
    {
        return [this](const QUrl &url) {
            opened.append(url);
            return answer;
        };
    }
};

constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPlain = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

class TestRunAndWait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void waitsForExitCode_data();
    void waitsForExitCode();
    void failuresGiveMinusOne_data();
    void failuresGiveMinusOne();
    void desktopOpener_data();
    void desktopOpener();
    void withoutWaitReportsStartRightAway();
    void workingFolder_data();
    void workingFolder();
    void eventLoopRunsWhileWaiting();
    void severalAtOnce();
    void destroyingKillsWaitedProgram();

private:
    QTemporaryDir m_dir;
};

void TestRunAndWait::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(kShell).isExecutable());
    QVERIFY(writeFile(m_dir.filePath("report.txt"), "a document", kPlain));
    QVERIFY(writeFile(m_dir.filePath("tool.sh"), "#!/bin/sh\nexit 4\n", kExecutable));
    // Marked executable but not a program the system can run.
    QVERIFY(writeFile(m_dir.filePath("broken.exe"), "MZ this is no program", kExecutable));
}

void TestRunAndWait::waitsForExitCode_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("parameters");
    QTest::addColumn<int>("expected");

    QTest::newRow("exit 3") << kShell << QStringList { "-c", "exit 3" } << 3;
    QTest::newRow("exit 0") << kShell << QStringList { "-c", "exit 0" } << 0;
    QTest::newRow("exit 255") << kShell << QStringList { "-c", "exit 255" } << 255;
    // Parameters travel as they are: no shell splits or expands them.
    QTest::newRow("parameters are not split")
        << kShell << QStringList { "-c", "[ \"$1\" = 'a b;$HOME' ] && exit 6", "sh", "a b;$HOME" }
        << 6;
    QTest::newRow("crash gives -1") << kShell << QStringList { "-c", "kill -9 $$" } << -1;
    QTest::newRow("script with its own interpreter") << "tool.sh" << QStringList {} << 4;
}

void TestRunAndWait::waitsForExitCode()
{
    QFETCH(QString, target);
    QFETCH(QStringList, parameters);
    QFETCH(int, expected);

    FakeDesktop desktop;
    ShellOpener shell(desktop.opener(), m_dir.path());
    Results results;
    shell.ExecutaEAguarda(target, parameters, true, results.record());
    QVERIFY(results.codes.isEmpty()); // never reported from inside the call
    QCOMPARE(shell.runningCount(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(results.codes.size(), 1, kTimeoutMs);
    QCOMPARE(results.codes.first(), expected);
    QCOMPARE(shell.runningCount(), 0);
    QVERIFY(desktop.opened.isEmpty());
}

void TestRunAndWait::failuresGiveMinusOne_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("wait");

    for (const bool wait : { true, false }) {
        const char *suffix = wait ? "wait" : "no wait";
        QTest::addRow("missing file, %s", suffix) << m_dir.filePath("missing.exe") << wait;
        QTest::addRow("missing relative file, %s", suffix) << "missing.exe" << wait;
        QTest::addRow("cannot be started, %s", suffix) << m_dir.filePath("broken.exe") << wait;
        QTest::addRow("empty target, %s", suffix) << "" << wait;
        // Only web addresses go to the desktop; it is not asked to handle anything else.
        QTest::addRow("other scheme, %s", suffix) << "ftp://127.0.0.1/file" << wait;
        QTest::addRow("address without host, %s", suffix) << "http://" << wait;
    }
}

void TestRunAndWait::failuresGiveMinusOne()
{
    QFETCH(QString, target);
    QFETCH(bool, wait);

    FakeDesktop desktop;
    ShellOpener shell(desktop.opener(), m_dir.path());
    Results results;
    shell.ExecutaEAguarda(target, { QStringLiteral("x") }, wait, results.record());
    QVERIFY(results.codes.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(results.codes.size(), 1, kTimeoutMs);
    QCOMPARE(results.codes.first(), -1);
    QVERIFY(desktop.opened.isEmpty());
    QCOMPARE(shell.runningCount(), 0);
}

void TestRunAndWait::desktopOpener_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("wait");
    QTest::addColumn<QUrl>("expectedUrl");
    QTest::addColumn<int>("expected");

    const QUrl page(QStringLiteral("http://127.0.0.1/setup.html"));
    const QUrl document = QUrl::fromLocalFile(m_dir.filePath("report.txt"));
    const QUrl folder = QUrl::fromLocalFile(m_dir.path());
    for (const bool wait : { true, false }) {
        const char *suffix = wait ? "wait" : "no wait";
        QTest::addRow("address opened, %s", suffix) << page.toString() << true << wait << page << 0;
        QTest::addRow("address refused, %s", suffix)
            << page.toString() << false << wait << page << -1;
        QTest::addRow("document opened, %s", suffix)
            << m_dir.filePath("report.txt") << true << wait << document << 0;
        QTest::addRow("document refused, %s", suffix)
            << m_dir.filePath("report.txt") << false << wait << document << -1;
    }
    // The finder builds "Http://" addresses.
    QTest::newRow("scheme in any case")
        << "Http://127.0.0.1" << true << true << QUrl(QStringLiteral("http://127.0.0.1")) << 0;
    QTest::newRow("https") << "https://127.0.0.1:8443/x?y=1" << true << true
                           << QUrl(QStringLiteral("https://127.0.0.1:8443/x?y=1")) << 0;
    QTest::newRow("relative document from the working folder")
        << "report.txt" << true << true << document << 0;
    QTest::newRow("file address") << document.toString() << true << true << document << 0;
    QTest::newRow("folder") << m_dir.path() << true << false << folder << 0;
}

void TestRunAndWait::desktopOpener()
{
    QFETCH(QString, target);
    QFETCH(bool, answer);
    QFETCH(bool, wait);
    QFETCH(QUrl, expectedUrl);
    QFETCH(int, expected);

    FakeDesktop desktop;
    desktop.answer = answer;
    ShellOpener shell(desktop.opener(), m_dir.path());
    Results results;
    shell.ExecutaEAguarda(target, { QStringLiteral("ignored") }, wait, results.record());
    QVERIFY(results.codes.isEmpty());

    QTRY_COMPARE_WITH_TIMEOUT(results.codes.size(), 1, kTimeoutMs);
    QCOMPARE(results.codes.first(), expected);
    QCOMPARE(desktop.opened, QList<QUrl>({ expectedUrl }));
    QCOMPARE(shell.runningCount(), 0);
}

void TestRunAndWait::withoutWaitReportsStartRightAway()
{
    FakeDesktop desktop;
    ShellOpener shell(desktop.opener(), m_dir.path());
    Results results;
    const QString flag = m_dir.filePath("nowait.flag");

    // The program keeps running until the flag appears, yet the start is reported at once and
    // with 0, not with the exit code 3 it will end with.
    QElapsedTimer clock;
    clock.start();
    shell.ExecutaEAguarda(kShell, waitForFlag(flag, 3), false, results.record());
    QVERIFY(results.codes.isEmpty());
    QCOMPARE(shell.runningCount(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(results.codes.size(), 1, kTimeoutMs);
    QCOMPARE(results.codes.first(), 0);
    QVERIFY(!QFileInfo::exists(flag));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(desktop.opened.isEmpty());

    QVERIFY(touch(flag)); // lets the detached program end
}

void TestRunAndWait::workingFolder_data()
{
    QTest::addColumn<bool>("ownFolder");
    QTest::addColumn<bool>("wait");

    QTest::newRow("given folder, wait") << true << true;
    QTest::newRow("given folder, no wait") << true << false;
    QTest::newRow("application folder, wait") << false << true;
    QTest::newRow("application folder, no wait") << false << false;
}

void TestRunAndWait::workingFolder()
{
    QFETCH(bool, ownFolder);
    QFETCH(bool, wait);

    const QString folder = ownFolder ? m_dir.path() : QCoreApplication::applicationDirPath();
    const QString expected = QFileInfo(folder).canonicalFilePath();
    QVERIFY(!expected.isEmpty());
    // Run from somewhere else, so the folder cannot come from this process by accident.
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
    const QString output = m_dir.filePath(QStringLiteral("pwd-%1-%2.txt").arg(ownFolder).arg(wait));

    FakeDesktop desktop;
    ShellOpener shell(desktop.opener(), ownFolder ? m_dir.path() : QString());
    Results results;
    // Written under another name and renamed, so the file never appears half written.
    shell.ExecutaEAguarda(kShell,
        { "-c", "pwd -P > \"$1.tmp\" && mv \"$1.tmp\" \"$1\" && exit 7", "sh", output }, wait,
        results.record());
    QTRY_COMPARE_WITH_TIMEOUT(results.codes.size(), 1, kTimeoutMs);
    QCOMPARE(results.codes.first(), wait ? 7 : 0);

    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(output), kTimeoutMs);
    QFile file(output);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(file.readAll().trimmed()), expected);
}

void TestRunAndWait::eventLoopRunsWhileWaiting()
{
    FakeDesktop desktop;
    ShellOpener shell(desktop.opener(), m_dir.path());
    Results results;
    const QString flag = m_dir.filePath("loop.flag");

    // The program only ends once the ticking timer has made the flag: the result can only
    // arrive if events keep flowing while the operation waits.
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(20);
    connect(&ticker, &QTimer::timeout, this, [&] {
        if (++ticks == 3)
            touch(flag);
    });
    ticker.start();

    shell.ExecutaEAguarda(kShell, waitForFlag(flag, 5), true, results.record());
    QTRY_COMPARE_WITH_TIMEOUT(results.codes.size(), 1, kTimeoutMs);
    QCOMPARE(results.codes.first(), 5);
    QVERIFY(ticks >= 3);
}

void TestRunAndWait::severalAtOnce()
{
    FakeDesktop desktop;
    ShellOpener shell(desktop.opener(), m_dir.path());
    QMap<QString, int> results;
    const auto record = [&results](const QString &name) {
        return [&results, name](int code) { results.insert(name, code); };
    };
    const QString flag = m_dir.filePath("several.flag");

    shell.ExecutaEAguarda(kShell, { "-c", "exit 3" }, true, record("three"));
    shell.ExecutaEAguarda(kShell, waitForFlag(flag, 4), true, record("held"));
    shell.ExecutaEAguarda(kShell, { "-c", "exit 5" }, true, record("five"));
    shell.ExecutaEAguarda(QStringLiteral("http://127.0.0.1/"), {}, true, record("page"));
    QCOMPARE(shell.runningCount(), 3);

    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, kTimeoutMs);
    QCOMPARE(results.value("three"), 3);
    QCOMPARE(results.value("five"), 5);
    QCOMPARE(results.value("page"), 0);
    QVERIFY(!results.contains("held"));
    QCOMPARE(shell.runningCount(), 1);

    QVERIFY(touch(flag));
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 4, kTimeoutMs);
    QCOMPARE(results.value("held"), 4);
    QCOMPARE(shell.runningCount(), 0);
}

void TestRunAndWait::destroyingKillsWaitedProgram()
{
    FakeDesktop desktop;
    auto shell = std::make_unique<ShellOpener>(desktop.opener(), m_dir.path());
    Results results;
    const QString pidFile = m_dir.filePath("child.pid");

    // exec keeps the pid: the process that writes it is the one that was started.
    shell->ExecutaEAguarda(kShell,
        { "-c", "echo $$ > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"; exec sleep 30", "sh", pidFile },
        true, results.record());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), kTimeoutMs);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    bool ok = false;
    const pid_t pid = file.readAll().trimmed().toInt(&ok);
    QVERIFY(ok && pid > 0);
    QCOMPARE(::kill(pid, 0), 0);

    QElapsedTimer clock;
    clock.start();
    shell.reset();
    QVERIFY(clock.elapsed() < ShellOpener::kKillWaitMs);
    QVERIFY(results.codes.isEmpty());
    // Killed and reaped: the pid no longer names a process.
    QCOMPARE(::kill(pid, 0), -1);
    QCOMPARE(errno, ESRCH);
}

QTEST_GUILESS_MAIN(TestRunAndWait)
#include "tst_runandwait.moc"
