// The server's address as Config.ini gives it ([Historico] Banco), the status bar's words for
// the sending, and the delays between attempts while the server is away.
#include "history/ForwardingState.h"
#include "history/HistoryServerAddress.h"
#include "history/RetryDelay.h"

#include <QtTest>

class TestHistoryAddress : public QObject {
    Q_OBJECT

private slots:
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::newRow("full") << "postgresql://usuario@servidor:5432/base" << "usuario"
                              << "servidor" << 5432 << "base";
        QTest::newRow("default port") << "postgresql://zpt@db.portaria.local/zpt_historico"
                                      << "zpt" << "db.portaria.local" << 5432 << "zpt_historico";
        QTest::newRow("short scheme, other port") << "postgres://zpt@127.0.0.1:6543/h" << "zpt"
                                                  << "127.0.0.1" << 6543 << "h";
        QTest::newRow("IPv6") << "postgresql://zpt@[::1]:5433/h" << "zpt" << "::1" << 5433 << "h";
        QTest::newRow("spaces around") << "  postgresql://zpt@servidor/h  " << "zpt" << "servidor"
                                       << 5432 << "h";
    }

    void accepted()
    {
        QFETCH(QString, text);
        QString refusal;
        const std::optional<HistoryServerAddress> address = HistoryServerAddress::parse(text, &refusal);
        QVERIFY2(address, qPrintable(refusal));
        QTEST(address->user, "user");
        QTEST(address->host, "host");
        QTEST(int(address->port), "port");
        QTEST(address->database, "database");
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        const QString password = "contém uma senha";
        QTest::newRow("password") << "postgresql://zpt:Segredo123@servidor:5432/base" << password;
        QTest::newRow("empty password") << "postgresql://zpt:@servidor/base" << password;
        QTest::newRow("password with @ and /") << "postgresql://zpt:Se@gr/edo@servidor/base" << password;
        QTest::newRow("password in the options")
            << "postgresql://zpt@servidor/base?password=Segredo123" << "opções";
        QTest::newRow("other scheme") << "mysql://zpt@servidor/base" << "postgresql://";
        QTest::newRow("no scheme") << "zpt@servidor/base" << "postgresql://";
        QTest::newRow("no user") << "postgresql://servidor/base" << "falta o usuário";
        QTest::newRow("odd user") << "postgresql://zp%27t@servidor/base" << "usuário";
        QTest::newRow("no host") << "postgresql://zpt@/base" << "servidor";
        QTest::newRow("odd host") << "postgresql://zpt@serv_idor!/base" << "servidor";
        QTest::newRow("port 0") << "postgresql://zpt@servidor:0/base" << "porta";
        QTest::newRow("port too big") << "postgresql://zpt@servidor:70000/base" << "lido";
        QTest::newRow("no database") << "postgresql://zpt@servidor:5432" << "base";
        QTest::newRow("database with a quote") << "postgresql://zpt@servidor/ba'se" << "base";
        QTest::newRow("two path parts") << "postgresql://zpt@servidor/base/outra" << "base";
        QTest::newRow("empty") << "" << "postgresql://";
    }

    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QString refusal;
        QVERIFY(!HistoryServerAddress::parse(text, &refusal));
        QVERIFY2(refusal.contains(reason), qPrintable(refusal));
        QVERIFY2(refusal.startsWith("O endereço do banco do histórico ([Historico] Banco em "
                                    "Config.ini) foi recusado: "),
            qPrintable(refusal));
        QVERIFY2(refusal.endsWith("O histórico continua gravado só neste computador."),
            qPrintable(refusal));
        // Nothing of what was written comes back, a password least of all.
        for (const char *secret : { "Segredo123", "Se@gr", "gr/edo" })
            QVERIFY2(!refusal.contains(QLatin1String(secret)), qPrintable(refusal));
        if (!text.isEmpty())
            QVERIFY2(!refusal.contains(text.trimmed()), qPrintable(refusal));
    }

    void shownForLogs()
    {
        QString refusal;
        QCOMPARE(HistoryServerAddress::parse("postgresql://zpt@servidor/h", &refusal)->display(),
            "zpt@servidor:5432/h");
        QCOMPARE(HistoryServerAddress::parse("postgresql://zpt@[::1]:5433/h", &refusal)->display(),
            "zpt@[::1]:5433/h");
    }

    void stateInWords_data()
    {
        using Server = ForwardingState::Server;
        QTest::addColumn<int>("server");
        QTest::addColumn<qint64>("waiting");
        QTest::addColumn<QString>("text");
        QTest::newRow("not sending") << int(Server::Idle) << qint64(0) << "";
        QTest::newRow("up to date") << int(Server::Reachable) << qint64(0) << "";
        QTest::newRow("catching up") << int(Server::Reachable) << qint64(40) << "";
        QTest::newRow("away, 312 waiting") << int(Server::Unreachable) << qint64(312)
                                           << "Histórico: servidor indisponível, 312 registros aguardando";
        QTest::newRow("away, 1 waiting") << int(Server::Unreachable) << qint64(1)
                                         << "Histórico: servidor indisponível, 1 registro aguardando";
        QTest::newRow("away, none waiting") << int(Server::Unreachable) << qint64(0)
                                            << "Histórico: servidor indisponível, 0 registros aguardando";
    }

    void stateInWords()
    {
        QFETCH(int, server);
        QFETCH(qint64, waiting);
        QTEST(describe(ForwardingState { ForwardingState::Server(server), waiting }), "text");
    }

    void retryDelays_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("delayMs");
        QTest::newRow("none") << 0 << qint64(0);
        QTest::newRow("first") << 1 << qint64(1000);
        QTest::newRow("second") << 2 << qint64(2000);
        QTest::newRow("fourth") << 4 << qint64(8000);
        QTest::newRow("fifth, at the bound") << 5 << qint64(10000);
        QTest::newRow("many") << 1000 << qint64(10000);
    }

    void retryDelays()
    {
        QFETCH(int, failures);
        QTEST(retryDelayMs(failures), "delayMs");
    }
};

QTEST_GUILESS_MAIN(TestHistoryAddress)
#include "tst_historyaddress.moc"
