// Timing harness for the one-to-many fingerprint search (not a test): a terminal's finger
// against 1,000 and 10,000 stored templates, the match being the last row or none at all,
// so every stored template is compared. The store's text is converted once before the
// searches; a search right after a new row reads the rows again and converts that row.
#include "Clock.h"
#include "SilentOperator.h"
#include "SimulatedFinger.h"
#include "shell/Console.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 30;

QByteArray image(quint32 finger)
{
    QByteArray bytes = SimulatedFinger::capture(finger, 2);
    quint32 sum = 0;
    for (char c : std::as_const(bytes))
        sum += static_cast<uchar>(c);
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>(sum >> (8 * i)));
    bytes.append('\0');
    bytes.append(QByteArray(5, '\xFF')); // the link's 394-byte image
    return bytes;
}

double median(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void run(int stored)
{
    QTemporaryDir dir;
    SilentOperator op;
    SystemClock clock;
    Console console(dir.path(), op, clock);
    if (!console.start())
        return;
    Table &digitais = console.tables().digitais();
    digitais.disableControls();
    for (int i = 1; i <= stored; ++i) {
        digitais.append();
        digitais.setValue(QStringLiteral("Cracha"), QString::number(i).rightJustified(16, u'0'));
        digitais.setValue(QStringLiteral("Digital"),
            QString::fromLatin1(SimulatedFinger::capture(quint32(i), 1).toHex().toUpper()));
        digitais.post();
    }
    digitais.enableControls();
    FingerprintVerification &verification = console.fingerprints().verification();
    const QByteArray last = image(quint32(stored));
    const QByteArray absent = image(quint32(stored + 1));

    QElapsedTimer timer;
    timer.start();
    console.fingerprints().templates().entries();
    const double firstMs = timer.nsecsElapsed() / 1e6;
    std::vector<double> lastMs;
    std::vector<double> absentMs;
    for (int round = 0; round < kRounds; ++round) {
        console.dispatcher().access().pending(1) = PendingAccess();
        timer.restart();
        verification.VerificaDigital(1, 1, last, 389);
        lastMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        verification.VerificaDigital(1, 1, absent, 389);
        absentMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    // One more row, as after an enrolment: the next search reads the rows again.
    digitais.append();
    digitais.setValue(QStringLiteral("Cracha"), QStringLiteral("9999999999999999"));
    digitais.setValue(QStringLiteral("Digital"),
        QString::fromLatin1(SimulatedFinger::capture(quint32(stored + 2), 1).toHex().toUpper()));
    digitais.post();
    console.dispatcher().access().pending(1) = PendingAccess();
    timer.restart();
    verification.VerificaDigital(1, 1, last, 389);
    const double afterChangeMs = timer.nsecsElapsed() / 1e6;
    std::printf("%6d templates: store converted in %.2f ms; then median %.2f ms "
                "(match in the last row), %.2f ms (no match); %.2f ms right after a new row\n",
        stored, firstMs, median(lastMs), median(absentMs), afterChangeMs);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("(no terminal is connected: the operator's messages about each reply follow)\n");
    for (int stored : { 1000, 10000 })
        run(stored);
    return 0;
}
