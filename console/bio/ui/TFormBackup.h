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
    // "Cancelar", Esc and closing the window ask to give the run up; a run past the point
    // where it can be given up goes on, and the window closes when it ends.
    void reject() override;

signals:
    void cancelRequested();

private:
    QLabel *m_status;
};
