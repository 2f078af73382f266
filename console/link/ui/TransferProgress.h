#pragma once

#include <QDialog>

class ConnectedTerminals;
class QLabel;

// "Recebendo dos terminais": open while any terminal sends a collection or a table, one line
// per terminal with what has come so far, and "Cancelar", which gives them all up (what came
// is kept; the rest stays in the terminals). Not modal: the console goes on serving every
// terminal while it is open.
class TransferProgress : public QDialog {
    Q_OBJECT

public:
    // Lines shown at most; the others are counted below them.
    static constexpr int kMaxLines = 5;

    TransferProgress(ConnectedTerminals &terminals, QWidget *mainWindow);

    QString text() const;
    // "Cancelar", Esc and closing the window all cancel the transfers shown.
    void reject() override;

private:
    void follow();

    ConnectedTerminals &m_terminals;
    QLabel *m_text;
};
