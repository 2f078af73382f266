#pragma once

#include <QDialog>

// "Cadastrar Digital": fingerprint enrolment for the access list's current badge.
class TFormCadDigital : public QDialog {
    Q_OBJECT

public:
    explicit TFormCadDigital(QWidget *mainWindow);
};
