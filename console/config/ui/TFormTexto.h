#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;
class TicketText;

// The body of the kiosk's ticket: eight lines and their alignment. OK takes the lines into
// the ticket; "Cancelar" (or closing) leaves them as they were. The alignment is the
// window's own choice and counts as soon as it is made, whichever way the window closes.
class TFormTexto : public QDialog
{
    Q_OBJECT

public:
    TFormTexto(QWidget *mainWindow, TicketText &ticket);

    // Fills the fields with the current body and shows the window modally ("Texto").
    int editTicket();
    // Fills the fields and the alignment choice from the ticket.
    void loadTicket();

    QLineEdit *lineField(int index) const { return m_lines.at(index); }

    void accept() override;

private:
    QRadioButton *alignmentChoice(const QString &caption, const QString &name, int alignment);

    TicketText &m_ticket;
    QList<QLineEdit *> m_lines;
    QList<QRadioButton *> m_alignments;
};
