#pragma once

#include "bio/FingerprintReader.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

// The desktop reader on a platform without the reader's library. The finger on it is a
// number (SimulatedFinger); each capture of it gives a slightly different template, a picture
// drawn from the finger and the capture, and the quality set here. It can be told to fail its
// initialisation or its captures; a failing capture waits the whole capture time-out first,
// as a reader with no finger on it does.
class SimulatedReader final : public QObject, public FingerprintReader {
    Q_OBJECT

public:
    static constexpr int kNotConnected = 1; // init status when told to fail
    static constexpr int kCaptureTimedOut = 2;
    static constexpr int kNothingCaptured = 3;
    static constexpr int kDefaultQuality = 87;
    static constexpr int kDefaultCaptureMs = 600; // a finger laid on the glass
    static constexpr int kDefaultTimeoutMs = 5000;
    static inline const QString kSerial = QStringLiteral("SIM-00000001");

    explicit SimulatedReader(QObject *parent = nullptr);

    void setFinger(quint32 finger);
    quint32 finger() const { return m_finger; }
    void setQuality(int quality) { m_quality = quality; }
    int quality() const { return m_quality; }
    void setFailInit(bool fail) { m_failInit = fail; }
    void setFailCapture(bool fail) { m_failCapture = fail; }
    // How long a capture takes when it succeeds.
    void setCaptureMs(int ms) { m_captureMs = ms; }
    bool isInitialised() const { return m_initialised; }
    bool isCapturing() const { return m_capture.isActive(); }
    int parameter(int number) const;

    int init() override;
    void setParameter(int parameter, int value) override;
    QString serialNumber() override;
    QString errorString(int status, int *result) override;
    int uninit() override;
    void clearCaptureImageBuffer() override;
    void captureSingleImage(QObject *context, std::function<void(int status)> done) override;
    QImage drawCaptureImage(QSize size) override;
    int extract(int capacity, QByteArray *bytes, int *size, int *quality) override;

signals:
    void fingerChanged(quint32 finger);

private:
    void captureEnded();

    quint32 m_finger = 1;
    int m_quality = kDefaultQuality;
    bool m_failInit = false;
    bool m_failCapture = false;
    int m_captureMs = kDefaultCaptureMs;
    bool m_initialised = false;
    int m_timeoutMs = kDefaultTimeoutMs;
    int m_templateSize = 384;
    int m_sensitivity = 0;
    int m_coreDetection = 1;

    quint32 m_captures = 0; // every capture of the process gets its own noise
    bool m_hasImage = false;
    quint32 m_imageFinger = 0;
    quint32 m_imageCapture = 0;
    QTimer m_capture;
    int m_captureStatus = 0;
    QPointer<QObject> m_context;
    std::function<void(int)> m_done;
};
