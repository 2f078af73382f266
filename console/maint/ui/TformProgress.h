#pragma once

#include <QDialog>

class FirmwareUpdate;
class QProgressBar;

// "Atualização...": progress of a firmware upload, with a way to cancel it.
class TformProgress : public QDialog {
    Q_OBJECT

public:
    explicit TformProgress(QWidget *mainWindow);

    QProgressBar *progressBar() const { return m_bar; }
    // Opens for each upload of the update, follows its lines and cancels it.
    void follow(FirmwareUpdate &update);

    // "Cancelar", Esc and closing the window all cancel the upload.
    void reject() override;

signals:
    void cancelRequested();

private:
    QProgressBar *m_bar;
};
