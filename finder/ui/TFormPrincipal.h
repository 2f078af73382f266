#pragma once

#include "SettingsChange.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QPointer>

#include <optional>

class Finder;
class QAction;
class QComboBox;
class QLabel;
class QMessageBox;
class QProgressBar;
class QTableView;
class TFormConfigura;
#include "TfrmTempo.h"

// The finder's main window: the menus ("Arquivo" with the tool bar's commands, "Ajuda" with
// "Sobre o Quorvel"), the tool bar ("Atualizar", "Configurar", "Sair"), the Tibbo and
// SafeSoft grids (rows that the address checks flag in colour, with the reason as tool tip),
// the line that tells how the discovery or the settings change under way is going (with a
// bar of the change's steps), the two status panels and, on a computer with more than one
// network address, the list of them to work on. Its events go to the Finder. It comes back
// where and as large as it was when it last closed, if that place is still on a screen.
class TFormPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kPanel0Width = 200;
    static constexpr int kPanel1Width = 50;
    static constexpr int kMinimumWidth = 760;
    static constexpr int kInitialHeight = 560;
    static constexpr int kCellPadding = 14;
    static constexpr int kMessageReturnMs = 1000;
    static constexpr int kProgressBarWidth = 160;

    explicit TFormPrincipal(Finder &finder, QWidget *parent = nullptr);
    ~TFormPrincipal() override;

    QTableView *DBGridEh1() const { return m_gridTibbo; }
    QTableView *DBGridEh2() const { return m_gridSafeSoft; }
    QComboBox *cbInterface() const { return m_cbInterface; }
    TFormConfigura *formConfigura() const { return m_formConfigura; }
    TfrmTempo *frmTempo() const { return m_frmTempo; }
    // The "Sobre o Quorvel" box while it is open.
    QMessageBox *sobre() const;
    QString panelText(int panel) const;
    QLabel *lbAndamento() const { return m_lbAndamento; }
    QProgressBar *pbAndamento() const { return m_pbAndamento; }

    // The window comes back to the front when one of the finder's message boxes closes; that
    // return is not a reason to search the network again (an error message would otherwise
    // come back after every close while the network stays unreachable). Only an activation
    // that follows within a moment counts as that return: if the window does not come back
    // (another program has the front), a later activation is a real one.
    void skipNextActivation() { m_skipActivation.setRemainingTime(kMessageReturnMs); }

    void ToolButton2Click();
    void ToolButtonConfigurarClick();
    void ToolButton5Click();
    void DBGridEh1DblClick();
    void DBGridEh2DblClick();
    void showSobre();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormKeyDown();
    // Sets each column to its widest value or its title, whichever is wider; gives the total.
    static int sizeColumns(QTableView *grid, QString (*widestText)(int), int columns);
    static int currentRow(const QTableView *grid);
    void onConfiguraFinished(int result);
    void showInterfaces();
    void showProgress();
    void restorePlace();

    Finder &m_finder;
    QAction *m_atualizar = nullptr;
    QAction *m_configurar = nullptr;
    QAction *m_sair = nullptr;
    QTableView *m_gridTibbo = nullptr;
    QTableView *m_gridSafeSoft = nullptr;
    QLabel *m_lbAndamento = nullptr;
    QProgressBar *m_pbAndamento = nullptr;
    QLabel *m_panel0 = nullptr;
    QLabel *m_panel1 = nullptr;
    QLabel *m_lbInterface = nullptr;
    QComboBox *m_cbInterface = nullptr;
    TFormConfigura *m_formConfigura = nullptr;
    QPointer<TfrmTempo> m_frmTempo;
    QPointer<QMessageBox> m_sobre;
    std::optional<ConfigurationRequest> m_configuring;
    QDeadlineTimer m_skipActivation;
};
