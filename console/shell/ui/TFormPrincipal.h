#pragma once

#include <QMainWindow>

class ConnectedTerminalsWindow;
class Console;
class QLabel;
class QTabWidget;
class SettingsBinder;
class TFormTexto;
class TicketNumber;

// The console's one main window: nine pages, the "Arquivo" menu and a status bar.
class TFormPrincipal : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kWidth = 776;
    static constexpr int kHeight = 455;

    explicit TFormPrincipal(Console &console, QWidget *parent = nullptr);
    ~TFormPrincipal() override;

    QTabWidget *pages() const { return m_pages; }
    QLabel *statusPanel(int index) const;
    QLabel *communicationStatus() const { return m_communicationStatus; }
    QLabel *historyStatus() const { return m_historyStatus; }
    void setLogWindow(QWidget *log) { m_logWindow = log; }
    // The ticket text window that "Texto" shows.
    void setTicketTextWindow(TFormTexto *window) { m_ticketWindow = window; }
    // Names the data folder at the right of the status bar, for a copy whose data is not
    // beside the program.
    void showDataFolder(const QString &folder);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the status bar has left beside its two panels and the state of communication.
    static constexpr int kDataFolderWidth = 220;

    void buildPages();
    void buildMenu();
    void buildStatusBar();
    void assignMnemonics();
    void showTerminals();
    void connectControls();
    void connectDirectCommands();
    void connectTicketFrame();
    void ticketFocusChanged(QWidget *old, QWidget *now);
    void editTicketText();
    void toggleRotationFrame();
    void checkPasswordLength();

    Console &m_console;
    SettingsBinder *m_binder;
    QTabWidget *m_pages;
    QLabel *m_statusPanels[2] {};
    QLabel *m_communicationStatus = nullptr;
    QLabel *m_historyStatus = nullptr;
    QWidget *m_logWindow = nullptr;
    ConnectedTerminalsWindow *m_terminalsWindow = nullptr;
    TFormTexto *m_ticketWindow = nullptr;
    TicketNumber *m_ticketNumber = nullptr;
    bool m_shownOnce = false;
    bool m_checkingPassword = false;
};
