#pragma once

#include "SettingsChange.h"

#include <QDialog>

class AddressEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

// The configuration window of a Tibbo module ("Configuração"). Created once with the main
// window and refilled from the row each time. "OK" is available only while every address
// field is either complete or blank.
class TFormConfigura : public QDialog
{
    Q_OBJECT
public:
    explicit TFormConfigura(QWidget *parent = nullptr);

    // Fills the window for a module; `ipComputador` is what the "IP" button puts in.
    void fill(const ConfigurationRequest &request, const QString &ipComputador);
    ConfigurationForm values() const;

    // The DHCP interlock: with "Ativado" the address, mask and gateway and their labels are
    // disabled, with "Desativado" enabled.
    void cbDHCPChange();
    void SpeedButton1Click();

private:
    void updateOk();

    QComboBox *m_cbDHCP = nullptr;
    QLabel *m_lbIP = nullptr;
    QLabel *m_lbMascara = nullptr;
    QLabel *m_lbGateway = nullptr;
    QLabel *m_lbIPComp = nullptr;
    AddressEdit *m_IPEdit = nullptr;
    AddressEdit *m_IPEditMascara = nullptr;
    AddressEdit *m_IPEditGateway = nullptr;
    AddressEdit *m_IPEditIPComp = nullptr;
    QToolButton *m_SpeedButton1 = nullptr;
    QPushButton *m_ok = nullptr;
    QString m_ipComputador;
};
