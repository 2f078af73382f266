// A terminal's fingerprint data as the console's verification and terminal enrolment take it:
// any bytes and any byte count, against a small store whose templates are real simulated
// fingers, with or without a pending badge.
//
// Input: the first byte chooses the case (bit 0: an enrolment is pending; bits 1-2: the pending
// badge - none, "0000000000000000", a stored badge, a badge without templates); the rest is
// the data, at most the 394 bytes of the byte image, and its count is the number of bytes given.
//
// Properties: no sanitizer finding; no matcher is left open; a block whose checksum is wrong
// never adds a row to the store, nor an enrolment for no badge (empty or 0), and at most one
// row is added in any case; the verification
// writes at most one history row.

#include "Clock.h"
#include "FuzzSupport.h"
#include "Packets.h"
#include "SimulatedFinger.h"
#include "bio/Checksum.h"
#include "QuietOperator.h"
#include "shell/Console.h"

#include <QCoreApplication>

#include <cstdint>

namespace {

const QString kBadges[] = { QString(), QStringLiteral("0000000000000000"),
    QStringLiteral("0000000000012345"), QStringLiteral("0000000000099999") };

struct World {
    QTemporaryDir folder;
    QuietOperator op;
    FixedClock clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 6)) };
    Console console { folder.path(), op, clock };

    World()
    {
        if (!console.start())
            fuzzFail(QStringLiteral("the console did not start"));
        Table &list = console.tables().lista();
        list.insert();
        list.setValue(QStringLiteral("Cracha"), kBadges[2]);
        list.setValue(QStringLiteral("Nome"), QStringLiteral("FULANO"));
        list.setValue(QStringLiteral("Estado"), QStringLiteral("Liberado"));
        list.post();
    }

    void resetStore()
    {
        Table &digitais = console.tables().digitais();
        digitais.emptyTable();
        for (quint32 finger = 1; finger <= 3; ++finger) {
            digitais.append();
            digitais.setValue(QStringLiteral("Cracha"),
                finger == 3 ? QStringLiteral("0000000000055555") : kBadges[2]);
            digitais.setValue(QStringLiteral("Digital"),
                QString::fromLatin1(SimulatedFinger::capture(finger, 1).toHex().toUpper()));
            digitais.post();
        }
    }
};

World &world()
{
    static int argc = 1;
    static char name[] = "fuzz_fingerprint";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    static World w;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    quietQtMessages();
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    World &w = world();
    w.resetStore();
    w.console.tables().historico().emptyTable();
    const bool enrolment = data[0] & 1;
    w.console.dispatcher().access().pending(1) = PendingAccess();
    w.console.dispatcher().access().pending(1).badge = kBadges[(data[0] >> 1) & 3];

    QByteArray received(reinterpret_cast<const char *>(data + 1),
        static_cast<qsizetype>(std::min<std::size_t>(size - 1, kFingerprintImageSize)));
    const int count = static_cast<int>(received.size());
    const bool good = Checksum(received, count);
    Table &digitais = w.console.tables().digitais();
    const int rowsBefore = digitais.recordCount();
    FingerprintVerification &verification = w.console.fingerprints().verification();
    const QString badge = kBadges[(data[0] >> 1) & 3];
    const bool somebody = !badge.isEmpty() && badge != QLatin1String("0000000000000000");
    if (enrolment) {
        verification.GravaDigitalTerminal(1, badge, QString::fromLatin1(received.toHex().toUpper()));
    } else {
        QByteArray image;
        const quint16 converted = HexParaBytes(QString::fromLatin1(received.toHex()), image);
        verification.VerificaDigital(1, 1, image, converted);
        if (w.console.tables().historico().recordCount() > 1)
            fuzzFail(QStringLiteral("more than one history row for one fingerprint"));
    }
    const int added = digitais.recordCount() - rowsBefore;
    if (added < 0 || added > (enrolment && good && somebody ? 1 : 0))
        fuzzFail(QStringLiteral("%1 rows added (checksum %2, badge '%3')").arg(added).arg(good ? "good" : "bad", badge));
    if (w.console.fingerprints().simulatedMatcher()->openSessions() != 0)
        fuzzFail(QStringLiteral("a matcher left open"));
    return 0;
}
