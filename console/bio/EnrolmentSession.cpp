#include "bio/EnrolmentSession.h"

#include "Packets.h"
#include "bio/FingerprintMatcher.h"
#include "bio/FingerprintReader.h"
#include "bio/ReaderUnit.h"
#include "operator/Operator.h"
#include "store/Table.h"

EnrolmentSession::EnrolmentSession(ReaderUnit &reader, FingerprintMatcher &matcher,
    Table &digitais, Operator &op, QObject *parent)
    : QObject(parent), m_reader(reader), m_matcher(matcher), m_digitais(digitais), m_operator(op)
{
}

void EnrolmentSession::countBadge()
{
    m_badgeCount = m_digitais.recordCount();
}

void EnrolmentSession::FormShow()
{
    const Table::State state = m_digitais.state();
    if (state == Table::State::Insert || state == Table::State::Edit)
        m_digitais.cancel();
    // Counted before the filter goes on, because recordCount() follows the filter. With 120 rows
    // in the table, 3 of them for this badge, m_total becomes 120 and countBadge() then gives 3.
    m_total = m_digitais.recordCount();
    m_digitais.setFilterText(QStringLiteral("Cracha = '%1'").arg(m_crachaAtual));
    m_digitais.setFiltered(true);
    countBadge();
    m_open = true;
    m_captured = false;
    m_capturing = false;
    m_picture = QImage();
    m_status.setText(0, QString());
    m_status.setText(1, QString());
    // A reader that fails to start blocks capturing alone; the badge's stored fingers can still be
    // deleted.
    m_readerReady = m_reader.IniciaLeitor(&m_status) == 0;
    emit changed();
}

void EnrolmentSession::btnCapturarClick()
{
    if (!capturarEnabled())
        return;
    m_picture = QImage();
    m_captured = false;
    m_capturing = true;
    emit changed();
    FingerprintReader &reader = m_reader.reader();
    reader.clearCaptureImageBuffer();
    reader.captureSingleImage(this, [this](int status) { captureDone(status); });
}

void EnrolmentSession::captureDone(int status)
{
    // FormClose clears m_capturing, so a result that arrives after closing is dropped here and
    // does not touch the closed window's state.
    if (!m_capturing)
        return;
    m_capturing = false;
    if (status != 0) {
        m_status.setText(0, QStringLiteral("Capture Error"));
        m_captured = false;
    } else {
        m_status.setText(0, QStringLiteral("Capture OK"));
        m_picture = m_reader.reader().drawCaptureImage(m_pictureSize);
        m_captured = true;
    }
    emit changed();
    emit captureFinished(status);
}

void EnrolmentSession::btnSalvarClick()
{
    if (!salvarEnabled())
        return;
    // Cleared before the extraction, so a failed extraction or a refused append also needs a new
    // capture.
    m_captured = false; // a capture is saved once
    m_lastTemplate = m_reader.ExtraiDigital(m_status);
    m_picture = QImage();
    if (!m_lastTemplate.isEmpty() && m_digitais.append()) {
        m_digitais.setValue(QStringLiteral("Cracha"), m_crachaAtual);
        m_digitais.setValue(QStringLiteral("Digital"), m_lastTemplate);
        m_digitais.post();
    }
    countBadge();
    emit changed();
}

void EnrolmentSession::btnApagarClick()
{
    if (!apagarEnabled())
        return;
    // The question's two lines are one text with a line break between them.
    if (!m_operator.ask(QStringLiteral("Atenção"),
            QStringLiteral("Atenção todas as Digitais Serão excluídas.\nDeseja continuar?"),
            MessageIcon::Warning, DefaultAnswer::No))
        return;
    const Table::State state = m_digitais.state();
    if (state == Table::State::Insert || state == Table::State::Edit)
        m_digitais.cancel();
    m_digitais.disableControls();
    m_digitais.first();
    while (m_digitais.recordCount() > 0) {
        if (!m_digitais.deleteRecord())
            break;
    }
    m_digitais.enableControls();
    countBadge();
    emit changed();
}

void EnrolmentSession::btnVerificarClick()
{
    if (!verificarEnabled())
        return;
    // m_captured stays set, so the same capture can be verified again or saved afterwards.
    const QString captured = m_reader.ExtraiDigital(m_status);
    if (captured.isEmpty()) {
        m_operator.inform(QStringLiteral("Atenção"), QStringLiteral("Enrrol error!"));
        return;
    }
    QByteArray capturedBytes;
    HexParaBytes(captured, capturedBytes, kTemplateBytes);
    bool found = false;
    {
        // This block destroys the matcher session before the operator's message holds things up.
        const std::unique_ptr<MatcherSession> matcher = m_matcher.create();
        m_status.setText(0, QString());
        m_status.setText(1, QString());
        const int badgeField = m_digitais.fieldIndex(QStringLiteral("Cracha"));
        const int templateField = m_digitais.fieldIndex(QStringLiteral("Digital"));
        const int rows = m_digitais.recordCount();
        for (int row = 0; row < rows && !found; ++row) {
            QByteArray stored;
            const quint16 count = HexParaBytes(m_digitais.textAt(row, templateField), stored, kTemplateBytes);
            int verdict = 0;
            // A row that cannot be compared does not end the search. Its "Verify Error" stays in
            // view unless a later row matches and overwrites it.
            if (matcher->verify(stored, count, capturedBytes, kTemplateBytes, &verdict) != 0) {
                m_status.setText(0, QStringLiteral("Verify Error"));
                continue;
            }
            if (verdict == 1) {
                m_status.setText(0, QStringLiteral("Result: Match"));
                m_status.setText(1, QStringLiteral("Cracha: ") + m_digitais.textAt(row, badgeField));
                found = true;
            }
        }
    }
    m_operator.inform(QStringLiteral("Atenção"),
        found ? QStringLiteral("Encontrado.") : QStringLiteral("Não encontrado!"));
    emit changed();
}

void EnrolmentSession::FormClose()
{
    // A second close returns here, so the reader is shut down once for each time the window was
    // shown.
    if (!m_open)
        return;
    m_digitais.setFiltered(false);
    m_digitais.setFilterText(QString());
    m_open = false;
    m_capturing = false;
    m_captured = false;
    m_status.setText(0, m_reader.reader().uninit() == 0 ? QStringLiteral("Uninit OK")
                                                         : QStringLiteral("Uninit Error"));
    m_status.setText(1, QString());
    emit changed();
}
