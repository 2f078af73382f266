#pragma once

// What the flood suites share: a finder core, the flood helper's modules, a watch on the event
// loop and the lines of the discovery's logging category. Both suites run in a network
// namespace of their own (PrivateNetwork), and skip without one.
#include "Discovery.h"
#include "FinderTestSupport.h"
#include "LoopWatch.h"
#include "ModuleFlood.h"
#include "PrivateNetwork.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QtTest>

Q_DECLARE_METATYPE(ModuleFlood::Plan)

// In a namespace of the suite's own, any port is free.
inline constexpr quint16 kFloodTibboPort = 47161;
inline constexpr quint16 kFloodSafeSoftPort = 47162;
// The slowest turn of the event loop allowed while replies arrive, in the thread's own CPU time.
inline constexpr qint64 kLongestTurnMs = 100;

// The lines of the category "quorvel.discovery" while it lives, debug and info included.
class DiscoveryLog
{
public:
    DiscoveryLog()
    {
        s_lines = &m_lines;
        QLoggingCategory::setFilterRules(
            QStringLiteral("quorvel.discovery.debug=true\nquorvel.discovery.info=true"));
        m_previous = qInstallMessageHandler(&DiscoveryLog::handle);
    }
    ~DiscoveryLog()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_lines = nullptr;
    }
    DiscoveryLog(const DiscoveryLog &) = delete;
    DiscoveryLog &operator=(const DiscoveryLog &) = delete;
    const QStringList &lines() const { return m_lines; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &text)
    {
        if (s_lines && context.category && qstrcmp(context.category, "quorvel.discovery") == 0)
            s_lines->append(text);
    }

    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// One discovery against the flood helper, and what it showed.
struct FloodRun {
    Discovery::Figures figures;
    QStringList log;
    int insertions = 0; // into either table
    qint64 longestWallMs = 0;
    qint64 longestCpuMs = 0;

    // Runs the discovery ("Atualizar") with the helper already playing; false when it did not
    // end within `timeoutMs`.
    bool discover(FinderRig &rig, int timeoutMs)
    {
        QSignalSpy insertedTibbo(&rig.finder.coletores(), &QAbstractItemModel::rowsInserted);
        QSignalSpy insertedSafeSoft(&rig.finder.modulos(), &QAbstractItemModel::rowsInserted);
        bool done = false;
        {
            DiscoveryLog captured;
            LoopWatch watch;
            done = rig.discover(timeoutMs);
            log = captured.lines();
            longestWallMs = watch.longestWallMs();
            longestCpuMs = watch.longestCpuMs();
        }
        figures = rig.finder.discovery().figures();
        insertions = int(insertedTibbo.count() + insertedSafeSoft.count());
        qInfo("%d Tibbo, %d SafeSoft listed in %lld ms; %d repeated, %d malformed, %d oversized, "
              "%d cut short; %d insertions; longest turn %lld ms (%lld ms of CPU); receive "
              "buffer %d",
            rig.finder.coletores().size(), rig.finder.modulos().size(),
            static_cast<long long>(figures.elapsedMs), figures.repeated, figures.malformed,
            figures.oversized, figures.cutShort, insertions, static_cast<long long>(longestWallMs),
            static_cast<long long>(longestCpuMs), figures.receiveBufferBytes);
        return done;
    }

    // The two lines that end every discovery carry the figures it reports, and what the
    // system granted for the two broadcast sockets was told.
    void checkClosingLines(FinderRig &rig) const
    {
        QVERIFY2(log.size() >= 2, qPrintable(log.join(u'\n')));
        QCOMPARE(log.last(),
            QStringLiteral("discovery done: %1 Tibbo, %2 SafeSoft, %3 waits, %4 ms")
                .arg(rig.finder.coletores().size())
                .arg(rig.finder.modulos().size())
                .arg(figures.expiredWaits)
                .arg(figures.elapsedMs));
        QCOMPARE(log.at(log.size() - 2),
            QStringLiteral("discovery dropped: %1 repeated, %2 malformed, %3 oversized, %4 over "
                           "the limits, %5 phases cut short")
                .arg(figures.repeated)
                .arg(figures.malformed)
                .arg(figures.oversized)
                .arg(figures.overLimit)
                .arg(figures.cutShort));
        const QRegularExpression granted(
            QStringLiteral("^(echo|SafeSoft) socket: receive buffer asked %1 bytes, granted \\d+$")
                .arg(Discovery::kFloodReceiveBufferBytes));
        QCOMPARE(log.filter(granted).size(), 2);
    }
};

// The addresses of flood modules first .. first + count - 1, sorted.
inline QStringList floodAddresses(int first, int count)
{
    QStringList addresses;
    for (int n = first; n < first + count; ++n)
        addresses.append(ModuleFlood::tibboAddress(n));
    addresses.sort();
    return addresses;
}

template<typename Rows> QStringList addressesOf(const Rows &rows)
{
    QStringList addresses;
    for (const auto &row : rows)
        addresses.append(row.ip);
    addresses.sort();
    return addresses;
}
