// The finder's windows at their default sizes, offscreen: the main window fits a screen 1000 px
// wide, and no window cuts a text, a column title or a control short.
#include "FinderTestSupport.h"
#include "LayoutChecks.h"
#include "ui/TFormConfigura.h"
#include "ui/TFormPrincipal.h"
#include "ui/TfrmTempo.h"

#include <QMessageBox>
#include <QtTest>

namespace
{

constexpr quint16 kTibboPort = 47151;
constexpr quint16 kSafeSoftPort = 47152;
constexpr int kWaitMs = 100;
constexpr int kScreenWidth = 1000;

// Two networks, so the list of interfaces shows in the status bar.
const QList<LocalInterface> kInterfaces { localInterface("lo", "127.0.0.5", "255.255.0.0"),
    localInterface("lo2", "127.1.0.5", "255.255.255.0") };

enum class Shown { Main, Configura, Tempo, Sobre };

} // namespace

Q_DECLARE_METATYPE(Shown)

class TestFinderLayout : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ModuleSimulator> m_sim;
    std::unique_ptr<FinderRig> m_rig;
    std::unique_ptr<TFormPrincipal> m_window;

    // Brings up the window asked for and gives it.
    QWidget *show(Shown which)
    {
        switch (which) {
        case Shown::Main:
            return m_window.get();
        case Shown::Configura: {
            QTableView *grid = m_window->DBGridEh1();
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, 0));
            m_window->ToolButtonConfigurarClick();
            return m_window->formConfigura();
        }
        case Shown::Tempo:
            QTest::keyClick(m_window->DBGridEh1(), Qt::Key_T,
                Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
            return m_window->frmTempo();
        case Shown::Sobre:
            m_window->showSobre();
            return m_window->sobre();
        }
        return nullptr;
    }

private slots:
    void init()
    {
        m_sim = std::make_unique<ModuleSimulator>(kTibboPort, kSafeSoftPort);
        QVERIFY(m_sim->start({ tibboModule("127.0.0.30", "0.36.119.1.2.3", "ZPT Coletor 2"),
            safeSoftModule("127.0.0.40", "Porta1", "00-11-22-33-44-55", 2) }));
        m_rig = std::make_unique<FinderRig>(kTibboPort, kSafeSoftPort, kWaitMs);
        m_rig->finder.FormCreate(interfacesAt(kInterfaces));
        m_window = std::make_unique<TFormPrincipal>(m_rig->finder);
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(done.wait(10000));
    }

    void cleanup()
    {
        m_window.reset();
        m_rig.reset();
        m_sim.reset();
    }

    void mainWindowFitsTheScreen()
    {
        QVERIFY2(m_window->frameGeometry().width() <= kScreenWidth,
            qPrintable(QString::number(m_window->frameGeometry().width())));
        QVERIFY(m_window->minimumSizeHint().width() <= kScreenWidth);
    }

    void nothingIsCut_data()
    {
        QTest::addColumn<Shown>("which");
        QTest::newRow("main window") << Shown::Main;
        QTest::newRow("configuration window") << Shown::Configura;
        QTest::newRow("wait-time window") << Shown::Tempo;
        QTest::newRow("Sobre o Quorvel") << Shown::Sobre;
    }

    void nothingIsCut()
    {
        QFETCH(Shown, which);
        QWidget *window = show(which);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->width() <= kScreenWidth);
        const QStringList problems = LayoutChecks::clipped(window);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // The line under the grids, with the longest texts a change gives (the widest addresses,
    // every setting, a result that names each value the module did not take), at every step.
    void progressOfAChangeIsNeverCut()
    {
        ModuleSimulator wide(kTibboPort, kSafeSoftPort);
        QVERIFY(wide.start(
            { tibboModule("127.255.255.254", "0.36.119.255.255.255", "ZPT Coletor 255") }));
        QSignalSpy done(&m_rig->finder, &Finder::discoveryFinished);
        m_rig->finder.ToolButton2Click();
        QVERIFY(done.wait(10000));
        int row = 0;
        while (m_rig->finder.coletores().at(row).ip != u"127.255.255.254")
            ++row;
        const auto request = m_rig->finder.DBGridEh1DblClick(row);
        QVERIFY(request);

        QStringList problems;
        int checked = 0;
        connect(&m_rig->finder, &Finder::progressChanged, this, [&] {
            // The window lays itself out before anyone sees it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            ++checked;
            if (m_window->frameGeometry().width() > kScreenWidth)
                problems.append(QStringLiteral("window widened"));
            for (const QString &problem : LayoutChecks::clipped(m_window.get()))
                problems.append(m_rig->finder.progress().text + QStringLiteral(": ") + problem);
        });
        // Nothing of it can be read back once the change is sent.
        connect(&m_rig->finder, &Finder::configurationFinished, &wide,
            [&] { wide.setFailure(0, ModuleFailure::RefuseLogin); });
        QVERIFY(m_rig->finder.applyConfiguration(*request,
            { "Desativado", "127.255.255.253", "255.255.255.255", "127.255.255.252",
                "127.255.255.251" }));
        QVERIFY(done.wait(15000));
        QVERIFY(
            m_window->lbAndamento()->text().contains(QStringLiteral("(esperado 127.255.255.251)")));
        QVERIFY(checked > 7);
        const QByteArray shot = qgetenv("QUORVEL_SCREENSHOT");
        if (!shot.isEmpty())
            QVERIFY(
                m_window->grab().save(QString::fromLocal8Bit(shot).replace(".png", "-long.png")));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    // The check itself finds a cut text, a title wider than its column and a control pushed
    // out of the window.
    void theCheckSeesWhatIsCut()
    {
        QLabel *panel = m_window->findChild<QLabel *>(QStringLiteral("panel0"));
        QVERIFY(panel);
        panel->setText(QString(60, u'M'));
        QHeaderView *header = m_window->DBGridEh1()->horizontalHeader();
        header->resizeSection(ColetoresTable::ColMAC, 20);
        const QStringList problems = LayoutChecks::clipped(m_window.get());
        const QString all = problems.join(u'\n');
        QVERIFY2(all.contains(QStringLiteral("panel0")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("column \"MAC-Address\": needs")), qPrintable(all));

        TFormConfigura *form = m_window->formConfigura();
        QVERIFY(show(Shown::Configura) == form);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        auto *ok = form->findChild<QPushButton *>(QStringLiteral("btnOK"));
        QVERIFY(ok);
        ok->move(form->width() - 2, ok->y());
        const QString moved = LayoutChecks::clipped(form).join(u'\n');
        QVERIFY2(moved.contains(QStringLiteral("btnOK")), qPrintable(moved));
    }
};

QTEST_MAIN(TestFinderLayout)
#include "tst_finderlayout.moc"
