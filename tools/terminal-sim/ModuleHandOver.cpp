/*
 * Counts each hand-over request, answered or not, and builds the reply.
 */
#include "ModuleHandOver.h"

#include "Win1252.h"

QByteArray ModuleHandOver::request(const QString &ownNumber)
{
    ++m_requests;
    if (!m_answering)
        return {};
    return Win1252::encode(ownNumber + QStringLiteral(";11;")) + '\r';
}
