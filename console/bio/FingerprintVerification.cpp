#include "bio/FingerprintVerification.h"

#include "Clock.h"
#include "Packets.h"
#include "bio/Checksum.h"
#include "bio/FingerprintAccess.h"
#include "bio/FingerprintMatcher.h"
#include "bio/StatusPanels.h"
#include "config/TerminalModel.h"
#include "link/TerminalLink.h"
#include "operator/Operator.h"
#include "settings/Settings.h"

#include <algorithm>
#include "store/Table.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBio, "zpt.bio", QtWarningMsg)

namespace {

QString C(const QString &text)
{
    return Centraliza(text);
}

} // namespace

QString FingerprintVerification::selectedModelText() const
{
    return m_parts.settings.chosenEntry(Key::cbTipoTeminal);
}

QString FingerprintVerification::terminalKind() const
{
    const TerminalModel model = terminalModelAt(m_parts.settings.index(Key::cbTipoTeminal));
    return model == TerminalModel::CatracaZPT || model == TerminalModel::CatracaZPT2
        ? QStringLiteral("Catraca")
        : QStringLiteral("Fechadura");
}

QString FingerprintVerification::releaseTime() const
{
    return secondsField(
        m_parts.settings.text(Key::edTempoGiro), kReleaseFallback, SecondsReading::Rounded);
}

// The replies are built as fields that each end in ";", and CompletaPacote finishes the packet
// just before it is sent.
void FingerprintVerification::reply(const QString &packet, int channel)
{
    m_parts.link.EscrevePorta(CompletaPacote(packet), channel);
}

// For terminal "12" the packet starts "12;03;05;", followed by the two centred display lines.
// Verification and enrolment share it, so damaged data looks the same at the terminal in both.
void FingerprintVerification::damagedReply(const QString &terminal, int channel)
{
    reply(terminal + QStringLiteral(";03;05;") + C(QStringLiteral("Digital")) + QLatin1Char(';')
            + C(QStringLiteral("Invalida")) + QLatin1Char(';'),
        channel);
}

void FingerprintVerification::VerificaDigital(int terminal, int channel, const QByteArray &image,
    quint16 byteCount)
{
    const QString nn = twoDigits(terminal);
    // Checked over the received byte count before any comparison, so damaged data never reaches
    // the matcher and is recorded without a badge.
    if (!Checksum(image, byteCount)) {
        damagedReply(nn, channel);
        m_parts.access.GravaHistorico(kNoBadge, QStringLiteral("Digital Invalida"), m_parts.clock.now(),
            terminal, QStringLiteral("E"), selectedModelText());
        return;
    }
    // Bytes after the first 384 have served the checksum and are not part of what is compared.
    const QByteArray received = image.left(kTemplateBytes);
    const std::unique_ptr<MatcherSession> matcher = m_parts.matcher.create();
    const QString pendingBadge = m_parts.access.pendingBadge(channel);
    // An empty badge and sixteen zeros both mean that no badge was presented. The finger is then
    // searched among all entries.
    const bool oneToOne = !pendingBadge.isEmpty() && pendingBadge != kNoBadge;
    const QString mode = oneToOne ? kOneToOne : kOneToMany;
    // Starting as Different means a pending badge with no stored template is answered as not
    // matching.
    Comparison outcome = Comparison::Different;
    // Table order, so the first stored match wins.
    for (const TemplateIndex::Entry &entry : m_parts.templates.entries()) {
        // A badge can have several templates, so the loop skips foreign entries and goes on
        // through the rest of its own.
        if (oneToOne && entry.badge != pendingBadge)
            continue;
        outcome = compare(*matcher, entry, received, terminal, channel);
        if (outcome != Comparison::Different)
            break;
    }
    // compare has already answered the terminal through AcessoPorDigital; going on would send a
    // second, contradictory reply.
    if (outcome == Comparison::Match)
        return;
    // A matcher failure ends the search as no match; its "Verify Error" stays in view.
    if (outcome == Comparison::Different)
        m_parts.mainStatus.setText(0, QStringLiteral("Result: Not Match"));
    m_parts.access.GravaHistorico(kNoBadge, QStringLiteral("Digital não ") + mode, m_parts.clock.now(),
        m_parts.link.terminalPrefix().toInt(), QStringLiteral("E"), selectedModelText());
    reply(nn + QStringLiteral(";03;03;") + C(QStringLiteral("DIGITAL NAO")) + QLatin1Char(';') + C(mode)
            + QLatin1Char(';'),
        channel);
}

// Match and Failure both return true, so a caller cannot tell from the result whether the terminal
// was already answered.
bool FingerprintVerification::ComparaDigital(MatcherSession &matcher,
    const TemplateIndex::Entry &stored, const QByteArray &received, int terminal, int channel)
{
    return compare(matcher, stored, received, terminal, channel) != Comparison::Different;
}

// Besides comparing, this acts on the result: a match is answered before it returns. The verdict
// counts only when verify() returned 0, and a verdict other than 1 is a different finger.
FingerprintVerification::Comparison FingerprintVerification::compare(MatcherSession &matcher,
    const TemplateIndex::Entry &stored, const QByteArray &received, int terminal, int channel)
{
    int verdict = 0;
    if (matcher.verify(stored.bytes, stored.count, received, kTemplateBytes, &verdict) != 0) {
        m_parts.mainStatus.setText(0, QStringLiteral("Verify Error"));
        return Comparison::Failure;
    }
    if (verdict != 1)
        return Comparison::Different;
    m_parts.mainStatus.setText(0, QStringLiteral("Result: Match"));
    AcessoPorDigital(stored.badge, terminal, channel);
    return Comparison::Match;
}

void FingerprintVerification::AcessoPorDigital(const QString &matchedBadge, int terminal, int channel)
{
    // The access list is looked up by the 16-digit form, so the badge is completed first.
    const QString badge = CompletaCracha(matchedBadge);
    const QString kind = terminalKind();
    FingerprintAccess &access = m_parts.access;
    // With no direction from an earlier notice, "I" is assumed and also stored for the channel, so
    // the reply and the history below use the same value.
    if (access.pendingDirection(channel).isEmpty())
        access.setPendingDirection(channel, QStringLiteral("I"));
    const QString direction = access.pendingDirection(channel);
    const QString nn = twoDigits(terminal);
    const std::optional<FingerprintAccess::ListedBadge> row = access.listed(badge);
    if (row && row->estado == QLatin1String("Liberado")) {
        // A released badge stays pending on the channel, and no history is written here. Both
        // refusals below write history and clear the pending badge. For terminal 12 and direction
        // "I" the release packet starts "12;02;I;", then come the release time and the row's two
        // lines.
        access.setPendingBadge(channel, badge.left(kBadgeWidth));
        reply(nn + QStringLiteral(";02;") + direction + QLatin1Char(';') + releaseTime() + QLatin1Char(';')
                + C(row->linha1) + QLatin1Char(';') + C(row->linha2) + QLatin1Char(';'),
            channel);
        return;
    }
    const QDateTime now = m_parts.clock.now();
    // A row with any state other than "Liberado" counts as blocked; a badge without a row is
    // reported as not registered.
    if (row) {
        access.GravaHistorico(badge, QStringLiteral("Bloqueado"), now, terminal, direction, kind);
        reply(nn + QStringLiteral(";03;") + releaseTime() + QLatin1Char(';') + C(QStringLiteral("Acesso"))
                + QLatin1Char(';') + C(QStringLiteral("Bloqueado")) + QLatin1Char(';'),
            channel);
    } else {
        access.GravaHistorico(badge, QStringLiteral("Não Cadastrado"), now, terminal, direction, kind);
        reply(nn + QStringLiteral(";03;E;") + releaseTime() + QLatin1Char(';') + C(kNotListedLine1)
                + QLatin1Char(';') + C(kNotListedLine2) + QLatin1Char(';'),
            channel);
    }
    access.setPendingBadge(channel, QString());
}

void FingerprintVerification::btnDigitalTerminalClick()
{
    TerminalLink &link = m_parts.link;
    // The badge and the terminal are taken now: the grid's current row may move before the
    // finger comes (another terminal's request moves it), and the finger is this badge's.
    const QString badge = m_parts.access.currentBadge();
    if (isNoBadge(badge)) {
        m_parts.op.inform(QStringLiteral("Atenção"), QStringLiteral("Selecione um crachá na Lista de Acesso."));
        return;
    }
    const std::optional<int> channel = link.operatorChannel();
    if (!channel)
        return;
    link.expectEnrolment(*channel, badge);
    reply(link.terminalPrefix() + QStringLiteral(";16;"), *channel);
}

void FingerprintVerification::enrolmentLapsed(int channel, const QString &badge)
{
    m_parts.op.notify(QStringLiteral("Atenção"),
        QStringLiteral("A digital do crachá %1 não chegou do terminal %2 (%3) em %4 segundos. "
                       "Pressione \"Cadastrar Digital Terminal\" de novo.")
            .arg(badge, m_parts.link.terminalPrefix(), m_parts.link.whereIs(channel))
            .arg(Reassembler::kEnrolmentMs / 1000));
}

void FingerprintVerification::GravaDigitalTerminal(int channel, const QString &badge, const QString &hex)
{
    TerminalLink &link = m_parts.link;
    const QString prefix = link.terminalPrefix();
    // A damaged template stored for a badge would refuse that person at every terminal
    // afterwards, so this path checks the data as the verification does.
    QByteArray image;
    const quint16 count = HexParaBytes(hex, image);
    if (!Checksum(image, count)) {
        damagedReply(prefix, channel);
        return;
    }
    if (isNoBadge(badge)) {
        qCWarning(lcBio) << "fingerprint enrolment for no badge on channel" << channel;
        return;
    }
    Table &digitais = m_parts.digitais;
    if (!digitais.append())
        return;
    digitais.setValue(QStringLiteral("Cracha"), badge);
    digitais.setValue(QStringLiteral("Digital"), hex.left(hex.size() - 10));
    if (!digitais.post())
        return;
    reply(prefix + QStringLiteral(";03;03;") + C(QStringLiteral("Digital Cadastra")) + QLatin1Char(';')
            + C(QStringLiteral("Com sucesso")) + QLatin1Char(';'),
        channel);
}
