// Searches of a big access-history journal, timed through the console's own search (its
// thread, its connection, its chunks), as the history page runs them.
//
//   bench_historysearch [--rows N] [--file PATH]
//
// Without --file the journal is built first in a temporary folder: N rows (10,000,000 unless
// told) over one year, 5,000 badges with their holders' names, 256 terminals and the outcomes
// in a site's proportions. With --file an existing journal is searched (built again only when
// it holds fewer rows than asked). For each search it prints the time to the first rows on
// screen (the first chunk) and to the end, and how many rows came.

#include "history/HistorySearch.h"
#include "history/JournalSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QDateTime kStart(QDate(2026, 1, 1), QTime(0, 0));
constexpr int kBadges = 5000;

QString badgeOf(int n)
{
    return QStringLiteral("%1").arg(100000 + n, 16, 10, QLatin1Char('0'));
}

QString nameOf(int n)
{
    static const char *const first[] = { "ANA", "BRUNO", "CARLA", "DANIEL", "EDUARDA", "FELIPE", "GABRIELA",
        "HEITOR", "ISABELA", "JOSÉ", "LARISSA", "MARCOS", "NATÁLIA", "OTÁVIO", "PAULA", "RAFAEL" };
    static const char *const last[] = { "SILVA", "SOUZA", "OLIVEIRA", "SANTOS", "LIMA", "PEREIRA", "COSTA",
        "RODRIGUES", "ALMEIDA", "NASCIMENTO", "CARVALHO", "ARAÚJO" };
    return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(first[n % 16]), QString::fromUtf8(last[(n / 16) % 12])).arg(n);
}

qint64 rowsIn(QSqlDatabase &db)
{
    QSqlQuery count(db);
    return count.exec(QStringLiteral("SELECT max(id) FROM historico")) && count.next() ? count.value(0).toLongLong() : 0;
}

bool build(const QString &path, qint64 rows)
{
    QSqlDatabase db = JournalSchema::connect(path, QStringLiteral("gerador"));
    QString error;
    if (!JournalSchema::create(db, 1, &error)) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=OFF"));
    qint64 have = rowsIn(db);
    QElapsedTimer elapsed;
    elapsed.start();
    QRandomGenerator random(2026);
    const qint64 spanMs = 365LL * 24 * 3600 * 1000;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO historico (datahora, cracha, estado, terminal, sentido, tipo_terminal, funcionario)"
                                  " VALUES (?, ?, ?, ?, ?, ?, ?)"));
    while (have < rows) {
        db.transaction();
        const qint64 batchEnd = std::min(rows, have + 200000);
        for (; have < batchEnd; ++have) {
            const int badge = int(random.bounded(kBadges + 50)); // some are not on the list
            const int roll = int(random.bounded(100));
            const QString outcome = badge >= kBadges ? QStringLiteral("Não Cadastrado")
                : roll < 3                          ? QStringLiteral("Bloqueado")
                : roll < 4                          ? QStringLiteral("Digital Invalida")
                                                    : QStringLiteral("Liberado");
            insert.bindValue(0, JournalSchema::timeText(kStart.addMSecs(spanMs * have / rows)));
            insert.bindValue(1, badgeOf(badge));
            insert.bindValue(2, outcome);
            insert.bindValue(3, int(random.bounded(256)));
            insert.bindValue(4, random.bounded(2) ? QStringLiteral("E") : QStringLiteral("S"));
            insert.bindValue(5, QStringLiteral("Catraca"));
            insert.bindValue(6, badge >= kBadges ? QStringLiteral("") : nameOf(badge));
            insert.exec();
        }
        db.commit();
        std::printf("\rbuilding %s: %lld rows, %lld s", qPrintable(path), have, elapsed.elapsed() / 1000);
        std::fflush(stdout);
    }
    std::printf("\n");
    db.close();
    return true;
}

struct Timing {
    qint64 firstMs = -1;
    qint64 endMs = 0;
    int rows = 0;
    bool more = false;
};

Timing timed(HistorySearch &search, const QString &path, const HistoryQuery &query)
{
    Timing timing;
    QElapsedTimer elapsed;
    QEventLoop loop;
    const auto found = QObject::connect(&search, &HistorySearch::found, &loop, [&] {
        if (timing.firstMs < 0)
            timing.firstMs = elapsed.elapsed();
    });
    const auto done = QObject::connect(&search, &HistorySearch::finished, &loop, [&](const HistorySearch::Outcome &outcome) {
        timing.endMs = elapsed.elapsed();
        timing.rows = outcome.rows;
        timing.more = outcome.more;
        loop.quit();
    });
    elapsed.start();
    search.start(path, query);
    loop.exec();
    QObject::disconnect(found);
    QObject::disconnect(done);
    return timing;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qint64 rows = 10000000;
    QString path;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == QLatin1String("--rows"))
            rows = arguments.at(i + 1).toLongLong();
        else if (arguments.at(i) == QLatin1String("--file"))
            path = arguments.at(i + 1);
    }
    QTemporaryDir dir;
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("Historico.db"));
    if (!build(path, rows))
        return 1;
    QSqlDatabase::removeDatabase(QStringLiteral("gerador"));

    const QDateTime day(QDate(2026, 7, 15), QTime(0, 0));
    struct Case {
        const char *what;
        HistoryQuery query;
    };
    const Case cases[] = {
        { "nothing asked (newest 100,000)", {} },
        { "one hour", { .from = day.addSecs(9 * 3600), .to = day.addSecs(10 * 3600) } },
        { "one day", { .from = day, .to = day.addDays(1) } },
        { "one badge, all year", { .badge = badgeOf(1234) } },
        { "one badge, one month", { .from = day, .to = day.addMonths(1), .badge = badgeOf(1234) } },
        { "name (start of it)", { .name = QStringLiteral("JOSÉ SILVA 9") } },
        { "terminal, one day", { .from = day, .to = day.addDays(1), .terminal = 17 } },
        { "outcome Bloqueado, one week", { .from = day, .to = day.addDays(7), .outcome = QStringLiteral("Bloqueado") } },
        { "outcome Não Cadastrado, all year", { .outcome = QStringLiteral("Não Cadastrado") } },
    };
    HistorySearch search;
    timed(search, path, {}); // the file's pages into the cache, as on a console that runs
    std::printf("%-36s %10s %10s %8s\n", "search", "first ms", "end ms", "rows");
    for (const Case &c : cases) {
        const Timing t = timed(search, path, c.query);
        std::printf("%-36s %10lld %10lld %8d%s\n", c.what, t.firstMs, t.endMs, t.rows, t.more ? "+" : "");
    }
    return 0;
}
