#include "config/TicketText.h"

void TicketText::setLines(const QStringList &lines)
{
    for (int i = 0; i < kLines; ++i)
        m_lines[i] = i < lines.size() ? lines.at(i).left(kLineWidth) : QString();
}

QString TicketText::AjustaLinha(const QString &line) const
{
    if (line.size() >= kLineWidth)
        return line;
    switch (m_alignment) {
    case TicketAlignment::Left:
        return line.leftJustified(kLineWidth, u' ');
    case TicketAlignment::Right:
        return line.rightJustified(kLineWidth, u' ');
    case TicketAlignment::Center:
        break;
    }
    // Blanks go alternately in front (at an even length) and behind (at an odd length), so
    // the odd spare blank of a line lands in front when the line's length is even and
    // behind when it is odd: "ABCD" gets 17 in front and 16 behind.
    QString adjusted = line;
    while (adjusted.size() < kLineWidth) {
        if (adjusted.size() % 2 == 0)
            adjusted.prepend(u' ');
        else
            adjusted.append(u' ');
    }
    return adjusted;
}

QString TicketText::body() const
{
    QString text;
    text.reserve(kBodyWidth);
    for (const QString &line : m_lines)
        text += AjustaLinha(line);
    return text;
}
