#pragma once

#include "ReplyIntake.h"
#include "UdpExchange.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ColetoresTable;
class FinderOperator;
class FinderSettings;
class ModulosTable;

// The two traffic logs the finder keeps of what the modules said (not shown in the window;
// the logging category "quorvel.udp" shows the traffic to a developer).
struct TrafficLogs {
    // A module that never stops talking must not fill the memory: past this many lines a log
    // takes nothing more until the next discovery clears it.
    static constexpr qsizetype kMaxLines = 50000;

    QStringList tibbo; // "<sender> <text>" of every echo reply and settings reply
    QStringList safeSoft; // "<sender> <text>" of every announce reply

    static void add(QStringList &log, const QString &line)
    {
        if (log.size() < kMaxLines)
            log.append(line);
    }
};

// `AtualizaModulos`: one complete discovery, as a state machine.
//
//   Echo      broadcast "X"; every reply is read as `IncluiColetor` reads it (ReplyIntake);
//             each datagram that brings a module not listed yet starts the wait again, and the
//             first wait that brings none ends the phase
//   Queries   for each row found, on a second socket, the login, "GNM", "GGI" and "GDI" to the
//             row's address; a query ends at its answer or when its wait runs out, whatever
//             else arrives meanwhile
//   SafeSoft  `btnUDPSafeClick`: broadcast the announce request and read every reply until a
//             wait brings no new module
//
// A socket failure in the first two phases ends them with "Erro durante a atualização..." and
// the SafeSoft phase still runs. With every module answering at once the whole discovery costs
// two waits plus the round trips; with n Tibbo modules that never answer a query, 2 + 4n.
//
// Many modules answering at once: the two broadcast sockets ask for a receive buffer of
// kFloodReceiveBufferBytes (the category "quorvel.discovery" tells at info level what the
// system granted), every wake-up reads what is pending and its new rows go into the table with
// one insertion. What keeps arriving cannot hold a discovery open: a module that answers again,
// a reply that names no module and a datagram too long for the protocol are dropped and
// counted, none of them starts a wait again; and a broadcast phase ends after kPhaseLimitWaits
// waits whatever arrives (a peer forging ever new senders).
//
// One discovery at a time: AtualizaModulos refuses to start while one runs (what the requests
// that arrive meanwhile become is decided by the Finder that owns it).
class Discovery : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Idle, Echo, Queries, SafeSoft };

    // Room for some 10,000 replies queued at once: Linux counts 832 bytes for a short reply
    // (and grants at most twice net.core.rmem_max).
    static constexpr int kFloodReceiveBufferBytes = 16 * 1024 * 1024;
    static constexpr int kPhaseLimitWaits = 30;

    // How the last (or the running) discovery went, for the benchmark and the tests.
    struct Figures {
        int expiredWaits = 0; // receives that brought nothing
        int sent = 0;
        int received = 0;
        qint64 elapsedMs = 0;
        // Dropped: a module already listed; not a reply (or not an answer to the query under
        // way); longer than any datagram of the protocol; beyond the limits of ReplyIntake.
        int repeated = 0;
        int malformed = 0;
        int oversized = 0;
        int overLimit = 0;
        int cutShort = 0; // broadcast phases ended by kPhaseLimitWaits
        int receiveBufferBytes = 0; // granted to the echo socket, as the system reports it
    };

    Discovery(FinderSettings &settings, FinderOperator &op, ColetoresTable &coletores,
        ModulosTable &modulos, TrafficLogs &logs, QObject *parent = nullptr);

    // Starts a discovery; false (and nothing happens) while one is running.
    bool AtualizaModulos(bool showBusy);
    bool isRunning() const { return m_phase != Phase::Idle; }
    Phase phase() const { return m_phase; }
    // The Tibbo row whose settings the queries are reading.
    int queryRow() const { return m_row; }
    // Modules of either kind listed so far by this discovery.
    int answered() const { return m_echoReplies.listed() + m_announceReplies.listed(); }
    Figures figures() const;

signals:
    void started();
    // A phase began, one more module answered, or the queries moved on to the next module.
    void progressed();
    void finished();

private:
    enum class Query { Login, Mask, Gateway, Destination };

    bool openForReplies(UdpExchange &exchange, const char *name);
    void listen(UdpExchange &exchange);
    void beginEcho();
    void onEchoReplies(const QList<ReceivedDatagram> &batch);
    void endEcho();
    void beginQueries();
    void sendQuery();
    void onQueryAnswers(const QList<ReceivedDatagram> &batch);
    void onQueryAnswer(const QByteArray &data);
    void nextQuery();
    void tibboFailed(const QString &reason);
    void endTibbo();
    void btnUDPSafeClick();
    void onSafeSoftReplies(const QList<ReceivedDatagram> &batch);
    void onPhaseLimit();
    void finish();

    FinderSettings &m_settings;
    FinderOperator &m_operator;
    ColetoresTable &m_coletores;
    ModulosTable &m_modulos;
    TrafficLogs &m_logs;

    UdpExchange m_tibbo; // the echo broadcast and its replies
    UdpExchange m_queries; // the questions to each module
    UdpExchange m_safeSoft;
    ReplyIntake m_echoReplies;
    ReplyIntake m_announceReplies;
    QTimer m_phaseLimit;

    Phase m_phase = Phase::Idle;
    bool m_showBusy = false;
    int m_waitMs = 0;
    int m_row = 0;
    Query m_query = Query::Login;
    Figures m_figures;
    QElapsedTimer m_clock;
};
