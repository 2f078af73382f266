#include "bio/Fingerprints.h"

#include "link/TerminalLink.h"

#include <QTimer>

Fingerprints::Fingerprints(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_access(parts.access)
    , m_readerUnit(m_simulatedReader)
    , m_templates(parts.digitais)
    , m_verification({ parts.settings, parts.link, parts.digitais, m_templates, m_simulatedMatcher,
          parts.access, parts.clock, m_mainStatus, parts.op })
    , m_enrolment(m_readerUnit, m_simulatedMatcher, parts.digitais, parts.op)
{
    // The store's text is converted once the program runs (its tables are loaded by then),
    // so the first finger a terminal sends does not wait for ten thousand conversions.
    QTimer::singleShot(0, &m_templates, [this] { m_templates.entries(); });
    connect(&parts.link, &TerminalLink::enrolmentLapsed, this,
        [this](int channel, const QString &badge) { m_verification.enrolmentLapsed(channel, badge); });
}
