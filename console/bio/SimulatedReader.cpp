/*
 * Imitates a reader with a single-shot timer in place of the hardware. captureSingleImage() stores
 * the callback and the outcome and starts the timer; captureEnded() then records the finger and
 * capture number and calls back. Drawing and extraction work from those recorded numbers, not from
 * the finger now on the reader, so both describe the same capture.
 */
#include "bio/SimulatedReader.h"

#include "SimulatedFinger.h"

#include <QtMath>

SimulatedReader::SimulatedReader(QObject *parent) : QObject(parent)
{
    m_capture.setSingleShot(true);
    connect(&m_capture, &QTimer::timeout, this, &SimulatedReader::captureEnded);
}

void SimulatedReader::setFinger(quint32 finger)
{
    if (finger == m_finger)
        return;
    m_finger = finger;
    emit fingerChanged(finger);
}

int SimulatedReader::parameter(int number) const
{
    switch (number) {
    case kCaptureTimeout:
        return m_timeoutMs;
    case kSensitivity:
        return m_sensitivity;
    case kCoreDetection:
        return m_coreDetection;
    case kTemplateSize:
        return m_templateSize;
    default:
        return -1;
    }
}

int SimulatedReader::init()
{
    if (m_failInit)
        return kNotConnected;
    m_initialised = true;
    return 0;
}

void SimulatedReader::setParameter(int parameter, int value)
{
    switch (parameter) {
    case kCaptureTimeout:
        m_timeoutMs = value;
        break;
    case kSensitivity:
        m_sensitivity = value;
        break;
    case kCoreDetection:
        m_coreDetection = value;
        break;
    case kTemplateSize:
        // Keeps the size at 1 or more, and no larger than a simulated template.
        m_templateSize = std::clamp(value, 1, SimulatedFinger::kTemplateSize);
        break;
    default:
        break;
    }
}

QString SimulatedReader::serialNumber()
{
    return kSerial;
}

QString SimulatedReader::errorString(int status, int *result)
{
    *result = 0;
    switch (status) {
    case kNotConnected:
        return QStringLiteral("Scanner not connected (simulated)");
    case kCaptureTimedOut:
        return QStringLiteral("Capture timeout (simulated)");
    case kNothingCaptured:
        return QStringLiteral("No captured image (simulated)");
    default:
        return QStringLiteral("Unknown error %1 (simulated)").arg(status);
    }
}

int SimulatedReader::uninit()
{
    // A capture in progress dies with the reader: its caller is gone or going.
    m_capture.stop();
    m_done = nullptr;
    m_context = nullptr;
    m_initialised = false;
    return 0;
}

void SimulatedReader::clearCaptureImageBuffer()
{
    m_hasImage = false;
}

// A second call during a capture replaces the callback and restarts the timer, so the first
// callback never runs.
void SimulatedReader::captureSingleImage(QObject *context, std::function<void(int status)> done)
{
    m_context = context;
    m_done = std::move(done);
    if (!m_initialised) {
        m_captureStatus = kNothingCaptured;
        // Even this immediate failure goes through the timer, so done runs from the event loop and
        // never inside this call.
        m_capture.start(0);
        return;
    }
    m_captureStatus = m_failCapture ? kCaptureTimedOut : 0;
    m_capture.start(m_failCapture ? m_timeoutMs : m_captureMs);
}

void SimulatedReader::captureEnded()
{
    // A failed capture leaves any earlier image in place; clearCaptureImageBuffer() is what
    // discards it.
    if (m_captureStatus == 0) {
        m_hasImage = true;
        m_imageFinger = m_finger;
        m_imageCapture = ++m_captures;
    }
    // Taken out of the member before the call, so the callback may start another capture without
    // its new callback being overwritten.
    auto done = std::move(m_done);
    m_done = nullptr;
    // m_context turns null when its object is deleted, and the callback is then dropped.
    if (done && m_context)
        done(m_captureStatus);
}

QImage SimulatedReader::drawCaptureImage(QSize size)
{
    if (!m_hasImage || size.isEmpty())
        return {};
    // Ridges: rings around a core whose place, spacing and twist come from the finger, and
    // a grain that changes with every capture.
    const quint32 f = m_imageFinger;
    // The unsigned product wraps, and the remainder places the core between 0.35 and 0.65 of the
    // width. Finger 1 gives 761, so 0.35 + 0.3 * 0.761 = 0.5783.
    const double coreX = 0.35 + 0.3 * ((f * 2654435761u) % 1000) / 1000.0;
    const double coreY = 0.35 + 0.3 * ((f * 40503u + 17) % 1000) / 1000.0;
    const double spacing = 0.045 + 0.02 * ((f * 9176u + 3) % 100) / 100.0;
    const int twist = static_cast<int>((f * 7919u) % 3); // whole turns: no seam where the angle wraps
    const double warp = 0.01 + 0.02 * ((f * 104729u) % 100) / 100.0;
    // A whole number from 2 to 4, so the warp, like the twist, joins up where the angle wraps.
    const int lobes = 2 + static_cast<int>(f % 3);
    const double grain = (m_imageCapture % 97) / 97.0;
    QImage image(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        uchar *line = image.scanLine(y);
        const double ny = double(y) / size.height();
        for (int x = 0; x < size.width(); ++x) {
            const double nx = double(x) / size.width();
            const double dx = (nx - coreX) * 1.3;
            const double dy = ny - coreY;
            // An ellipse centred across on the core and down on the middle of the picture; what
            // lies outside stays white.
            const double inside = dx * dx / 0.2 + (ny - 0.5) * (ny - 0.5) / 0.24;
            if (inside > 1.0) {
                line[x] = 255;
                continue;
            }
            const double angle = std::atan2(dy, dx);
            const double radius = std::sqrt(dx * dx + dy * dy) + warp * std::sin(lobes * angle);
            const double ridge = std::sin(2 * M_PI * radius / spacing + twist * angle
                + grain * std::sin(17 * nx + 11 * ny));
            // Ridges run from 40 at the crest to nearly 100 at the edge; valleys are a flat 235.
            line[x] = static_cast<uchar>(ridge > 0 ? 40 + 60 * (1 - ridge) : 235);
        }
    }
    return image;
}

int SimulatedReader::extract(int capacity, QByteArray *bytes, int *size, int *quality)
{
    // Without an image the three outputs are left untouched, so callers must look at the status
    // first.
    if (!m_hasImage)
        return kNothingCaptured;
    const QByteArray templ = SimulatedFinger::capture(m_imageFinger, m_imageCapture);
    *size = std::min({ m_templateSize, capacity, int(templ.size()) });
    *bytes = templ.left(*size);
    *quality = m_quality;
    return 0;
}
