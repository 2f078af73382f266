#pragma once

#include <QFrame>
#include <QString>

#include <array>

class QLineEdit;

// An address field: four boxes of a number from 0 to 255 each, shown as one field with dots
// between them. A box takes only such a number (no leading zeros, nothing above 255); "." or a
// third digit moves on to the next box, Backspace in an empty box goes back.
//
// Its text is the four numbers joined by "." once all are filled, "" while all are blank (the
// discovery could not read the value), and is not acceptable in between.
class AddressEdit : public QFrame
{
    Q_OBJECT
public:
    explicit AddressEdit(QWidget *parent = nullptr);

    QString text() const;
    // A dotted address fills the boxes; anything else leaves them blank.
    void setText(const QString &text);

    bool isBlank() const;
    bool isComplete() const;
    bool isAcceptable() const { return isBlank() || isComplete(); }

    QLineEdit *box(int i) const { return m_boxes.at(static_cast<size_t>(i)); }

signals:
    void textChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int indexOf(QObject *box) const;

    std::array<QLineEdit *, 4> m_boxes {};
};
