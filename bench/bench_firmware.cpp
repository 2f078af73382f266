// Timing harness for the firmware upload (not a test): a 256 KB HEX file, about 7,000 lines
// (KB=64 in the environment: 64 KB, a quarter of them), sent to the simulator's loader over loopback TCP by the console's update ("Firmware
// Direto", the upload alone), against a bare blocking loop that sends the same lines and
// waits for the same answer after each. The loader runs in a thread of its own in both, so
// the only difference is the console's side. Goal: the update within 1.2 times the loop.
#include "Clock.h"
#include "FirmwareLoader.h"
#include "SilentOperator.h"
#include "link/LinkReceiver.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "maint/FirmwareUpdate.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{

// KB=64 in the environment for a smaller file.
const qint64 kFileBytes = (qEnvironmentVariableIntValue("KB") > 0 ? qEnvironmentVariableIntValue("KB") : 256) * 1024;
constexpr int kDataBytesPerRecord = 12;
constexpr int kRounds = 15;
constexpr int kLimitMs = 120000;

QByteArray record(int address, int type, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8 & 0xFF));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    quint8 sum = 0;
    for (const char b : std::as_const(bytes))
        sum += quint8(b);
    bytes.append(char(quint8(-sum)));
    return ':' + bytes.toHex().toUpper();
}

QList<QByteArray> image()
{
    QList<QByteArray> lines;
    qint64 size = 0;
    for (int address = 0; size < kFileBytes; address += kDataBytesPerRecord) {
        QByteArray data;
        for (int i = 0; i < kDataBytesPerRecord; ++i)
            data.append(char((address * 31 + i * 7) & 0xFF));
        lines.append(record(address & 0xFFFF, 0, data));
        size += lines.last().size() + 2;
    }
    lines.append(":00000001FF");
    return lines;
}

// Ordinary communication is stopped during the update: nothing reaches this.
class NullReceiver final : public LinkReceiver
{
public:
    void ProcessaMensagem(const QString &, int) override { }
    void RecebeColeta(int, const QByteArray &) override { }
    void RecebeLista(int, const QByteArray &) override { }
    void RecebeSinaleiros(int, const QByteArray &) override { }
    void RecebeHorarios(int, const QByteArray &) override { }
    void RecebeListaSAT(int, const QByteArray &) override { }
    void VerificaDigital(int, int, const QByteArray &, quint16) override { }
    void GravaDigitalTerminal(int, const QString &, const QString &) override { }
    void collectionEnded(int) override { }
};

// Processor time of the calling thread, in microseconds: what the code costs, whatever else
// the machine is doing.
qint64 threadMicroseconds()
{
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

qint64 g_cpuUpdate = 0;
qint64 g_cpuLoop = 0;

// The loader in a thread of its own, waiting for lines on a loopback port.
struct LoaderThread {
    QThread thread;
    FirmwareLoader *loader = new FirmwareLoader;
    quint16 port = 0;

    LoaderThread()
    {
        loader->setWaitingForLines(true);
        loader->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, loader, &QObject::deleteLater);
        thread.start();
        QMetaObject::invokeMethod(
            loader,
            [this] {
                loader->reset();
                loader->listenTcp(QHostAddress::LocalHost, 0);
                port = loader->tcpPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~LoaderThread()
    {
        thread.quit();
        thread.wait();
    }
    int accepted()
    {
        int count = 0;
        QMetaObject::invokeMethod(
            loader, [this, &count] { count = int(loader->acceptedLines().size()); },
            Qt::BlockingQueuedConnection);
        return count;
    }
};

qint64 consoleUpdate(const QString &path, int lines)
{
    LoaderThread loader;
    Settings settings;
    SilentOperator op;
    TrafficLog log;
    SystemClock clock;
    NullReceiver receiver;
    TerminalLink link { (SettingsCatalog::declareAll(settings), settings), op, log, clock,
        receiver };
    FirmwareUpdate update { settings, link, op, log, clock };
    settings.setIndex(Key::cbInterface, 1);
    settings.setText(Key::edIP, QStringLiteral("127.0.0.1"));
    settings.setText(Key::edPortaTeminal, QString::number(loader.port));
    settings.setText(Key::edArquivo, path);

    // The upload alone: the file check, the connection and its fixed pause come before it.
    QElapsedTimer timer;
    qint64 ms = -1;
    qint64 cpu = 0;
    QObject::connect(&update, &FirmwareUpdate::uploadStarted, &update, [&timer, &cpu] {
        timer.start();
        cpu = threadMicroseconds();
    });
    QObject::connect(&update, &FirmwareUpdate::uploadEnded, &update, [&timer, &ms, &cpu] {
        ms = timer.elapsed();
        g_cpuUpdate += threadMicroseconds() - cpu;
    });
    // The program's own event loop, as it runs in the window.
    QEventLoop loop;
    QObject::connect(&update, &FirmwareUpdate::runningChanged, &loop, [&loop](bool running) {
        if (!running)
            loop.quit();
    });
    QTimer::singleShot(kLimitMs, &loop, &QEventLoop::quit);
    update.Button2Click();
    if (update.isRunning())
        loop.exec();
    if (loader.accepted() != lines)
        std::fprintf(stderr, "update: the loader took %d of %d lines\n", loader.accepted(), lines);
    return ms;
}

// The floor: connect, then for each line write it and block until its answer is complete.
qint64 bareLoop(const QList<QByteArray> &lines)
{
    LoaderThread loader;
    QElapsedTimer timer;
    timer.start();
    const qint64 cpu = threadMicroseconds();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, loader.port);
    if (!socket.waitForConnected(5000))
        return -1;
    for (const QByteArray &line : lines) {
        socket.write(line + '\r');
        QByteArray answer;
        while (!(answer.size() >= 3 || (answer.size() >= 2 && answer.at(1) == 0x11))) {
            if (!socket.waitForReadyRead(5000))
                return -1;
            answer += socket.readAll();
        }
    }
    const qint64 ms = timer.elapsed();
    g_cpuLoop += threadMicroseconds() - cpu;
    socket.disconnectFromHost();
    if (loader.accepted() != lines.size())
        std::fprintf(stderr, "loop: the loader took %d of %lld lines\n", loader.accepted(),
            static_cast<long long>(lines.size()));
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QList<QByteArray> lines = image();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("firmware.hex"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(lines.join("\r\n") + "\r\n");
    file.close();
    std::printf("file: %lld bytes, %lld lines\n", static_cast<long long>(QFileInfo(path).size()),
        static_cast<long long>(lines.size()));

    QList<qint64> update;
    QList<qint64> loop;
    for (int round = 0; round < kRounds; ++round) {
        loop.append(bareLoop(lines));
        update.append(consoleUpdate(path, int(lines.size())));
        std::printf("round %d: bare loop %lld ms, console update %lld ms\n", round + 1,
            static_cast<long long>(loop.last()), static_cast<long long>(update.last()));
    }
    std::sort(update.begin(), update.end());
    std::sort(loop.begin(), loop.end());
    // The machine is shared: the fastest round shows what the code costs, the median what a
    // busy machine makes of it.
    const auto report = [](const char *what, qint64 u, qint64 l) {
        std::printf("%s: bare loop %lld ms, console update %lld ms, ratio %.2f (goal <= 1.20)\n",
            what, static_cast<long long>(l), static_cast<long long>(u),
            l > 0 ? double(u) / double(l) : 0.0);
    };
    report("fastest", update.first(), loop.first());
    report("median", update.at(kRounds / 2), loop.at(kRounds / 2));
    std::printf("processor time of the sending thread per line: bare loop %.1f us, console "
                "update %.1f us\n",
        double(g_cpuLoop) / kRounds / double(lines.size()),
        double(g_cpuUpdate) / kRounds / double(lines.size()));
    return 0;
}
