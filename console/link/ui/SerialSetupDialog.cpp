#include "link/ui/SerialSetupDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHash>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace
{

using Captions = QHash<QString, QString>;

// A list that shows Portuguese captions and keeps the stored values (the settings file's
// words) as the entries' data; a value without a caption (a number) reads as it is.
QComboBox *choiceList(const QString &name, const QStringList &choices, const QString &current,
    const Captions &captions = {})
{
    auto *list = new QComboBox;
    list->setObjectName(name);
    for (const QString &choice : choices)
        list->addItem(captions.value(choice, choice), choice);
    // indexOf gives -1 for a stored value that is not among the choices; the first entry is then
    // selected, and accepting the dialog returns that entry instead of the unknown value.
    list->setCurrentIndex(qMax(0, choices.indexOf(current)));
    return list;
}

// The keys of these tables must match the stored words exactly, or the raw word is shown. "1.5" is
// displayed as "1,5" while its data stays "1.5".
const Captions kBaudRateCaptions { { QStringLiteral("Custom"), QStringLiteral("Personalizada") } };
const Captions kStopBitsCaptions { { QStringLiteral("1.5"), QStringLiteral("1,5") } };
const Captions kParityCaptions {
    { QStringLiteral("None"), QStringLiteral("Nenhuma") },
    { QStringLiteral("Odd"), QStringLiteral("Ímpar") },
    { QStringLiteral("Even"), QStringLiteral("Par") },
    { QStringLiteral("Mark"), QStringLiteral("Marca") },
    { QStringLiteral("Space"), QStringLiteral("Espaço") },
};
// Kept apart from the other tables because the same word needs another gender here: "None" is
// "Nenhum" for flow control but "Nenhuma" for parity.
const Captions kFlowControlCaptions {
    { QStringLiteral("Hardware"), QStringLiteral("Hardware (RTS/CTS)") },
    { QStringLiteral("Software"), QStringLiteral("Software (XON/XOFF)") },
    { QStringLiteral("None"), QStringLiteral("Nenhum") },
    { QStringLiteral("Custom"), QStringLiteral("Personalizado") },
};

} // namespace

SerialSetupDialog::SerialSetupDialog(const SerialSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_port(new QComboBox)
    , m_baudRate(choiceList(QStringLiteral("cbBaudRate"), SerialSettings::baudRates(),
          settings.baudRate, kBaudRateCaptions))
    , m_customBaudRate(new QSpinBox)
    , m_dataBits(choiceList(
          QStringLiteral("cbDataBits"), SerialSettings::dataBitsChoices(), settings.dataBits))
    , m_stopBits(choiceList(QStringLiteral("cbStopBits"), SerialSettings::stopBitsChoices(),
          settings.stopBits, kStopBitsCaptions))
    , m_parity(choiceList(QStringLiteral("cbParity"), SerialSettings::parityChoices(),
          settings.parity, kParityCaptions))
    , m_flowControl(choiceList(QStringLiteral("cbFlowControl"),
          SerialSettings::flowControlChoices(), settings.flowControl, kFlowControlCaptions))
{
    setObjectName(QStringLiteral("SerialSetupDialog"));
    setWindowTitle(QStringLiteral("Configuração da Porta Serial"));

    // Pseudo-terminals and ports that are unplugged right now are not listed, so the name
    // is typed as often as it is chosen.
    m_port->setObjectName(QStringLiteral("cbPort"));
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        m_port->addItem(info.portName());
    m_port->setCurrentText(settings.port);

    m_customBaudRate->setObjectName(QStringLiteral("edCustomBaudRate"));
    m_customBaudRate->setRange(1, std::numeric_limits<int>::max());
    m_customBaudRate->setValue(settings.customBaudRate);
    connect(
        m_baudRate, &QComboBox::currentIndexChanged, this, &SerialSetupDialog::updateCustomRate);
    updateCustomRate();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Porta:"), m_port);
    form->addRow(QStringLiteral("Velocidade (bit/s):"), m_baudRate);
    form->addRow(QStringLiteral("Velocidade personalizada:"), m_customBaudRate);
    form->addRow(QStringLiteral("Bits de dados:"), m_dataBits);
    form->addRow(QStringLiteral("Bits de parada:"), m_stopBits);
    form->addRow(QStringLiteral("Paridade:"), m_parity);
    form->addRow(QStringLiteral("Controle de fluxo:"), m_flowControl);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Qt's own captions ("OK", "Cancelar") take their first letter as the mnemonic.
    for (QAbstractButton *button : buttons->buttons()) {
        if (!button->text().contains(u'&'))
            button->setText(u'&' + button->text());
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

SerialSettings SerialSetupDialog::settings() const
{
    SerialSettings edited;
    edited.port = m_port->currentText().trimmed();
    edited.baudRate = m_baudRate->currentData().toString();
    // Read even while the field is disabled, so a custom rate is kept when a standard speed is
    // chosen.
    edited.customBaudRate = m_customBaudRate->value();
    edited.dataBits = m_dataBits->currentData().toString();
    edited.stopBits = m_stopBits->currentData().toString();
    edited.parity = m_parity->currentData().toString();
    edited.flowControl = m_flowControl->currentData().toString();
    return edited;
}

void SerialSetupDialog::updateCustomRate()
{
    // Compares the stored word, not the caption "Personalizada" that the operator sees.
    m_customBaudRate->setEnabled(m_baudRate->currentData() == QStringLiteral("Custom"));
}
