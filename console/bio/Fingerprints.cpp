#include "bio/Fingerprints.h"

Fingerprints::Fingerprints(const Parts &parts, QObject *parent)
    : QObject(parent)
    , m_access(parts.access)
    , m_readerUnit(m_simulatedReader)
    , m_templates(parts.digitais)
    , m_verification({ parts.settings, parts.link, parts.digitais, m_templates, m_simulatedMatcher,
          parts.access, parts.clock, m_mainStatus })
    , m_enrolment(m_readerUnit, m_simulatedMatcher, parts.digitais, parts.op)
{
}
