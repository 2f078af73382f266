#include "bio/ui/TFormCadDigital.h"

#include "Packets.h"
#include "bio/EnrolmentSession.h"
#include "bio/SimulatedReader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

TFormCadDigital::TFormCadDigital(QWidget *parent, EnrolmentSession &session,
    SimulatedReader *simulated)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TFormCadDigital"));
    setWindowTitle(QStringLiteral("Cadastrar Digital"));
    setFixedSize(660, 347);

    QFont bold = font();
    bold.setBold(true);
    auto named = [](QLabel *label, const char *name) {
        label->setObjectName(QLatin1String(name));
        return label;
    };
    m_lbCracha = named(new QLabel, "lbCracha");
    m_lbCracha->setFont(bold);
    m_lbDigitais = named(new QLabel, "lbDigitais");
    m_lbDigitais->setFont(bold);
    m_lbTotalGera = named(new QLabel(QStringLiteral("Total Digitais:")), "lbTotalGera");

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Cracha:")));
    left->addWidget(m_lbCracha);
    left->addSpacing(8);
    left->addWidget(new QLabel(QStringLiteral("Total de Digitais\ndo Funcionario:")));
    left->addWidget(m_lbDigitais);
    left->addSpacing(8);
    left->addWidget(m_lbTotalGera);
    left->addStretch();
    auto *buttons = new QHBoxLayout;
    m_btnCapturar = button(QStringLiteral("&Capturar"), QStringLiteral("btnCapturar"));
    m_btnSalvar = button(QStringLiteral("&Salvar"), QStringLiteral("btnSalvar"));
    m_btnApagar = button(QStringLiteral("&Apagar"), QStringLiteral("btnApagar"));
    m_btnVerificar = button(QStringLiteral("&Verificar"), QStringLiteral("btnVerificar"));
    for (QPushButton *b : { m_btnCapturar, m_btnSalvar, m_btnApagar, m_btnVerificar })
        buttons->addWidget(b);
    left->addLayout(buttons);
    connect(m_btnCapturar, &QPushButton::clicked, &m_session, &EnrolmentSession::btnCapturarClick);
    connect(m_btnSalvar, &QPushButton::clicked, &m_session, &EnrolmentSession::btnSalvarClick);
    connect(m_btnApagar, &QPushButton::clicked, &m_session, &EnrolmentSession::btnApagarClick);
    connect(m_btnVerificar, &QPushButton::clicked, &m_session, &EnrolmentSession::btnVerificarClick);

    m_fpImage1 = named(new QLabel, "fpImage1");
    m_fpImage1->setFixedSize(kPictureWidth, kPictureHeight);
    m_fpImage1->setAlignment(Qt::AlignCenter);
    m_fpImage1->setFrameShape(QFrame::StyledPanel);
    m_session.setPictureSize(m_fpImage1->contentsRect().size());

    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addWidget(m_fpImage1);

    auto *statusBar = new QStatusBar;
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setSizeGripEnabled(false);
    const int widths[] = { 150, 50 };
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new QLabel;
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        statusBar->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
    if (simulated) {
        // No reader library on this platform: the operator says which finger lies on it.
        auto *finger = new QSpinBox;
        finger->setObjectName(QStringLiteral("edDedoSimulado"));
        finger->setPrefix(QStringLiteral("Dedo simulado: "));
        finger->setRange(1, 999999);
        finger->setValue(static_cast<int>(simulated->finger()));
        connect(finger, &QSpinBox::valueChanged, simulated,
            [simulated](int value) { simulated->setFinger(static_cast<quint32>(value)); });
        statusBar->addPermanentWidget(finger);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addLayout(columns, 1);
    layout->addWidget(statusBar);

    connect(&m_session, &EnrolmentSession::changed, this, &TFormCadDigital::refresh);
    connect(&m_session.status(), &StatusPanels::changed, this,
        [this](int panel, const QString &text) { m_panels[panel]->setText(text); });
    connect(this, &QDialog::finished, &m_session, &EnrolmentSession::FormClose);
    refresh();
}

QPushButton *TFormCadDigital::button(const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so without this the Enter key could click one of
    // them.
    b->setAutoDefault(false);
    return b;
}

// The badge goes in first because open() shows the dialog, and showEvent() may then call FormShow
// at once.
void TFormCadDigital::openFor(const QString &badge)
{
    m_session.setCrachaAtual(CompletaCracha(badge));
    open();
}

// A show event also arrives when a minimised window is restored; the isOpen() test keeps that from
// calling FormShow again in the middle of an enrolment.
void TFormCadDigital::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_session.isOpen())
        m_session.FormShow();
}

void TFormCadDigital::refresh()
{
    m_lbCracha->setText(m_session.lbCracha());
    m_lbDigitais->setText(QString::number(m_session.lbDigitais()));
    // Until the session is open the label keeps the caption given in the constructor. After it
    // closes, the last total stays.
    if (m_session.isOpen())
        m_lbTotalGera->setText(QString::number(m_session.lbTotalGera()));
    const QImage picture = m_session.picture();
    // A null picture empties the label, so no earlier fingerprint stays in view.
    m_fpImage1->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    m_btnCapturar->setEnabled(m_session.capturarEnabled());
    m_btnSalvar->setEnabled(m_session.salvarEnabled());
    m_btnApagar->setEnabled(m_session.apagarEnabled());
    m_btnVerificar->setEnabled(m_session.verificarEnabled());
    for (int i = 0; i < 2; ++i)
        m_panels[i]->setText(m_session.status().text(i));
}
