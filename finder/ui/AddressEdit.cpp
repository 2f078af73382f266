/*
 * Joins four line edits into one address field and moves the focus between them as the operator
 * types. The validator limits what a box takes, textEdited moves on after a full box, and the
 * event filter sees dots and Backspace before the box does. Text set by the program goes through
 * AddressText::canonical and is split over the boxes; text() joins them again.
 */
#include "AddressEdit.h"

#include "AddressText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace
{

constexpr int kDigits = 3;

} // namespace

AddressEdit::AddressEdit(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::StrongFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(0);
    // 0 to 255 written without leading zeros.
    const QRegularExpression number(
        QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9][0-9]|[0-9])?"));
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("box%1").arg(i + 1));
        box->setFrame(false);
        box->setAlignment(Qt::AlignCenter);
        box->setMaxLength(kDigits);
        // The pattern's final "?" lets a box be empty. After "25" a typed 6 fits no alternative
        // and is refused, as is a further digit after "0".
        box->setValidator(new QRegularExpressionValidator(number, box));
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 4);
        box->installEventFilter(this);
        // textEdited fires for the operator's typing but not for setText, so filling the field
        // leaves the focus alone. After "192" in the first box the second is selected, and the
        // next digit replaces its content.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString &digits) {
            if (digits.size() == kDigits && i + 1 < m_boxes.size()) {
                m_boxes[i + 1]->setFocus();
                m_boxes[i + 1]->selectAll();
            }
        });
        // One setText can raise this up to four times, once per box that changes, with old and new
        // numbers mixed in between.
        connect(box, &QLineEdit::textChanged, this, &AddressEdit::textChanged);
        m_boxes[i] = box;
        layout->addWidget(box);
        if (i + 1 < m_boxes.size())
            layout->addWidget(new QLabel(QStringLiteral("."), this));
    }
    // Focus given to the frame, for instance through a label's buddy, lands in the first box.
    setFocusProxy(m_boxes[0]);
}

QString AddressEdit::text() const
{
    // Only a wholly blank field gives an empty text; with two boxes filled the result is like
    // "192.168..", so check isAcceptable first.
    if (isBlank())
        return {};
    QStringList parts;
    for (const QLineEdit *box : m_boxes)
        parts.append(box->text());
    return parts.join(u'.');
}

void AddressEdit::setText(const QString &text)
{
    const std::optional<QString> dotted = AddressText::canonical(text);
    // The fallback has four empty parts, one per box, so the at() below stays in range.
    const QStringList parts = dotted ? dotted->split(u'.') : QStringList(4, QString());
    for (size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(parts.at(static_cast<qsizetype>(i)));
}

bool AddressEdit::isBlank() const
{
    for (const QLineEdit *box : m_boxes) {
        if (!box->text().isEmpty())
            return false;
    }
    return true;
}

bool AddressEdit::isComplete() const
{
    for (const QLineEdit *box : m_boxes) {
        if (box->text().isEmpty())
            return false;
    }
    return true;
}

bool AddressEdit::eventFilter(QObject *watched, QEvent *event)
{
    const int i = indexOf(watched);
    if (i < 0 || event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // In an empty box the key is swallowed without moving. Typing "192.168" into a blank field
    // relies on this: the third digit has already moved on, and the dot must not skip the second
    // box.
    if ((key->text() == u"." || key->text() == u",") && i + 1 < int(m_boxes.size())) {
        if (!m_boxes[size_t(i)]->text().isEmpty()) {
            m_boxes[size_t(i) + 1]->setFocus();
            m_boxes[size_t(i) + 1]->selectAll();
        }
        return true;
    }
    // This key press only moves the cursor behind the previous number; the next one deletes a
    // digit.
    if (key->key() == Qt::Key_Backspace && m_boxes[size_t(i)]->text().isEmpty() && i > 0) {
        QLineEdit *previous = m_boxes[size_t(i) - 1];
        previous->setFocus();
        previous->end(false);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void AddressEdit::changeEvent(QEvent *event)
{
    // A disabled field looks like a disabled edit box, not a white one.
    if (event->type() == QEvent::EnabledChange)
        setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
    QFrame::changeEvent(event);
}

int AddressEdit::indexOf(QObject *box) const
{
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i] == box)
            return int(i);
    }
    return -1;
}
