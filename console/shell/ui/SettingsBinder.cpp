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

void SettingsBinder::mirrorState(QWidget *widget, const QString &name)
{
    widget->setObjectName(name);
    widget->setEnabled(m_settings.isEnabled(name));
    if (!m_settings.isVisible(name))
        widget->setVisible(false);
    QPointer<QWidget> guarded(widget);
    connect(&m_settings, &Settings::enabledChanged, widget,
        [guarded, name](const QString &changed, bool enabled) {
            if (changed == name && guarded)
                guarded->setEnabled(enabled);
        });
    connect(&m_settings, &Settings::visibleChanged, widget,
        [guarded, name](const QString &changed, bool visible) {
            if (changed == name && guarded)
                guarded->setVisible(visible);
        });
}

void SettingsBinder::element(QWidget *widget, const QString &name)
{
    mirrorState(widget, name);
}

QCheckBox *SettingsBinder::check(const QString &name)
{
    auto *box = new QCheckBox;
    m_mnemonics.setCaption(box, m_settings.spec(name).caption);
    mirrorState(box, name);
    box->setChecked(m_settings.flag(name));
    connect(&m_settings, &Settings::valueChanged, box, [this, box, name](const QString &changed) {
        if (changed != name)
            return;
        const QSignalBlocker block(box);
        box->setChecked(m_settings.flag(name));
    });
    connect(box, &QCheckBox::toggled, this,
        [this, name](bool checked) { m_settings.setFlag(name, checked); });
    return box;
}

QRadioButton *SettingsBinder::radio(const QString &name)
{
    auto *button = new QRadioButton;
    m_mnemonics.setCaption(button, m_settings.spec(name).caption);
    // The settings keep the group exclusive, and a stored file may leave a group with no
    // choice at all, which an auto-exclusive button group could not show.
    button->setAutoExclusive(false);
    mirrorState(button, name);
    button->setChecked(m_settings.flag(name));
    connect(&m_settings, &Settings::valueChanged, button,
        [this, button, name](const QString &changed) {
            if (changed != name)
                return;
            const QSignalBlocker block(button);
            button->setChecked(m_settings.flag(name));
        });
    connect(button, &QRadioButton::clicked, this, [this, button, name](bool) {
        // Clicking a chosen radio button keeps it chosen.
        const QSignalBlocker block(button);
        button->setChecked(true);
        m_settings.setFlag(name, true);
    });
    return button;
}

QPushButton *SettingsBinder::button(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    m_mnemonics.setCaption(button, m_settings.text(name));
    connect(&m_settings, &Settings::valueChanged, button,
        [this, button, name](const QString &changed) {
            if (changed == name)
                m_mnemonics.setCaption(button, m_settings.text(name));
        });
    return button;
}

QComboBox *SettingsBinder::combo(const QString &name)
{
    auto *box = new WholeEntriesList;
    // Every entry shows whole, whichever is chosen; the pages leave lists that room.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mirrorState(box, name);
    auto refill = [this, box, name] {
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(m_settings.entries(name));
        box->setCurrentIndex(m_settings.index(name));
    };
    refill();
    connect(&m_settings, &Settings::entriesChanged, box, [refill, name](const QString &changed) {
        if (changed == name)
            refill();
    });
    connect(&m_settings, &Settings::valueChanged, box, [this, box, name](const QString &changed) {
        if (changed != name)
            return;
        const QSignalBlocker block(box);
        box->setCurrentIndex(m_settings.index(name));
    });
    connect(box, &QComboBox::activated, this,
        [this, name](int index) { m_settings.setIndex(name, index); });
    return box;
}

QLineEdit *SettingsBinder::edit(const QString &name)
{
    auto *line = new QLineEdit(m_settings.text(name));
    mirrorState(line, name);
    const SettingSpec &spec = m_settings.spec(name);
    if (spec.maxLength > 0)
        line->setMaxLength(spec.maxLength);
    if (spec.fieldText)
        line->setValidator(new FieldTextValidator(line));
    connect(&m_settings, &Settings::valueChanged, line, [this, line, name](const QString &changed) {
        if (changed != name || line->text() == m_settings.text(name))
            return;
        const QSignalBlocker block(line);
        line->setText(m_settings.text(name));
    });
    connect(line, &QLineEdit::textChanged, this,
        [this, name](const QString &text) { m_settings.setText(name, text); });
    return line;
}

QSpinBox *SettingsBinder::spin(const QString &name)
{
    auto *box = new QSpinBox;
    box->setRange(m_settings.spec(name).minimum, m_settings.spec(name).maximum);
    mirrorState(box, name);
    box->setValue(m_settings.integer(name));
    connect(&m_settings, &Settings::valueChanged, box, [this, box, name](const QString &changed) {
        if (changed != name)
            return;
        const QSignalBlocker block(box);
        box->setValue(m_settings.integer(name));
    });
    connect(box, &QSpinBox::valueChanged, this,
        [this, name](int value) { m_settings.setInteger(name, value); });
    return box;
}

QLabel *SettingsBinder::output(const QString &name)
{
    auto *label = new QLabel(m_settings.text(name));
    // What a label shows may come from outside (a terminal, the update server): never markup.
    label->setTextFormat(Qt::PlainText);
    mirrorState(label, name);
    connect(&m_settings, &Settings::valueChanged, label,
        [this, label, name](const QString &changed) {
            if (changed == name)
                label->setText(m_settings.text(name));
        });
    return label;
}

QGroupBox *SettingsBinder::frame(const QString &name)
{
    auto *box = new QGroupBox(m_settings.spec(name).caption);
    mirrorState(box, name);
    return box;
}

QLabel *SettingsBinder::caption(const QString &name)
{
    auto *label = new QLabel(m_settings.spec(name).caption);
    mirrorState(label, name);
    return label;
}

void SettingsBinder::page(QTabWidget *tabs, QWidget *page, const QString &name)
{
    page->setObjectName(name);
    auto apply = [tabs, page](bool visible) {
        const int at = tabs->indexOf(page);
        if (at >= 0)
            tabs->setTabVisible(at, visible);
    };
    apply(m_settings.isVisible(name));
    connect(&m_settings, &Settings::visibleChanged, tabs,
        [apply, name](const QString &changed, bool visible) {
            if (changed == name)
                apply(visible);
        });
}
