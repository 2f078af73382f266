#pragma once

#include <QDialog>

// Shown while the terminal's fingerprint module is backed up or restored.
class TFormBackup : public QDialog {
    Q_OBJECT

public:
    explicit TFormBackup(QWidget *mainWindow);
};
