#pragma once

#include <QDialog>

// The body of the kiosk's ticket: eight lines and their alignment.
class TFormTexto : public QDialog {
    Q_OBJECT

public:
    explicit TFormTexto(QWidget *mainWindow);
};
