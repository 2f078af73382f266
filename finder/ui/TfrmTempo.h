#pragma once

#include <QDialog>

class FinderSettings;
class QLineEdit;

// The hidden wait-time window ("Tempo de Resposta"), reached only with Ctrl+Alt+Shift+T. It
// reads the stored text when it is created and stores whatever the field holds when it
// closes, however it is closed: the window has no buttons.
class TfrmTempo : public QDialog
{
    Q_OBJECT
public:
    TfrmTempo(FinderSettings &settings, QWidget *parent = nullptr);

    QLineEdit *editTempo() const { return m_EditTempo; }

    void done(int result) override;

private:
    FinderSettings &m_settings;
    QLineEdit *m_EditTempo = nullptr;
};
