#pragma once

#include "settings/SerialSettings.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

// The serial settings of one terminal's port: edits a copy of its stored line settings and
// hands the edited copy back; opening and configuring the port is the channel's business.
class SerialSetupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SerialSetupDialog(const SerialSettings &settings, QWidget *parent = nullptr);

    SerialSettings settings() const;

private:
    void updateCustomRate();

    QComboBox *m_port;
    QComboBox *m_baudRate;
    QSpinBox *m_customBaudRate;
    QComboBox *m_dataBits;
    QComboBox *m_stopBits;
    QComboBox *m_parity;
    QComboBox *m_flowControl;
};
