/*
 * Lays out two enrolment buttons in a row and creates the enrolment window together with them. One
 * click opens that window for a badge; the other is handed straight to the verification object and
 * opens no window here.
 */
#include "bio/ui/FingerprintButtons.h"

#include "bio/FingerprintAccess.h"
#include "bio/Fingerprints.h"
#include "bio/ui/TFormCadDigital.h"

#include <QHBoxLayout>
#include <QPushButton>

FingerprintButtons::FingerprintButtons(Fingerprints &fingerprints, QWidget *parent)
    : QWidget(parent)
    , m_window(new TFormCadDigital(this, fingerprints.enrolment(), fingerprints.simulatedReader()))
{
    auto *bioMini = new QPushButton(QStringLiteral("Cadastrar Digital BioMini"));
    bioMini->setObjectName(QStringLiteral("btnDigitalBioMini"));
    auto *terminal = new QPushButton(QStringLiteral("Cadastrar Digital Terminal"));
    terminal->setObjectName(QStringLiteral("btnDigitalTerminal"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bioMini);
    layout->addWidget(terminal);
    layout->addStretch();
    // The badge is looked up at the click, not when the button is built. Both lambdas hold
    // fingerprints by reference, so it must outlive these buttons.
    connect(bioMini, &QPushButton::clicked, this,
        [this, &fingerprints] { m_window->openFor(fingerprints.access().currentBadge()); });
    connect(terminal, &QPushButton::clicked, this,
        [&fingerprints] { fingerprints.verification().btnDigitalTerminalClick(); });
}
