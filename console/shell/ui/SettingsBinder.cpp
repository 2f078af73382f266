/*
 * Makes widgets that stay in step with the settings. Each factory fills its widget from the
 * current value first and connects the signals afterwards, so filling it never writes back. From
 * then on an operator's change goes into the settings, and valueChanged brings changes from
 * elsewhere to the widget, with the widget's signals blocked where it could echo them. Settings
 * signals reach every connected widget, so each handler first compares the key with its own. The
 * handlers use this binder and its settings, which must both live as long as the widgets still
 * receive changes.
 */
#include "shell/ui/SettingsBinder.h"

#include "config/ui/FieldTextValidator.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// A list whose smallest size still shows its widest entry. QComboBox keeps the smallest size
// it worked out for its first entries, so a list whose entries the model rules replace would
// otherwise cut the longer ones.
class WholeEntriesList final : public QComboBox {
public:
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

SettingsBinder::SettingsBinder(Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
}

void SettingsBinder::mirrorState(QWidget *widget, SettingKey key)
{
    widget->setObjectName(key.name());
    widget->setEnabled(m_settings.isEnabled(key));
    // Only hiding is applied here. The widget usually has no parent yet, and setVisible(true)
    // would open it as a window of its own; a visible one simply appears with its page.
    if (!m_settings.isVisible(key))
        widget->setVisible(false);
    QPointer<QWidget> guarded(widget);
    connect(&m_settings, &Settings::enabledChanged, widget,
        [guarded, key](SettingKey changed, bool enabled) {
            if (changed == key && guarded)
                guarded->setEnabled(enabled);
        });
    connect(&m_settings, &Settings::visibleChanged, widget,
        [guarded, key](SettingKey changed, bool visible) {
            if (changed == key && guarded)
                guarded->setVisible(visible);
        });
}

// For a widget built elsewhere: it gets the setting's name, enabled and visible state, but neither
// value nor caption.
void SettingsBinder::element(QWidget *widget, SettingKey key)
{
    mirrorState(widget, key);
}

QCheckBox *SettingsBinder::check(SettingKey key)
{
    auto *box = new QCheckBox;
    // The new box has no parent, so it belongs to no mnemonics group and shows its caption without
    // an Alt letter until its group is assigned.
    m_mnemonics.setCaption(box, m_settings.spec(key).caption);
    mirrorState(box, key);
    box->setChecked(m_settings.flag(key));
    connect(&m_settings, &Settings::valueChanged, box, [this, box, key](SettingKey changed) {
        if (changed != key)
            return;
        // Without the block, setChecked would fire toggled and write the value just read back into
        // the settings.
        const QSignalBlocker block(box);
        box->setChecked(m_settings.flag(key));
    });
    connect(box, &QCheckBox::toggled, this,
        [this, key](bool checked) { m_settings.setFlag(key, checked); });
    return box;
}

QRadioButton *SettingsBinder::radio(SettingKey key)
{
    auto *button = new QRadioButton;
    m_mnemonics.setCaption(button, m_settings.spec(key).caption);
    // The settings keep the group exclusive, and a stored file may leave a group with no
    // choice at all, which an auto-exclusive button group could not show.
    button->setAutoExclusive(false);
    mirrorState(button, key);
    button->setChecked(m_settings.flag(key));
    connect(&m_settings, &Settings::valueChanged, button, [this, button, key](SettingKey changed) {
        if (changed != key)
            return;
        const QSignalBlocker block(button);
        button->setChecked(m_settings.flag(key));
    });
    // clicked comes from the operator and not from setChecked, so showing a stored value cannot
    // end up here. With auto-exclusion off, a click on a chosen button unchecks it first; it is
    // checked again before the settings are told true, and false is never sent.
    connect(button, &QRadioButton::clicked, this, [this, button, key](bool) {
        // Clicking a chosen radio button keeps it chosen.
        const QSignalBlocker block(button);
        button->setChecked(true);
        m_settings.setFlag(key, true);
    });
    return button;
}

// The caption is the setting's value rather than the fixed one in its spec, so it can change while
// the page is open. Enabled and visible state are not mirrored for these buttons.
QPushButton *SettingsBinder::button(SettingKey key)
{
    auto *button = new QPushButton;
    button->setObjectName(key.name());
    m_mnemonics.setCaption(button, m_settings.text(key));
    connect(&m_settings, &Settings::valueChanged, button, [this, button, key](SettingKey changed) {
        if (changed == key)
            m_mnemonics.setCaption(button, m_settings.text(key));
    });
    return button;
}

QComboBox *SettingsBinder::combo(SettingKey key)
{
    auto *box = new WholeEntriesList;
    // Every entry shows whole, whichever is chosen; the pages leave lists that room.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mirrorState(box, key);
    auto refill = [this, box, key] {
        // addItems selects entry 0 by itself when the list was empty. The block keeps that passing
        // choice quiet until the setting's own index is put in place.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(m_settings.entries(key));
        box->setCurrentIndex(m_settings.index(key));
    };
    refill();
    connect(&m_settings, &Settings::entriesChanged, box, [refill, key](SettingKey changed) {
        if (changed == key)
            refill();
    });
    connect(&m_settings, &Settings::valueChanged, box, [this, box, key](SettingKey changed) {
        if (changed != key)
            return;
        const QSignalBlocker block(box);
        box->setCurrentIndex(m_settings.index(key));
    });
    // activated fires only when the operator picks an entry, so neither a refill nor
    // setCurrentIndex reaches the settings.
    connect(box, &QComboBox::activated, this,
        [this, key](int index) { m_settings.setIndex(key, index); });
    return box;
}

QLineEdit *SettingsBinder::edit(SettingKey key)
{
    auto *line = new QLineEdit(m_settings.text(key));
    mirrorState(line, key);
    const SettingSpec &spec = m_settings.spec(key);
    // A maxLength of 0 or less leaves Qt's own limit in place.
    if (spec.maxLength > 0)
        line->setMaxLength(spec.maxLength);
    if (spec.fieldText)
        line->setValidator(new FieldTextValidator(line));
    connect(&m_settings, &Settings::valueChanged, line, [this, line, key](SettingKey changed) {
        // While the operator types, the setting's change comes back here with the text already
        // shown. Setting it again would send the cursor to the end, so the line is replaced only
        // when the setting holds something different.
        if (changed != key || line->text() == m_settings.text(key))
            return;
        const QSignalBlocker block(line);
        line->setText(m_settings.text(key));
    });
    connect(line, &QLineEdit::textChanged, this,
        [this, key](const QString &text) { m_settings.setText(key, text); });
    return line;
}

QSpinBox *SettingsBinder::spin(SettingKey key)
{
    auto *box = new QSpinBox;
    // The range comes before the value because a spin box starts at 0 to 99: with a maximum of
    // 500, a stored 250 set first would be cut to 99.
    box->setRange(m_settings.spec(key).minimum, m_settings.spec(key).maximum);
    mirrorState(box, key);
    box->setValue(m_settings.integer(key));
    connect(&m_settings, &Settings::valueChanged, box, [this, box, key](SettingKey changed) {
        if (changed != key)
            return;
        const QSignalBlocker block(box);
        box->setValue(m_settings.integer(key));
    });
    connect(box, &QSpinBox::valueChanged, this,
        [this, key](int value) { m_settings.setInteger(key, value); });
    return box;
}

// One way only: the label follows the setting and writes nothing back.
QLabel *SettingsBinder::output(SettingKey key)
{
    auto *label = new QLabel(m_settings.text(key));
    // What a label shows may come from outside (a terminal, the update server): never markup.
    label->setTextFormat(Qt::PlainText);
    mirrorState(label, key);
    connect(&m_settings, &Settings::valueChanged, label, [this, label, key](SettingKey changed) {
        if (changed == key)
            label->setText(m_settings.text(key));
    });
    return label;
}

QGroupBox *SettingsBinder::frame(SettingKey key)
{
    auto *box = new QGroupBox(m_settings.spec(key).caption);
    mirrorState(box, key);
    return box;
}

// Shows the fixed caption from the spec, so unlike output it does not follow the setting's value.
QLabel *SettingsBinder::caption(SettingKey key)
{
    auto *label = new QLabel(m_settings.spec(key).caption);
    mirrorState(label, key);
    return label;
}

// The tab is hidden rather than the page, since the tab widget itself shows and hides its pages as
// tabs are chosen. Add the page to tabs before this call: otherwise indexOf gives -1 and the
// visibility applied at once has no effect.
void SettingsBinder::page(QTabWidget *tabs, QWidget *page, SettingKey key)
{
    page->setObjectName(key.name());
    auto apply = [tabs, page](bool visible) {
        const int at = tabs->indexOf(page);
        if (at >= 0)
            tabs->setTabVisible(at, visible);
    };
    apply(m_settings.isVisible(key));
    connect(&m_settings, &Settings::visibleChanged, tabs,
        [apply, key](SettingKey changed, bool visible) {
            if (changed == key)
                apply(visible);
        });
}
