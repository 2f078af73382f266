#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QAbstractButton;
class QWidget;

// Gives the push buttons, check boxes and radio buttons of a window their Alt+letters.
// The window is made of groups whose controls show together (the pages of the main window):
// only the controls a group shows at one time need letters apart, so a letter may come back
// on another page, and the letters follow what the rules show, enable and name. Each control
// takes the first free letter or digit of its caption, word starts first; the commands the
// operator can use come first, then the choices, then what is disabled. Where the captions
// in sight hold fewer letters than there are controls, as many as can get one do (another
// control gives up a letter it could do without), and the last in that order go without.
// The letters are worked out from what is in sight alone, so the same page always shows the
// same ones. The code and the settings keep the plain caption; only the text shown carries
// the mark.
class Mnemonics : public QObject {
    Q_OBJECT

public:
    explicit Mnemonics(QObject *parent = nullptr);

    // A letter the window already opens something with (a menu): no control takes it.
    void reserve(QChar letter);
    // Assigns the group's letters now, and again whenever one of its widgets is shown, hidden,
    // enabled or disabled.
    void addGroup(QWidget *group);
    // Shows the plain caption on the button, marked with its letter.
    void setCaption(QAbstractButton *button, const QString &caption);

    // The letter a shown text is marked with, or a null character.
    static QChar letterOf(const QString &shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void assign(QWidget *group);
    QWidget *groupOf(QWidget *widget) const;

    QList<QPointer<QWidget>> m_groups;
    QSet<QChar> m_reserved;
};
