#pragma once

#include <QObject>

class QGroupBox;
class QLabel;

// A mark that stands out after a frame's caption, in red and bold: the "2" of "Coleta ZPT 2"
// tells the second-generation frame apart at a glance. A frame's caption has one font and
// colour, so the mark is a label of its own that follows the caption's place.
class FrameTitleMark : public QObject
{
    Q_OBJECT

public:
    FrameTitleMark(QGroupBox *frame, const QString &mark, const QString &name);

    QLabel *label() const { return m_label; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QGroupBox *m_frame;
    QLabel *m_label;
};
