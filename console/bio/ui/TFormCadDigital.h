#pragma once

#include <QDialog>

class EnrolmentSession;
class QLabel;
class QPushButton;
class QStatusBar;
class SimulatedReader;

// "Cadastrar Digital": fingerprint enrolment for the access list's current badge. The window
// shows the session's state and forwards its clicks; opened modally, it does not block the
// console's traffic, and a capture in progress does not block the window.
class TFormCadDigital : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPictureWidth = 229;
    static constexpr int kPictureHeight = 259;

    // With a simulated reader the status area offers the number of the finger on it.
    TFormCadDigital(QWidget *parent, EnrolmentSession &session, SimulatedReader *simulated);

    // btnDigitalBioMiniClick: the badge as 16 digits, and the window shown modally.
    void openFor(const QString &badge);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QPushButton *button(const QString &caption, const QString &name);

    EnrolmentSession &m_session;
    QLabel *m_lbCracha = nullptr;
    QLabel *m_lbDigitais = nullptr;
    QLabel *m_lbTotalGera = nullptr;
    QLabel *m_fpImage1 = nullptr;
    QLabel *m_panels[2] {};
    QPushButton *m_btnCapturar = nullptr;
    QPushButton *m_btnSalvar = nullptr;
    QPushButton *m_btnApagar = nullptr;
    QPushButton *m_btnVerificar = nullptr;
};
