#pragma once

#include "bio/StatusPanels.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

class FingerprintMatcher;
class Operator;
class ReaderUnit;
class Table;

// What the enrolment window does, without the window: the badge being enrolled, its counts,
// the picture of the last capture, the status bar and which of the four buttons can be used.
// The window shows this state and forwards its clicks. The store's filter to the badge is in
// force from show to close. A capture runs while the window goes on working; until it ends
// no button can start another operation.
class EnrolmentSession : public QObject {
    Q_OBJECT

public:
    static constexpr int kTemplateBytes = 384;

    EnrolmentSession(ReaderUnit &reader, FingerprintMatcher &matcher, Table &digitais,
        Operator &op, QObject *parent = nullptr);

    // Set by the caller before the window opens: the badge, 16 digits.
    void setCrachaAtual(const QString &badge) { m_crachaAtual = badge; }
    QString crachaAtual() const { return m_crachaAtual; }

    void FormShow();
    void btnCapturarClick();
    void btnSalvarClick();
    void btnApagarClick();
    void btnVerificarClick();
    void FormClose();

    // Where the picture is drawn; the captured image is scaled to it.
    void setPictureSize(QSize size) { m_pictureSize = size; }

    bool isOpen() const { return m_open; }
    bool isCapturing() const { return m_capturing; }
    QString lbCracha() const { return m_crachaAtual; }
    int lbDigitais() const { return m_badgeCount; }
    int lbTotalGera() const { return m_total; }
    QImage picture() const { return m_picture; }
    StatusPanels &status() { return m_status; }
    bool capturarEnabled() const { return m_readerReady && !m_capturing && m_open; }
    bool salvarEnabled() const { return m_captured && !m_capturing; }
    bool verificarEnabled() const { return m_captured && !m_capturing; }
    bool apagarEnabled() const { return !m_capturing && m_open; }
    // The template text of the last save.
    QString lastTemplate() const { return m_lastTemplate; }

signals:
    // Anything shown changed: counts, picture, buttons.
    void changed();
    void captureFinished(int status);

private:
    void captureDone(int status);
    void countBadge();

    ReaderUnit &m_reader;
    FingerprintMatcher &m_matcher;
    Table &m_digitais;
    Operator &m_operator;
    StatusPanels m_status;
    QString m_crachaAtual;
    QString m_lastTemplate;
    QSize m_pictureSize { 229, 259 };
    QImage m_picture;
    int m_total = 0;
    int m_badgeCount = 0;
    bool m_open = false;
    bool m_readerReady = false;
    bool m_captured = false; // a good capture waits to be saved or verified
    bool m_capturing = false;
};
