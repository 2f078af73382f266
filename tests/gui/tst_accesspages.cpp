// The pages "Lista de Acesso" and "Historico de Acessos" offscreen: the navigator, the
// list's rules as the operator meets them, and the history grid.
#include "Clock.h"
#include "ScriptedOperator.h"
#include "shell/Console.h"
#include "shell/TableModel.h"
#include "shell/ui/TFormPrincipal.h"

#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

class TestAccessPages : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedOperator m_operator;
    FixedClock m_clock { QDateTime(QDate(2024, 12, 14), QTime(10, 31, 5)) };
    std::unique_ptr<Console> m_console;
    std::unique_ptr<TFormPrincipal> m_window;

    QToolButton *navButton(const char *navigator, const char *hint)
    {
        auto *button = m_window->findChild<QWidget *>(QLatin1String(navigator))
                           ->findChild<QToolButton *>(QStringLiteral("nav") + QString::fromUtf8(hint));
        if (!button)
            qFatal("no button %s", hint);
        return button;
    }

    QTableView *grid(const char *name) { return m_window->findChild<QTableView *>(QLatin1String(name)); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_operator = ScriptedOperator();
        m_console = std::make_unique<Console>(m_dir->path(), m_operator, m_clock);
        m_window = std::make_unique<TFormPrincipal>(*m_console);
        QVERIFY(m_console->start());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->pages()->setCurrentIndex(3);
    }

    void cleanup()
    {
        m_window.reset();
        m_console.reset();
    }

    void insertShowsTheDefaultsAndPostApplies()
    {
        QTableView *list = grid("DBGrid1");
        navButton("DBNavigator1", "Inserir")->click();
        QAbstractItemModel *model = list->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("Liberado"));
        QCOMPARE(model->index(0, 3).data().toString(), QStringLiteral("Acesso"));
        QCOMPARE(model->index(0, 4).data().toString(), QStringLiteral("Liberado"));
        QCOMPARE(model->index(0, 5).data().toString(), QStringLiteral("NAO"));
        QCOMPARE(model->index(0, 6).data().toString(), QStringLiteral("NAO"));

        // Post without a badge: refused with the message, the row stays.
        navButton("DBNavigator1", "Gravar")->click();
        QCOMPARE(m_operator.shown.size(), 1);
        QCOMPARE(m_operator.shown[0].text, QStringLiteral("Informe o Crachá!!!"));

        QVERIFY(model->setData(model->index(0, 0), QStringLiteral("42")));
        QVERIFY(model->setData(model->index(0, 1), QStringLiteral("ANA")));
        navButton("DBNavigator1", "Gravar")->click();
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("0000000000000042"));
        QCOMPARE(m_console->tables().lista().state(), Table::State::Browse);
    }

    void deleteAsksFirst()
    {
        Table &lista = m_console->tables().lista();
        for (const char *badge : { "1", "2" }) {
            QVERIFY(lista.insert());
            lista.setValue("Cracha", QString::fromLatin1(badge));
            lista.setValue("Nome", QStringLiteral("X"));
            QVERIFY(lista.post());
        }
        m_operator.answers.enqueue(false);
        navButton("DBNavigator1", "Excluir")->click();
        QCOMPARE(lista.recordCount(), 2);
        QCOMPARE(m_operator.shown.last().text, QStringLiteral("Deseja realmente excluir o registro?"));
        m_operator.answers.enqueue(true);
        navButton("DBNavigator1", "Excluir")->click();
        QCOMPARE(lista.recordCount(), 1);
    }

    void gridAndTableMoveTogether()
    {
        Table &lista = m_console->tables().lista();
        for (const char *badge : { "3", "1", "2" }) {
            QVERIFY(lista.insert());
            lista.setValue("Cracha", QString::fromLatin1(badge));
            lista.setValue("Nome", QStringLiteral("X"));
            QVERIFY(lista.post());
        }
        QTableView *list = grid("DBGrid1");
        navButton("DBNavigator1", "Primeiro")->click();
        QCOMPARE(list->currentIndex().row(), 0);
        QCOMPARE(lista.text("Cracha"), QStringLiteral("0000000000000001"));
        list->setCurrentIndex(list->model()->index(2, 0));
        QCOMPARE(lista.text("Cracha"), QStringLiteral("0000000000000003"));
        QVERIFY(!navButton("DBNavigator1", "Último")->isEnabled());
    }

    void historyPage()
    {
        AccessList &list = m_console->accessList();
        Table &lista = m_console->tables().lista();
        QVERIFY(lista.insert());
        lista.setValue("Cracha", QStringLiteral("7"));
        lista.setValue("Nome", QStringLiteral("BIA"));
        QVERIFY(lista.post());
        const QDateTime at(QDate(2024, 12, 14), QTime(10, 31, 5));
        list.GravaHistorico(QStringLiteral("0000000000000007"), QStringLiteral("Liberado"), at, 300, QStringLiteral("E"), QStringLiteral("Catraca"));
        list.GravaHistorico(QStringLiteral("0000000000000009"), QStringLiteral("Não Cadastrado"), at.addSecs(5), 1, QStringLiteral("S"), QStringLiteral("Catraca"));
        m_window->pages()->setCurrentIndex(4);
        QTableView *history = grid("DBGrid2");
        QAbstractItemModel *model = history->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Funcionário"));
        // Newest first; the name is looked up in the list when shown.
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("0000000000000009"));
        QCOMPARE(model->index(0, 5).data().toString(), QString());
        QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("14/12/2024 10:31:05"));
        QCOMPARE(model->index(1, 4).data().toString(), QStringLiteral("44"));
        QCOMPARE(model->index(1, 5).data().toString(), QStringLiteral("BIA"));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));

        auto *clear = m_window->findChild<QPushButton *>(QStringLiteral("btLimparHistorico"));
        m_operator.answers.enqueue(false);
        clear->click();
        QCOMPARE(model->rowCount(), 2);
        m_operator.answers.enqueue(true);
        clear->click();
        QCOMPARE(model->rowCount(), 0);
    }
};

QTEST_MAIN(TestAccessPages)
#include "tst_accesspages.moc"
