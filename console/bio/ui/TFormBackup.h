#pragma once

#include <QDialog>

class QLabel;

// Shown while the terminal's fingerprint module is backed up or restored.
class TFormBackup : public QDialog {
    Q_OBJECT

public:
    explicit TFormBackup(QWidget *mainWindow);

    // Shows the window, on top, with what is being done.
    void showStatus(const QString &text);

private:
    QLabel *m_status;
};
