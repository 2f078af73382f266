#pragma once

#include "bio/EnrolmentSession.h"
#include "bio/FingerprintVerification.h"
#include "bio/ReaderUnit.h"
#include "bio/SimulatedMatcher.h"
#include "bio/SimulatedReader.h"
#include "bio/StatusPanels.h"
#include "bio/TemplateIndex.h"

#include <QObject>

class Clock;
class FingerprintAccess;
class Operator;
class Settings;
class Table;
class TerminalLink;

// The console's fingerprint side: the desktop reader and the matcher, the enrolment and the
// verification of what terminals send. This platform has no reader library, so the reader
// and the matcher are the simulated ones; a real pair would be chosen here and nowhere else,
// since everything else uses them through FingerprintReader and FingerprintMatcher.
class Fingerprints : public QObject {
    Q_OBJECT

public:
    struct Parts {
        Settings &settings;
        TerminalLink &link;
        Table &digitais;
        FingerprintAccess &access;
        Operator &op;
        const Clock &clock;
    };

    explicit Fingerprints(const Parts &parts, QObject *parent = nullptr);

    FingerprintVerification &verification() { return m_verification; }
    EnrolmentSession &enrolment() { return m_enrolment; }
    ReaderUnit &readerUnit() { return m_readerUnit; }
    TemplateIndex &templates() { return m_templates; }
    FingerprintMatcher &matcher() { return m_simulatedMatcher; }
    FingerprintAccess &access() { return m_access; }
    // The main window's status bar, where verifications report.
    StatusPanels &mainStatus() { return m_mainStatus; }
    // The simulated reader, to choose its finger and its faults (null with a real reader).
    SimulatedReader *simulatedReader() { return &m_simulatedReader; }
    SimulatedMatcher *simulatedMatcher() { return &m_simulatedMatcher; }

private:
    FingerprintAccess &m_access;
    SimulatedReader m_simulatedReader;
    SimulatedMatcher m_simulatedMatcher;
    ReaderUnit m_readerUnit;
    StatusPanels m_mainStatus;
    TemplateIndex m_templates;
    FingerprintVerification m_verification;
    EnrolmentSession m_enrolment;
};
