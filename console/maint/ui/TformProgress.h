#pragma once

#include <QDialog>

class QProgressBar;

// "Atualização...": progress of a firmware upload, with a way to cancel it.
class TformProgress : public QDialog {
    Q_OBJECT

public:
    explicit TformProgress(QWidget *mainWindow);

    QProgressBar *progressBar() const { return m_bar; }

signals:
    void cancelRequested();

private:
    QProgressBar *m_bar;
};
