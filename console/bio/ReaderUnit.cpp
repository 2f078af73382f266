/*
 * Sits between the callers and the desktop reader: one call initialises and configures it, the
 * other turns its last image into text. Both keep the reader's latest status and report through
 * the status panels, so IniciaLeitor() has to succeed before a capture and ExtraiDigital() follows
 * one.
 */
#include "bio/ReaderUnit.h"

#include "bio/FingerprintReader.h"
#include "bio/StatusPanels.h"

int ReaderUnit::IniciaLeitor(StatusPanels *status)
{
    const int init = m_reader.init();
    m_readerStatus = init;
    if (init == 0) {
        m_reader.setParameter(FingerprintReader::kCaptureTimeout, kCaptureTimeoutMs);
        m_reader.setParameter(FingerprintReader::kTemplateSize, kTemplateBytes);
        m_reader.setParameter(FingerprintReader::kSensitivity, kSensitivity);
        m_reader.setParameter(FingerprintReader::kCoreDetection, 0);
        m_serial = m_reader.serialNumber();
        if (status) {
            status->setText(0, QStringLiteral("Init OK"));
            status->setText(1, QStringLiteral("Serial number: ") + m_serial);
        }
        return init;
    }
    // The stored status becomes the error-text call's own; the caller still gets the failure.
    m_errorText = m_reader.errorString(init, &m_readerStatus);
    if (status)
        status->setText(1, QStringLiteral("Init Error: ") + m_errorText);
    return init;
}

QString ReaderUnit::ExtraiDigital(StatusPanels &status)
{
    QByteArray bytes;
    int size = 0;
    int quality = 0;
    m_readerStatus = m_reader.extract(kTemplateBytes, &bytes, &size, &quality);
    // A successful extraction is still dropped for poor quality: 49 is refused, 50 passes.
    if (m_readerStatus != 0 || quality < kMinimumQuality) {
        status.setText(0, QStringLiteral("Enroll Error"));
        return {};
    }
    status.setText(0, QStringLiteral("Enroll OK, quality: %1 %").arg(quality));
    // Only the size bytes reported by the reader are converted; 384 bytes give 768 characters.
    return QString::fromLatin1(bytes.left(size).toHex().toUpper());
}
