// The finder's window offscreen, against simulated modules: the frame, the grids after the
// discovery that the first activation runs, the configuration window and its checks, the
// "Configurar" button and the hidden wait-time window.
#include "FinderTestSupport.h"
#include "IniFile.h"
#include "ui/AddressEdit.h"
#include "ui/FinderApplication.h"
#include "ui/QtFinderOperator.h"
#include "ui/TFormConfigura.h"
#include "ui/TFormPrincipal.h"
#include "ui/TfrmTempo.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace
{

constexpr quint16 kTibboPort = 47141;
constexpr quint16 kSafeSoftPort = 47142;

QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TestFinderWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<FinderRig> m_rig;
    std::unique_ptr<TFormPrincipal> m_window;

    template<typename T> T *child(QObject *parent, const char *name)
    {
        T *found = parent->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no %s", name);
        return found;
    }

    TFormConfigura *configura() { return m_window->formConfigura(); }

    int tibboRow(const QString &ip)
    {
        const auto &rows = m_rig->finder.coletores().rows();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].ip == ip)
                return int(i);
        }
        return -1;
    }

    void openConfiguration(const QString &ip)
    {
        QTableView *grid = m_window->DBGridEh1();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(tibboRow(ip), 1));
        child<QToolButton>(m_window.get(), "ToolButtonConfigurar")->click();
        QTRY_VERIFY_WITH_TIMEOUT(configura()->isVisible(), 3000);
    }

    // Waits until a discovery that an activation may have queued has ended.
    bool settle()
    {
        // One pass over what is pending: the activation, then the discovery it queues.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        if (!m_rig->finder.isBusy())
            return true;
        QSignalSpy done(&m_rig->finder, &Finder::busyChanged);
        return done.wait(10000);
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<ModuleSimulator>(kTibboPort, kSafeSoftPort);
        auto tormida = tibboModule(
            "127.0.0.31", "0.36.119.1.2.4", "Tormida 3", SimulatedModuleConfig::Dhcp::On);
        QVERIFY(m_sim->start({ tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2"),
            tormida, safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 2),
            safeSoftModule("127.0.0.41", "Porta2", "00-11-22-33-44-56", 1) }));
        m_rig = std::make_unique<FinderRig>(kTibboPort, kSafeSoftPort, 150);
        m_rig->finder.FormCreate(interfacesAt({ localInterface("lo", "127.0.0.5") }));
        m_window = std::make_unique<TFormPrincipal>(m_rig->finder);

        // The first activation runs the first discovery.
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(done.wait(10000));
    }

    void cleanup()
    {
        m_window.reset();
        m_rig.reset();
        m_sim.reset();
    }

    void frame()
    {
        QCOMPARE(
            m_window->windowTitle(), u8("Quorvel 1.5 - Gerenciamento de IP dos Módulos Ethernet"));
        QStringList tools;
        for (QAction *action : child<QToolBar>(m_window.get(), "ToolBar1")->actions()) {
            if (!action->isSeparator())
                tools.append(action->text());
        }
        QCOMPARE(tools, (QStringList { "Atualizar", "Configurar", "Sair" }));

        const auto titles = [](QTableView *grid) {
            QStringList out;
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                if (!grid->isColumnHidden(c))
                    out.append(grid->model()->headerData(c, Qt::Horizontal).toString());
            }
            return out;
        };
        QCOMPARE(titles(m_window->DBGridEh1()),
            (QStringList { "DHCP", u8("Endereço IP"), u8("Máscara de Rede"), "Gateway",
                u8("Proprietário/Equipamento"), "MAC-Address", "End. IP do Computador" }));
        QCOMPARE(titles(m_window->DBGridEh2()),
            (QStringList { u8("Endereço IP"), "Equipamento", "MAC-Adress" }));
        QCOMPARE(m_window->DBGridEh1()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(m_window->DBGridEh1()->selectionBehavior(), QAbstractItemView::SelectRows);

        QCOMPARE(child<QLabel>(m_window.get(), "panel0")->width(), TFormPrincipal::kPanel0Width);
        QCOMPARE(m_window->panelText(1), u8(" Endereço IP deste Computador: 127.0.0.5"));
    }

    void gridsFillAfterADiscovery()
    {
        QTableView *tibbo = m_window->DBGridEh1();
        QCOMPARE(tibbo->model()->rowCount(), 2);
        QCOMPARE(m_window->DBGridEh2()->model()->rowCount(), 2);
        QCOMPARE(m_window->panelText(0), u8(" 4 equipamento(s) encotrado(s)"));
        QCOMPARE(tibbo->currentIndex().row(), 0);
        const int zpt = tibboRow("127.0.0.30");
        const auto cell
            = [&](int column) { return tibbo->model()->index(zpt, column).data().toString(); };
        QCOMPARE(cell(ColetoresTable::ColDHCP), QStringLiteral("Desativado"));
        QCOMPARE(cell(ColetoresTable::ColNetmask), QStringLiteral("255.255.255.0"));
        QCOMPARE(cell(ColetoresTable::ColGateway), QStringLiteral("127.0.0.1"));
        QCOMPARE(cell(ColetoresTable::ColDescricao), QStringLiteral("Portaria - ZPT Coletor 2"));
        QCOMPARE(cell(ColetoresTable::ColIpDestino), QStringLiteral("127.0.0.2"));
        QVERIFY(child<QToolButton>(m_window.get(), "ToolButtonConfigurar")->isEnabled());

        const QByteArray shot = qgetenv("QUORVEL_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(m_window->grab().save(QString::fromLocal8Bit(shot)));
    }

    void configurarIsGreyDuringADiscovery()
    {
        auto *configurar = child<QToolButton>(m_window.get(), "ToolButtonConfigurar");
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        child<QToolButton>(m_window.get(), "ToolButton2")->click();
        QVERIFY(!configurar->isEnabled());
        QVERIFY(done.wait(10000));
        QVERIFY(configurar->isEnabled());
    }

    void configurationWindowChecksItsFields()
    {
        openConfiguration("127.0.0.30");
        TFormConfigura *form = configura();
        QCOMPARE(form->windowTitle(), u8("Configuração"));
        const QByteArray shot = qgetenv("QUORVEL_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(
                form->grab().save(QString::fromLocal8Bit(shot).replace(".png", "-configura.png")));
        auto *dhcp = child<QComboBox>(form, "cbDHCP");
        auto *ip = child<AddressEdit>(form, "IPEdit");
        auto *mask = child<AddressEdit>(form, "IPEditMascara");
        auto *gateway = child<AddressEdit>(form, "IPEditGateway");
        auto *comp = child<AddressEdit>(form, "IPEditIPComp");
        auto *ok = child<QPushButton>(form, "btnOK");
        QCOMPARE(dhcp->currentText(), QStringLiteral("Desativado"));
        QCOMPARE(ip->text(), QStringLiteral("127.0.0.30"));
        QCOMPARE(mask->text(), QStringLiteral("255.255.255.0"));
        QCOMPARE(gateway->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(comp->text(), QStringLiteral("127.0.0.2"));
        QVERIFY(comp->isEnabled());
        QVERIFY(child<QToolButton>(form, "SpeedButton1")->isEnabled());
        QCOMPARE(child<QToolButton>(form, "SpeedButton1")->toolTip(),
            u8("Utilizar o Endereço IP deste Computador"));

        // The DHCP interlock, both ways.
        dhcp->setCurrentIndex(0);
        for (const char *name :
            { "IPEdit", "IPEditMascara", "IPEditGateway", "lbIP", "lbMascara", "lbGateway" })
            QVERIFY2(!child<QWidget>(form, name)->isEnabled(), name);
        QVERIFY(comp->isEnabled());
        dhcp->setCurrentIndex(1);
        for (const char *name :
            { "IPEdit", "IPEditMascara", "IPEditGateway", "lbIP", "lbMascara", "lbGateway" })
            QVERIFY2(child<QWidget>(form, name)->isEnabled(), name);

        // A box takes a number from 0 to 255 only; "." moves on.
        QLineEdit *last = mask->box(3);
        last->clear();
        last->setFocus();
        QTest::keyClicks(last, "300");
        QCOMPARE(last->text(), QStringLiteral("30"));
        QTest::keyClicks(last, "x-");
        QCOMPARE(last->text(), QStringLiteral("30"));
        last->clear();
        QTest::keyClicks(last, "07");
        QCOMPARE(last->text(), QStringLiteral("0"));
        QVERIFY(ok->isEnabled());
        // An incomplete address holds back "OK"; a blank one does not.
        last->clear();
        QCOMPARE(mask->text(), QStringLiteral("255.255.255."));
        QVERIFY(!mask->isAcceptable());
        QVERIFY(!ok->isEnabled());
        for (int i = 0; i < 4; ++i)
            mask->box(i)->clear();
        QVERIFY(mask->isBlank());
        QVERIFY(ok->isEnabled());
        // Typed as a person does, each key to whichever box has the focus by then.
        mask->box(0)->setFocus();
        for (const char c : QByteArray("255.255.0.0"))
            QTest::keyClick(form->focusWidget(), c);
        QCOMPARE(mask->text(), QStringLiteral("255.255.0.0"));
        QVERIFY(ok->isEnabled());

        // "IP" puts this computer's address in the destination.
        child<QToolButton>(form, "SpeedButton1")->click();
        QCOMPARE(comp->text(), QStringLiteral("127.0.0.5"));

        // OK sends the change; the discovery after it shows it in the grid.
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        ok->click();
        QVERIFY(!form->isVisible());
        QVERIFY(done.wait(10000));
        QVERIFY(settle());
        const int row = tibboRow("127.0.0.30");
        QVERIFY(row >= 0);
        QCOMPARE(m_rig->finder.coletores().at(row).netmask, QStringLiteral("255.255.0.0"));
        QCOMPARE(m_rig->finder.coletores().at(row).ipDestino, QStringLiteral("127.0.0.5"));
        QCOMPARE(m_sim->module(0).destination, QStringLiteral("127.0.0.5"));
        QVERIFY(m_rig->finder.refreshTimer().isActive());
    }

    void tormidaHasNoDestination()
    {
        openConfiguration("127.0.0.31");
        TFormConfigura *form = configura();
        QCOMPARE(child<QComboBox>(form, "cbDHCP")->currentText(), QStringLiteral("Ativado"));
        QVERIFY(!child<AddressEdit>(form, "IPEdit")->isEnabled());
        auto *comp = child<AddressEdit>(form, "IPEditIPComp");
        QVERIFY(!comp->isEnabled());
        QVERIFY(!child<QLabel>(form, "lbIPComp")->isEnabled());
        QVERIFY(!child<QToolButton>(form, "SpeedButton1")->isEnabled());
        QCOMPARE(comp->text(), QStringLiteral("0.0.0.0"));

        // "Cancelar" sends nothing and leaves the refresh timer stopped.
        child<QPushButton>(form, "btnCancelar")->click();
        QVERIFY(!form->isVisible());
        QVERIFY(settle());
        QVERIFY(m_rig->finder.sender().sent().empty());
        QVERIFY(!m_rig->finder.refreshTimer().isActive());
    }

    void configurarOnTheSafeSoftGridOpensThePage()
    {
        QTableView *grid = m_window->DBGridEh2();
        grid->setFocus();
        int row = 0;
        while (grid->model()->index(row, 0).data().toString() != u"127.0.0.40")
            ++row;
        grid->setCurrentIndex(grid->model()->index(row, 0));
        child<QToolButton>(m_window.get(), "ToolButtonConfigurar")->click();
        QCOMPARE(m_rig->opened.size(), 1);
        QCOMPARE(m_rig->opened[0].toString(), QStringLiteral("http://127.0.0.40"));
        QVERIFY(!configura()->isVisible());
    }

    // Every return of the window to the front searches again, except the one that closing a
    // message box of the finder causes.
    void activationAfterAMessageBox()
    {
        QSignalSpy started(&m_rig->finder, &Finder::discoveryStarted);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(m_window.get(), &activate);
        QVERIFY(started.wait(2000));
        QVERIFY(settle());

        QtFinderOperator op;
        op.setParentWindow(m_window.get());
        op.setMessageClosed([this] { m_window->skipNextActivation(); });
        op.inform(QStringLiteral("Atenção"), QStringLiteral("first line\rsecond line"));
        auto *box = m_window->findChild<QMessageBox *>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("first line\nsecond line"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        box->button(QMessageBox::Ok)->click();
        QApplication::sendEvent(m_window.get(), &activate);
        QVERIFY(!started.wait(500));
        QCOMPARE(started.count(), 1);
        // The next return is a real one again.
        QApplication::sendEvent(m_window.get(), &activate);
        QVERIFY(started.wait(2000));
        QVERIFY(settle());
    }

    void hiddenWaitTimeWindow()
    {
        QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!m_window->frmTempo());
        QTest::keyClick(m_window.get(), Qt::Key_T,
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
        QVERIFY(!m_window->frmTempo());
        QTest::keyClick(m_window->DBGridEh1(), Qt::Key_T,
            Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        TfrmTempo *tempo = m_window->frmTempo();
        QVERIFY(tempo);
        QVERIFY(tempo->isVisible());
        QCOMPARE(tempo->windowTitle(), QStringLiteral("Tempo de Resposta"));
        QCOMPARE(tempo->editTempo()->text(), QStringLiteral("150"));
        tempo->editTempo()->setText(QStringLiteral("250"));
        tempo->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->frmTempo(), 3000);
        IniFile ini;
        QVERIFY(ini.load(m_rig->settings.iniPath()));
        QCOMPARE(ini.readString(u"TfrmTempo", u"EditTempo_Text", QString()), QStringLiteral("250"));
        QVERIFY(settle());
        QCOMPARE(m_rig->settings.TempoAguardo(), 250);
    }

    // The program's set-up names it without a display name: Qt on X11 would append one to
    // every caption ("... — Quorvel"). Qt's own texts become Portuguese.
    void applicationLeavesTheCaptionsAlone()
    {
        const QString testName = QCoreApplication::applicationName();
        FinderApplication::setUp(*qApp);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quorvel"));
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.5"));
        // Without a display name of its own, the one Qt reports follows the name.
        QCoreApplication::setApplicationName(QStringLiteral("quorvel-under-test"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("quorvel-under-test"));
        QCoreApplication::setApplicationName(testName);
        QMessageBox question(QMessageBox::Question, u8("Atenção"), QStringLiteral("?"),
            QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(question.button(QMessageBox::Yes)->text(), QStringLiteral("&Sim"));
        QCOMPARE(question.button(QMessageBox::No)->text(), u8("&Não"));
    }
};

QTEST_MAIN(TestFinderWindow)
#include "tst_finderwindow.moc"
