#include "shell/ui/Mnemonics.h"

#include <QCheckBox>
#include <QEvent>
#include <QHash>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <numeric>

namespace {

// What a button's code gave as its caption, and the text shown for it here.
constexpr char kPlainCaption[] = "mnemonicsPlainCaption";
constexpr char kShownCaption[] = "mnemonicsShownCaption";

bool isControl(const QAbstractButton *button)
{
    return qobject_cast<const QPushButton *>(button) || qobject_cast<const QCheckBox *>(button)
        || qobject_cast<const QRadioButton *>(button);
}

QString plainCaption(QAbstractButton *button)
{
    // A text that is not the one shown from here was set by the button's own code: plain.
    if (button->text() != button->property(kShownCaption).toString())
        button->setProperty(kPlainCaption, button->text());
    return button->property(kPlainCaption).toString();
}

// Marks the character at `at` of the caption (none for -1); a '&' of the caption stays one.
void show(QAbstractButton *button, const QString &caption, qsizetype at)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (i == at)
            shown += u'&';
        shown += caption.at(i);
        if (caption.at(i) == u'&')
            shown += u'&';
    }
    button->setProperty(kShownCaption, shown);
    button->setText(shown);
}

// The places of the caption's letters and digits, word starts first, each character once.
// Only plain ASCII ones: an accented letter is not a key of every keyboard.
QList<qsizetype> choices(const QString &caption)
{
    QList<qsizetype> starts;
    QList<qsizetype> others;
    QSet<QChar> seen;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption.at(i);
        if (c.unicode() > 0x7F || !c.isLetterOrNumber())
            continue;
        const bool start = i == 0 || !caption.at(i - 1).isLetterOrNumber();
        (start ? starts : others).append(i);
    }
    QList<qsizetype> ordered;
    for (qsizetype i : starts + others) {
        if (!seen.contains(caption.at(i).toUpper())) {
            seen.insert(caption.at(i).toUpper());
            ordered.append(i);
        }
    }
    return ordered;
}

struct Control {
    QAbstractButton *button = nullptr;
    QString caption;
    QList<qsizetype> choices;
    qsizetype at = -1;
};

// Letters to controls, one control at a time: a control takes its first free choice; one
// whose choices are all taken gets a letter by moving others to another of their own, as few
// of them as can be (the shortest augmenting path). So as many controls as the letters allow
// have one, and none is left without by one that comes after it.
class LetterMatch {
public:
    LetterMatch(QList<Control> &controls, const QSet<QChar> &reserved)
        : m_controls(controls), m_reserved(reserved)
    {
    }

    void place(int start)
    {
        // Which control would take a letter, and where in its caption.
        QHash<QChar, std::pair<int, qsizetype>> via;
        QList<int> queue { start };
        QSet<int> queued { start };
        for (qsizetype head = 0; head < queue.size(); ++head) {
            const Control &control = m_controls.at(queue.at(head));
            for (qsizetype at : control.choices) {
                const QChar l = letter(control, at);
                if (m_reserved.contains(l) || via.contains(l))
                    continue;
                via.insert(l, { queue.at(head), at });
                const auto holder = m_holders.constFind(l);
                if (holder == m_holders.cend()) {
                    shiftAlong(via, l, start);
                    return;
                }
                if (!queued.contains(*holder)) {
                    queued.insert(*holder);
                    queue.append(*holder);
                }
            }
        }
    }

private:
    static QChar letter(const Control &control, qsizetype at) { return control.caption.at(at).toUpper(); }

    // From the free letter back to the control placed: each takes the letter it was reached
    // by and leaves its own to the one before it.
    void shiftAlong(const QHash<QChar, std::pair<int, qsizetype>> &via, QChar free, int start)
    {
        QChar l = free;
        for (;;) {
            const auto [index, at] = via.value(l);
            Control &control = m_controls[index];
            const qsizetype left = control.at;
            control.at = at;
            m_holders.insert(l, index);
            if (index == start)
                return;
            l = letter(control, left);
        }
    }

    QList<Control> &m_controls;
    const QSet<QChar> &m_reserved;
    QHash<QChar, int> m_holders;
};

// The order controls choose in: the commands the operator can use, the choices, then the
// disabled ones (a letter on them serves once they are enabled).
int rank(const QAbstractButton *button)
{
    if (!button->isEnabled())
        return 2;
    return qobject_cast<const QPushButton *>(button) ? 0 : 1;
}

} // namespace

Mnemonics::Mnemonics(QObject *parent)
    : QObject(parent)
{
}

void Mnemonics::reserve(QChar letter)
{
    if (!letter.isNull())
        m_reserved.insert(letter.toUpper());
}

void Mnemonics::addGroup(QWidget *group)
{
    m_groups.append(group);
    // A control shows or hides with its frame and panel, so they are watched too.
    for (QWidget *widget : group->findChildren<QWidget *>()) {
        if (widget->window() == group->window())
            widget->installEventFilter(this);
    }
    assign(group);
}

void Mnemonics::setCaption(QAbstractButton *button, const QString &caption)
{
    button->setProperty(kPlainCaption, caption);
    show(button, caption, -1);
    if (QWidget *group = groupOf(button))
        assign(group);
}

QChar Mnemonics::letterOf(const QString &shown)
{
    for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        if (shown.at(i) != u'&')
            continue;
        if (shown.at(i + 1) != u'&')
            return shown.at(i + 1);
        ++i;
    }
    return {};
}

bool Mnemonics::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShowToParent || type == QEvent::HideToParent
        || type == QEvent::EnabledChange) {
        if (QWidget *group = groupOf(static_cast<QWidget *>(watched)))
            assign(group);
    }
    return QObject::eventFilter(watched, event);
}

QWidget *Mnemonics::groupOf(QWidget *widget) const
{
    for (const QPointer<QWidget> &group : m_groups) {
        if (group && group->isAncestorOf(widget))
            return group;
    }
    return nullptr;
}

void Mnemonics::assign(QWidget *group)
{
    QList<Control> controls;
    for (QAbstractButton *button : group->findChildren<QAbstractButton *>()) {
        // A window of its own (a dialog the page opens) has letters of its own.
        if (!isControl(button) || button->window() != group->window())
            continue;
        Control control { button, plainCaption(button), {} };
        // A control that takes no focus only shows a state (what a terminal reported): Alt
        // must not change it.
        if (button->isVisibleTo(group) && button->focusPolicy() != Qt::NoFocus)
            control.choices = choices(control.caption);
        controls.append(control);
    }
    QList<int> order(controls.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&controls](int a, int b) {
        return rank(controls.at(a).button) < rank(controls.at(b).button);
    });
    LetterMatch match(controls, m_reserved);
    for (int index : std::as_const(order))
        match.place(index);
    for (const Control &control : std::as_const(controls))
        show(control.button, control.caption, control.at);
}
