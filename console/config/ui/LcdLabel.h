#pragma once

#include <QWidget>

#include <array>

// A one-line dot-matrix display of 16 character cells of 5 x 7 dots, dark green, like the
// display on the terminals whose counters it shows. Text beyond 16 characters is not shown.
class LcdLabel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kCells = 16;
    static constexpr int kColumns = 5;
    static constexpr int kRows = 7;
    // One row of a glyph: bit 4 is the leftmost dot.
    using Glyph = std::array<quint8, kRows>;

    explicit LcdLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

    // The dots of a character. Letters show in upper case; a character the display has no
    // pattern for shows as "?".
    static Glyph glyph(QChar c);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
