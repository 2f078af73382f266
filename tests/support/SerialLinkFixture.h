#pragma once

// The console's settings, model rules and terminal link over in-memory serial ports, for the
// suites that check what the operator's commands send to the addressed terminal.
#include "Clock.h"
#include "MemorySerialPort.h"
#include "RecordingReceiver.h"
#include "ScriptedOperator.h"
#include "config/ModelRules.h"
#include "link/TerminalLink.h"
#include "link/TrafficLog.h"
#include "settings/Settings.h"
#include "settings/SettingsCatalog.h"

#include <QtTest>

struct SerialLinkFixture {
    // A Friday, so the day of the week the clock packet carries is 06.
    static inline const QDateTime kFriday { QDate(2024, 3, 15), QTime(14, 5, 9) };

    Settings settings;
    ModelRules rules { (SettingsCatalog::declareAll(settings), settings) };
    ScriptedOperator op;
    TrafficLog log;
    FixedClock clock { kFriday };
    RecordingReceiver receiver;
    QList<MemorySerialPort *> ports;
    TerminalLink link { settings, op, log, clock, receiver, [this] {
                           auto port = std::make_unique<MemorySerialPort>();
                           ports.append(port.get());
                           return port;
                       } };

    void chooseModel(int model)
    {
        settings.setIndex(Key::cbTipoTeminal, model);
        rules.modelChanged();
    }

    // "Iniciar Comunicação" on serial: terminal 1's port opens and gets the clock, which the
    // tests then forget.
    void startSerial()
    {
        link.btIniciarClick();
        QVERIFY(ports[0]->isOpen());
        for (MemorySerialPort *port : std::as_const(ports))
            port->written.clear();
    }
};
