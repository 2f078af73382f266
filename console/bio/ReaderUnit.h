#pragma once

#include <QString>

class FingerprintReader;
class StatusPanels;

// The console's reader unit: starts the desktop reader with the settings every caller relies
// on, and turns the image captured last into template text (two upper-case hexadecimal
// digits per byte), writing what happened into the caller's status bar.
class ReaderUnit {
public:
    static constexpr int kCaptureTimeoutMs = 5000;
    static constexpr int kTemplateBytes = 384;
    static constexpr int kSensitivity = 4;
    static constexpr int kMinimumQuality = 50;

    explicit ReaderUnit(FingerprintReader &reader) : m_reader(reader) {}

    FingerprintReader &reader() { return m_reader; }

    // 0 when the reader is ready, else the status of the failed initialisation. Without a
    // status bar nothing is shown.
    int IniciaLeitor(StatusPanels *status);
    // Empty when extraction fails or the quality is below kMinimumQuality.
    QString ExtraiDigital(StatusPanels &status);

    int lastReaderStatus() const { return m_readerStatus; }
    QString serialNumber() const { return m_serial; }
    QString errorText() const { return m_errorText; }

private:
    FingerprintReader &m_reader;
    int m_readerStatus = 0;
    QString m_serial;
    QString m_errorText;
};
