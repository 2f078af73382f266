#pragma once

#include "access/AccessDecisions.h"
#include "access/AccessList.h"
#include "bio/FingerprintAccess.h"
#include "store/Table.h"

// The fingerprint verification's view of the online access control: the pending access of
// each channel kept by the access decisions, the access list and its history.
class FingerprintAccessAdapter final : public FingerprintAccess {
public:
    FingerprintAccessAdapter(AccessDecisions &decisions, AccessList &list)
        : m_decisions(decisions), m_list(list)
    {
    }

    QString pendingBadge(int channel) override { return m_decisions.pending(channel).badge; }
    void setPendingBadge(int channel, const QString &badge) override
    {
        m_decisions.pending(channel).badge = badge.left(16);
    }
    QString pendingDirection(int channel) override { return m_decisions.pending(channel).direction; }
    void setPendingDirection(int channel, const QString &direction) override
    {
        m_decisions.pending(channel).direction = direction;
    }
    std::optional<ListedBadge> listed(const QString &badge) override
    {
        // A row the operator is typing is posted first, as for a badge at a reader.
        m_list.postPending(AccessList::PostFor::Terminal);
        if (!m_list.locate(badge))
            return std::nullopt;
        const Table &lista = m_list.lista();
        return ListedBadge { lista.text(QStringLiteral("Estado")), lista.text(QStringLiteral("Linha1")),
            lista.text(QStringLiteral("Linha2")) };
    }
    QString currentBadge() override
    {
        const Table &lista = m_list.lista();
        return lista.recordCount() > 0 || lista.state() == Table::State::Insert
            ? lista.text(QStringLiteral("Cracha"))
            : QString();
    }
    void GravaHistorico(const QString &badge, const QString &outcome, const QDateTime &at,
        int terminal, const QString &direction, const QString &terminalKind) override
    {
        m_list.GravaHistorico(badge, outcome, at, terminal, direction, terminalKind);
    }

private:
    AccessDecisions &m_decisions;
    AccessList &m_list;
};
