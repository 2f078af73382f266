#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// How a simulated module misbehaves, one kind per fault the finder must live with.
enum class ModuleFailure {
    None, // answers everything as a module does
    Silent, // answers nothing at all
    RefuseLogin, // answers every login (and address assignment) with "D"; queries and settings
                 // then get "D" too, since nobody is logged in
    Garbage, // answers every datagram with random bytes (fixed seed) instead of its reply; the
             // first byte is never "A", "a" or "D", so no finder can take it for an answer
    EchoOnly, // answers the discovery broadcast, then nothing else (lost queries)
    Noisy, // sends a garbage datagram before each true reply
};

// The command-line spelling: none, silent, refuse-login, garbage, echo-only, noisy.
std::optional<ModuleFailure> parseModuleFailure(QStringView text);
QString failureName(ModuleFailure failure);

// One module as the simulator plays it; the settings part changes as the finder changes it.
struct SimulatedModuleConfig {
    enum class Kind { Tibbo, SafeSoft };
    // The address mode a Tibbo module reports in its echo reply: "I", "M", or neither.
    enum class Dhcp { On, Off, Unreported };

    Kind kind = Kind::Tibbo;
    QString label; // for the printed traffic: the configuration's section name
    QString mac; // hardware address, as the module writes it
    QString ip; // where it listens and answers from; must be an address of this computer
    ModuleFailure failure = ModuleFailure::None;

    // Tibbo only.
    QString mask;
    QString gateway;
    QString destination; // empty: "GDI" gets "D"
    Dhcp dhcp = Dhcp::Off;
    QString password = QStringLiteral("591470");
    QString owner; // echo reply F5
    QString device; // echo reply F6
    QString port = QStringLiteral("1001"); // echo reply F2

    // SafeSoft only.
    QString name; // the module's name in the announce reply
    int form = 1; // 1: name CR LF mac CR LF; 2: "Found:" and the separator
    QChar separator = u';';

    friend bool operator==(const SimulatedModuleConfig &, const SimulatedModuleConfig &) = default;
};

// The configuration file: an INI file with one section per module.
//
//   [portaria]                      [porta1]
//   kind=tibbo                      kind=safesoft
//   mac=0.36.119.1.2.3              mac=00-11-22-33-44-55
//   ip=127.0.0.10                   ip=127.0.0.20
//   mask=255.255.255.0              name=Porta1
//   gateway=127.0.0.1               form=2
//   destination=127.0.0.1           separator=;
//   dhcp=off          (on, off, unreported)
//   password=591470
//   owner=Portaria
//   device=ZPT Coletor 2
//   port=1001
//   failure=none      (any kind; see ModuleFailure)
//
// Addresses must be dotted IPv4; two modules of one kind may not share an address.
struct ModuleConfigResult {
    QList<SimulatedModuleConfig> modules;
    QString error; // empty when the file was read
};
ModuleConfigResult readModuleConfig(const QString &path);

// Modules numbered from 1 at consecutive addresses from `firstIp`: Tibbo modules first, owner
// "Portaria N", device "ZPT Coletor N", then SafeSoft modules "PortaN", alternating the two
// reply forms. Nothing when the addresses would leave the last byte's range.
std::optional<QList<SimulatedModuleConfig>> generateModules(
    int tibbo, int safeSoft, const QString &firstIp);
