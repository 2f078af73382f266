// Appends 1,000,000 rows to the access history (ordered by DataHora, newest first) one by one
// through GravaHistorico, as the dispatcher does, and prints the time of every 100,000: the
// cost per row must stay flat as the table grows.
//
//   bench_historico            the history with a bare model attached
//   bench_historico --window   the real console and main window (offscreen) with the history
//                              page shown: its grid attached and painted, every row journaled
//                              to Historico.db; the event loop runs every 1,000 rows, as it
//                              does between the terminals' messages
//   bench_historico --window TEXT   the same with TEXT typed in the grid's filter box, so
//                              every new row is judged by the filter as it comes
//
// The times and badges are made before the clock starts, so the harness measures the history
// and not itself.

#include "Clock.h"
#include "SilentOperator.h"
#include "access/AccessList.h"
#include "shell/Console.h"
#include "shell/ui/TFormPrincipal.h"
#include "store/TableModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

constexpr int kRows = 1000000;
constexpr int kChunk = 100000;
constexpr int kRowsPerEventLoopPass = 1000;
constexpr int kBadges = 5000;
constexpr int kHistoryPage = 4;

struct Arguments {
    std::vector<QDateTime> times;
    std::vector<QString> badges;
};

Arguments prepare()
{
    Arguments a;
    // A few accesses share a second, as they do at a busy turnstile.
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    a.times.reserve(kRows / 3 + 1);
    for (int i = 0; i <= kRows / 3; ++i)
        a.times.push_back(start.addSecs(i));
    for (int i = 0; i < kBadges; ++i)
        a.badges.push_back(QString::number(i).rightJustified(16, u'0'));
    return a;
}

void run(AccessList &list, Table &historico, const QAbstractItemModel &grid, bool window)
{
    const Arguments a = prepare();
    const QString liberado = QStringLiteral("Liberado");
    const QString sentido = QStringLiteral("Entrada");
    const QString tipo = QStringLiteral("Catraca ZPT II");
    QElapsedTimer total;
    total.start();
    QElapsedTimer chunk;
    chunk.start();
    for (int i = 0; i < kRows; ++i) {
        list.GravaHistorico(a.badges[i % kBadges], liberado, a.times[i / 3], i % 256, sentido, tipo);
        if (window && (i + 1) % kRowsPerEventLoopPass == 0)
            QCoreApplication::processEvents();
        if ((i + 1) % kChunk == 0) {
            std::printf("  rows %7d-%7d: %7.1f ms\n", i + 1 - kChunk + 1, i + 1,
                chunk.nsecsElapsed() / 1e6);
            chunk.restart();
        }
    }
    // The page keeps the newest rows only (the journal has them all); the last ones reach the
    // views on the next turn.
    QCoreApplication::processEvents();
    const int expected = std::min(kRows, AccessList::kHistoryPageRows);
    if (historico.recordCount() > expected || historico.recordCount() < expected - 8192
        || grid.rowCount() != historico.recordCount())
        qFatal("unexpected state after the appends");
    std::printf("cdsHistorico%s, %d appends: %.1f ms in all\n", window ? " with the main window" : "",
        kRows, total.nsecsElapsed() / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    const bool window = argc > 1 && qstrcmp(argv[1], "--window") == 0;
    if (window && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app = window
        ? std::make_unique<QApplication>(argc, argv)
        : std::make_unique<QCoreApplication>(argc, argv);
    SilentOperator op;

    if (!window) {
        ConsoleTables tables;
        Table &historico = tables.historico();
        historico.createEmpty();
        tables.lista().createEmpty();
        AccessList list(tables.lista(), historico, op);
        TableModel model(&historico,
            { { QStringLiteral("DataHora"), QStringLiteral("Data Hora") },
                { QStringLiteral("Cracha"), QStringLiteral("Crachá") } });
        run(list, historico, model, false);
        return 0;
    }

    QTemporaryDir dir;
    SystemClock clock;
    Console console(dir.path(), op, clock);
    if (!console.start())
        qFatal("the console did not start");
    TFormPrincipal form(console);
    form.show();
    form.pages()->setCurrentIndex(kHistoryPage);
    QCoreApplication::processEvents();
    const auto *grid = form.findChild<QAbstractItemView *>(QStringLiteral("DBGrid2"));
    if (!grid || !grid->isVisible())
        qFatal("the history grid is not on screen");
    if (argc > 2) {
        auto *filter = form.findChild<QLineEdit *>(QStringLiteral("DBGrid2Filtro"));
        if (!filter)
            qFatal("the history grid has no filter box");
        filter->setText(QString::fromLocal8Bit(argv[2]));
        // The box applies what is typed after a pause.
        QElapsedTimer typed;
        typed.start();
        while (typed.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    run(console.accessList(), console.tables().historico(), *grid->model(), true);
    return 0;
}
