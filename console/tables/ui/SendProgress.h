#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class RowSender;

// "Enviando 1.234 de 10.000": shown while a table goes to a terminal, with "Cancelar", which
// stops the transfer after the record in progress. Not modal: the window goes on working.
class SendProgress : public QDialog {
    Q_OBJECT

public:
    SendProgress(RowSender &sender, QWidget *mainWindow);

    static QString caption(int sent, int total);

    // "Cancelar", Esc and closing the window all cancel the transfer.
    void reject() override;

private:
    RowSender &m_sender;
    QLabel *m_text;
    QProgressBar *m_bar;
};
