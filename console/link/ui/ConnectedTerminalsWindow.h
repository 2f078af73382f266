#pragma once

#include <QWidget>

class ConnectedTerminals;
class QTableView;
class Settings;

// "Terminais Conectados": every terminal connected, one line each, live. Closing it only
// hides it; where it was and how big come back at the next run.
class ConnectedTerminalsWindow : public QWidget {
    Q_OBJECT

public:
    ConnectedTerminalsWindow(ConnectedTerminals &terminals, Settings &settings,
        QWidget *parent = nullptr);

    QTableView *view() const { return m_view; }
    // Shows the window where it was last left, or beside its parent the first time.
    void bringForward();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void rememberGeometry();

    Settings &m_settings;
    QTableView *m_view;
    bool m_placed = false;
};
