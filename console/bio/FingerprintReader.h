#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QObject;

// The desktop fingerprint reader, one per process, as the console uses it. Each operation is
// one call of the reader's library; status results are 0 for success and the library's own
// code otherwise. The reader's handle stays inside the implementation. Capturing waits for a
// finger, so it reports its result later instead of holding up the window.
class FingerprintReader {
public:
    // Parameter numbers of setParameter.
    static constexpr int kCaptureTimeout = 201; // milliseconds
    static constexpr int kSensitivity = 203;
    static constexpr int kCoreDetection = 301; // 0 = off
    static constexpr int kTemplateSize = 302; // bytes

    virtual ~FingerprintReader() = default;

    virtual int init() = 0;
    // Results are not examined by the console: a parameter the reader refuses keeps its own
    // default.
    virtual void setParameter(int parameter, int value) = 0;
    virtual QString serialNumber() = 0;
    // The library's text for a failed initialisation; *result gets the call's own result.
    virtual QString errorString(int status, int *result) = 0;
    virtual int uninit() = 0;

    virtual void clearCaptureImageBuffer() = 0;
    // Waits for a finger up to the capture time-out; `done` runs later with context alive,
    // never from inside this call, and not at all once uninit() has run.
    virtual void captureSingleImage(QObject *context, std::function<void(int status)> done) = 0;
    // The image captured last, scaled to the given size (a null image when none).
    virtual QImage drawCaptureImage(QSize size) = 0;
    // A template from the image captured last: at most `capacity` bytes in *bytes, its size
    // and its quality (a percentage).
    virtual int extract(int capacity, QByteArray *bytes, int *size, int *quality) = 0;
};
