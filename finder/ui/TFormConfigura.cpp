#include "TFormConfigura.h"

#include "AddressEdit.h"
#include "ModuleReplies.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TFormConfigura::TFormConfigura(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormConfigura"));
    setWindowTitle(QStringLiteral("Configuração"));
    setModal(true);

    m_cbDHCP = new QComboBox(this);
    m_cbDHCP->setObjectName(QStringLiteral("cbDHCP"));
    m_cbDHCP->addItems({ QString::fromUtf16(kDhcpAtivado), QString::fromUtf16(kDhcpDesativado) });

    const auto address = [this](const char *name) {
        auto *edit = new AddressEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setText(QStringLiteral("0.0.0.0"));
        connect(edit, &AddressEdit::textChanged, this, &TFormConfigura::updateOk);
        return edit;
    };
    m_IPEdit = address("IPEdit");
    m_IPEditMascara = address("IPEditMascara");
    m_IPEditGateway = address("IPEditGateway");
    m_IPEditIPComp = address("IPEditIPComp");

    const auto label = [this](const QString &text, QWidget *buddy, const char *name) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    auto *lbDHCP = label(QStringLiteral("&DHCP"), m_cbDHCP, "lbDHCP");
    m_lbIP = label(QStringLiteral("&Endereço IP:"), m_IPEdit, "lbIP");
    m_lbMascara = label(QStringLiteral("&Máscara de Rede"), m_IPEditMascara, "lbMascara");
    m_lbGateway = label(QStringLiteral("&Gateway"), m_IPEditGateway, "lbGateway");
    m_lbIPComp = label(QStringLiteral("Endereço IP do Com&putador"), m_IPEditIPComp, "lbIPComp");

    m_SpeedButton1 = new QToolButton(this);
    m_SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    m_SpeedButton1->setText(QStringLiteral("&IP"));
    m_SpeedButton1->setToolTip(QStringLiteral("Utilizar o Endereço IP deste Computador"));
    connect(m_SpeedButton1, &QToolButton::clicked, this, &TFormConfigura::SpeedButton1Click);

    auto *grid = new QGridLayout;
    grid->addWidget(lbDHCP, 0, 0);
    grid->addWidget(m_cbDHCP, 0, 1, Qt::AlignLeft);
    grid->addWidget(m_lbIP, 1, 0);
    grid->addWidget(m_IPEdit, 1, 1, Qt::AlignLeft);
    grid->addWidget(m_lbMascara, 2, 0);
    grid->addWidget(m_IPEditMascara, 2, 1, Qt::AlignLeft);
    grid->addWidget(m_lbGateway, 3, 0);
    grid->addWidget(m_IPEditGateway, 3, 1, Qt::AlignLeft);
    grid->addWidget(m_lbIPComp, 4, 0);
    auto *comp = new QHBoxLayout;
    comp->addWidget(m_IPEditIPComp);
    comp->addWidget(m_SpeedButton1);
    comp->addStretch();
    grid->addLayout(comp, 4, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    auto *cancel = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    setFixedSize(sizeHint());

    connect(m_cbDHCP, &QComboBox::currentIndexChanged, this, &TFormConfigura::cbDHCPChange);
    cbDHCPChange();
}

void TFormConfigura::fill(const ConfigurationRequest &request, const QString &ipComputador)
{
    // Kept for a later click on the IP button; the field itself gets the form's value below.
    m_ipComputador = ipComputador;
    const ConfigurationForm &form = request.initial;
    m_IPEdit->setText(form.ip);
    m_IPEditGateway->setText(form.gateway);
    m_IPEditMascara->setText(form.mascara);
    m_cbDHCP->setCurrentIndex(form.dhcp == QString::fromUtf16(kDhcpAtivado) ? 0 : 1);
    // setCurrentIndex signals only a real change. When the window is refilled with the same mode,
    // this call still sets the enabled states.
    cbDHCPChange();
    // The destination field, its label and its button depend on the model alone, which is why
    // cbDHCPChange leaves them out.
    const bool destination = offersDestination(request.model);
    m_lbIPComp->setEnabled(destination);
    m_IPEditIPComp->setEnabled(destination);
    m_SpeedButton1->setEnabled(destination);
    m_IPEditIPComp->setText(form.ipComp);
    m_ok->setFocus();
}

// Reads disabled fields as well. With Ativado chosen, the address, mask and gateway still return
// their texts, and planSettingsChange compares them with the row like the others.
ConfigurationForm TFormConfigura::values() const
{
    ConfigurationForm form;
    form.dhcp = m_cbDHCP->currentText();
    form.ip = m_IPEdit->text();
    form.mascara = m_IPEditMascara->text();
    form.gateway = m_IPEditGateway->text();
    form.ipComp = m_IPEditIPComp->text();
    return form;
}

// Changes only the enabled states. The texts stay, so switching to Ativado and back shows the same
// addresses again.
void TFormConfigura::cbDHCPChange()
{
    const bool manual = m_cbDHCP->currentText() == QString::fromUtf16(kDhcpDesativado);
    for (QWidget *w : std::initializer_list<QWidget *> {
             m_IPEdit, m_lbIP, m_IPEditMascara, m_lbMascara, m_IPEditGateway, m_lbGateway })
        w->setEnabled(manual);
}

void TFormConfigura::SpeedButton1Click()
{
    // A text that is not a dotted address blanks the field, as setText does with such input.
    m_IPEditIPComp->setText(m_ipComputador);
}

void TFormConfigura::updateOk()
{
    // Disabled fields count too. A field holding "10.0.." turns OK off until its last two boxes
    // are filled or all four are empty.
    m_ok->setEnabled(m_IPEdit->isAcceptable() && m_IPEditMascara->isAcceptable()
        && m_IPEditGateway->isAcceptable() && m_IPEditIPComp->isAcceptable());
}
