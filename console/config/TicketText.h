#pragma once

#include <QString>
#include <QStringList>

// How the eight body lines sit on the printed width ("Alinha Esquerda", "Centraliza",
// "Alinha Direita"). The kiosk prints them as they come, so the console does the aligning.
enum class TicketAlignment { Left, Center, Right };

// The body of the kiosk's ticket: eight lines typed in the ticket text window and the one
// alignment chosen there. Neither is stored: every run starts with an empty, centred body.
class TicketText
{
public:
    static constexpr int kLines = 8;
    static constexpr int kLineWidth = 37;
    static constexpr int kBodyWidth = kLines * kLineWidth; // 296

    QStringList lines() const { return m_lines; }
    // Missing lines become empty and extra lines are dropped; a line keeps at most 37
    // characters, as the window's fields do.
    void setLines(const QStringList &lines);

    TicketAlignment alignment() const { return m_alignment; }
    void setAlignment(TicketAlignment alignment) { m_alignment = alignment; }

    // One body line brought to 37 characters by the current alignment; a line that is
    // already 37 characters or longer comes back unchanged.
    QString AjustaLinha(const QString &line) const;
    // The eight adjusted lines one after the other, without separators: 296 characters.
    QString body() const;

private:
    QStringList m_lines = QStringList(kLines, QString());
    TicketAlignment m_alignment = TicketAlignment::Center;
};
