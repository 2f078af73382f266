#pragma once

#include "ExecutaEAguarda.h"
#include "Finder.h"
#include "FinderSettings.h"
#include "ModuleSimulator.h"
#include "ScriptedFinderOperator.h"

#include <QHostAddress>
#include <QList>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// A finder core wired for loopback: the broadcast goes to 127.255.255.255 (the simulator's
// broadcast sockets are bound to 0.0.0.0), the ports are the suite's own, the INI file lives
// in a temporary folder and opened addresses are only recorded.
struct FinderRig {
    static constexpr char kBroadcast[] = "127.255.255.255";

    QTemporaryDir dir;
    FinderSettings settings;
    ScriptedFinderOperator op;
    QList<QUrl> opened;
    ShellOpener shell;
    Finder finder;

    FinderRig(quint16 tibboPort, quint16 safeSoftPort, int waitMs)
        : settings(dir.filePath(QStringLiteral("Quorvel.INI")))
        , shell([this](const QUrl &url) {
            opened.append(url);
            return true;
        })
        , finder(settings, op, shell)
    {
        settings.setTempoAguardoText(QString::number(waitMs));
        settings.overrideBroadcastAddress(QHostAddress(QString::fromLatin1(kBroadcast)));
        settings.overrideTibboPort(tibboPort);
        settings.overrideSafeSoftPort(safeSoftPort);
    }

    // Runs one discovery as the "Atualizar" button does and waits for its end.
    bool discover(int timeoutMs = 15000)
    {
        QSignalSpy done(&finder, &Finder::discoveryFinished);
        finder.ToolButton2Click();
        return done.wait(timeoutMs);
    }
};

// An interface of this computer as the tests give it: on loopback, with a mask of their choice.
inline LocalInterface localInterface(
    const QString &name, const QString &address, const QString &netmask = "255.0.0.0")
{
    return { name, name, QHostAddress(address), QHostAddress(netmask) };
}

// What FormCreate finds instead of the computer's own interfaces.
inline InterfaceLookup interfacesAt(const QList<LocalInterface> &interfaces)
{
    return [interfaces] { return interfaces; };
}

inline SimulatedModuleConfig tibboModule(const QString &ip, const QString &mac,
    const QString &device, SimulatedModuleConfig::Dhcp dhcp = SimulatedModuleConfig::Dhcp::Off)
{
    SimulatedModuleConfig m;
    m.kind = SimulatedModuleConfig::Kind::Tibbo;
    m.label = device;
    m.ip = ip;
    m.mac = mac;
    m.mask = QStringLiteral("255.255.255.0");
    m.gateway = QStringLiteral("127.0.0.1");
    m.destination = QStringLiteral("127.0.0.2");
    m.dhcp = dhcp;
    m.owner = QStringLiteral("Portaria");
    m.device = device;
    return m;
}

inline SimulatedModuleConfig safeSoftModule(
    const QString &ip, const QString &name, const QString &mac, int form)
{
    SimulatedModuleConfig m;
    m.kind = SimulatedModuleConfig::Kind::SafeSoft;
    m.label = name;
    m.ip = ip;
    m.name = name;
    m.mac = mac;
    m.form = form;
    return m;
}
