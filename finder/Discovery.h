#pragma once

#include "UdpExchange.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

class ColetoresTable;
class FinderOperator;
class FinderSettings;
class ModulosTable;

// The two traffic logs the finder keeps of what the modules said (not shown in the window;
// the logging category "quorvel.udp" shows the traffic to a developer).
struct TrafficLogs {
    QStringList tibbo; // "<sender> <text>" of every echo reply and settings reply
    QStringList safeSoft; // "<sender> <text>" of every announce reply
};

// `AtualizaModulos`: one complete discovery, as a state machine.
//
//   Echo      broadcast "X"; every reply goes to `IncluiColetor`; each datagram starts the
//             wait again, and the first wait that brings nothing ends the phase
//   Queries   for each row found, on a second socket, the login, "GNM", "GGI" and "GDI" to the
//             row's address; a query ends at its answer or at a wait that brings nothing
//   SafeSoft  `btnUDPSafeClick`: broadcast the announce request and read every reply until a
//             wait brings nothing
//
// A socket failure in the first two phases ends them with "Erro durante a atualização..." and
// the SafeSoft phase still runs. With every module answering at once the whole discovery costs
// two waits plus the round trips; with n Tibbo modules that never answer a query, 2 + 4n.
//
// One discovery at a time: AtualizaModulos refuses to start while one runs (what the requests
// that arrive meanwhile become is decided by the Finder that owns it).
class Discovery : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Idle, Echo, Queries, SafeSoft };

    // How the last (or the running) discovery went, for the benchmark and the tests.
    struct Figures {
        int expiredWaits = 0; // receives that brought nothing
        int sent = 0;
        int received = 0;
        qint64 elapsedMs = 0;
    };

    Discovery(FinderSettings &settings, FinderOperator &op, ColetoresTable &coletores,
        ModulosTable &modulos, TrafficLogs &logs, QObject *parent = nullptr);

    // Starts a discovery; false (and nothing happens) while one is running.
    bool AtualizaModulos(bool showBusy);
    bool isRunning() const { return m_phase != Phase::Idle; }
    Phase phase() const { return m_phase; }
    // The Tibbo row whose settings the queries are reading.
    int queryRow() const { return m_row; }
    Figures figures() const { return m_figures; }

signals:
    void started();
    // A phase began, or the queries moved on to the next module.
    void progressed();
    void finished();

private:
    enum class Query { Login, Mask, Gateway, Destination };

    void beginEcho();
    void onEchoDatagram(const QString &sender, const QByteArray &data);
    void onEchoExpired();
    void beginQueries();
    void sendQuery();
    void onQueryDatagram(const QString &sender, const QByteArray &data);
    void nextQuery();
    void tibboFailed(const QString &reason);
    void endTibbo();
    void btnUDPSafeClick();
    void onSafeSoftDatagram(const QString &sender, const QByteArray &data);
    void finish();

    FinderSettings &m_settings;
    FinderOperator &m_operator;
    ColetoresTable &m_coletores;
    ModulosTable &m_modulos;
    TrafficLogs &m_logs;

    UdpExchange m_tibbo; // the echo broadcast and its replies
    UdpExchange m_queries; // the questions to each module
    UdpExchange m_safeSoft;

    Phase m_phase = Phase::Idle;
    bool m_showBusy = false;
    int m_waitMs = 0;
    int m_row = 0;
    Query m_query = Query::Login;
    Figures m_figures;
    QElapsedTimer m_clock;
};
