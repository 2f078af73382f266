#include "link/ui/SerialSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace
{

QComboBox *choiceList(const QString &name, const QStringList &choices, const QString &current)
{
    auto *list = new QComboBox;
    list->setObjectName(name);
    list->addItems(choices);
    list->setCurrentIndex(qMax(0, choices.indexOf(current)));
    return list;
}

} // namespace

SerialSetupDialog::SerialSetupDialog(const SerialSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_port(new QComboBox)
    , m_baudRate(
          choiceList(QStringLiteral("cbBaudRate"), SerialSettings::baudRates(), settings.baudRate))
    , m_customBaudRate(new QSpinBox)
    , m_dataBits(choiceList(
          QStringLiteral("cbDataBits"), SerialSettings::dataBitsChoices(), settings.dataBits))
    , m_stopBits(choiceList(
          QStringLiteral("cbStopBits"), SerialSettings::stopBitsChoices(), settings.stopBits))
    , m_parity(
          choiceList(QStringLiteral("cbParity"), SerialSettings::parityChoices(), settings.parity))
    , m_flowControl(choiceList(QStringLiteral("cbFlowControl"),
          SerialSettings::flowControlChoices(), settings.flowControl))
{
    setObjectName(QStringLiteral("SerialSetupDialog"));
    setWindowTitle(QStringLiteral("Setup"));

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
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("Baud rate:"), m_baudRate);
    form->addRow(QStringLiteral("Custom baud rate:"), m_customBaudRate);
    form->addRow(QStringLiteral("Data bits:"), m_dataBits);
    form->addRow(QStringLiteral("Stop bits:"), m_stopBits);
    form->addRow(QStringLiteral("Parity:"), m_parity);
    form->addRow(QStringLiteral("Flow control:"), m_flowControl);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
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
    edited.baudRate = m_baudRate->currentText();
    edited.customBaudRate = m_customBaudRate->value();
    edited.dataBits = m_dataBits->currentText();
    edited.stopBits = m_stopBits->currentText();
    edited.parity = m_parity->currentText();
    edited.flowControl = m_flowControl->currentText();
    return edited;
}

void SerialSetupDialog::updateCustomRate()
{
    m_customBaudRate->setEnabled(m_baudRate->currentText() == QLatin1String("Custom"));
}
