#pragma once

#include <QWidget>

class Fingerprints;
class TFormCadDigital;

// The access list page's fingerprint buttons: "Cadastrar Digital BioMini" opens the enrolment
// window for the list's current badge, "Cadastrar Digital Terminal" asks the addressed
// terminal to read a finger for it. The enrolment window is created here, once.
class FingerprintButtons : public QWidget {
    Q_OBJECT

public:
    explicit FingerprintButtons(Fingerprints &fingerprints, QWidget *parent = nullptr);

    TFormCadDigital *enrolmentWindow() const { return m_window; }

private:
    TFormCadDigital *m_window;
};
