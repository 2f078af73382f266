/*
 * Carries one text from the settings into an edit field when the dialog is built and back again in
 * done(), passing it on as typed, with no check here.
 */
#include "TfrmTempo.h"

#include "FinderSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TfrmTempo::TfrmTempo(FinderSettings &settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("frmTempo"));
    setWindowTitle(QStringLiteral("Tempo de Resposta"));
    setModal(true);

    auto *label = new QLabel(QStringLiteral("&Tempo de Aguardo(milisegundos)"), this);
    m_EditTempo = new QLineEdit(QString::number(FinderSettings::kTempoAguardoDefault), this);
    m_EditTempo->setObjectName(QStringLiteral("EditTempo"));
    label->setBuddy(m_EditTempo);

    // Reloading first makes the field show the text as stored now, not as last loaded.
    m_settings.reload();
    m_EditTempo->setText(m_settings.tempoAguardoText());

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_EditTempo);
    // Width is at least 220, height as hinted: a 180x70 hint gives 220x70.
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
}

// Escape and the title bar's close button reach this through reject(), so a rejected result stores
// the text too.
void TfrmTempo::done(int result)
{
    m_settings.setTempoAguardoText(m_EditTempo->text());
    QDialog::done(result);
}
