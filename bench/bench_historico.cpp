// Appends 1,000,000 rows to the access history (ordered by DataHora, newest first) one by one
// through GravaHistorico, as the dispatcher does, and prints the time of every 100,000: the
// cost per row must stay flat as the table grows.

#include "SilentOperator.h"
#include "access/AccessList.h"
#include "store/ConsoleTables.h"
#include "store/TableModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace
{

constexpr int kRows = 1000000;
constexpr int kChunk = 100000;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ConsoleTables tables;
    Table &historico = tables.historico();
    historico.createEmpty();
    tables.lista().createEmpty();
    SilentOperator op;
    AccessList list(tables.lista(), historico, op);
    // A grid is attached, as on the history page.
    TableModel model(&historico,
        { { QStringLiteral("DataHora"), QStringLiteral("Data Hora") },
            { QStringLiteral("Cracha"), QStringLiteral("Crachá") } });

    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
    const QString liberado = QStringLiteral("Liberado");
    const QString sentido = QStringLiteral("Entrada");
    const QString tipo = QStringLiteral("Catraca ZPT II");
    QElapsedTimer total;
    total.start();
    QElapsedTimer chunk;
    chunk.start();
    for (int i = 0; i < kRows; ++i) {
        // A few accesses share a second, as they do at a busy turnstile.
        list.GravaHistorico(QString::number(i % 5000).rightJustified(16, u'0'), liberado,
            start.addSecs(i / 3), i % 256, sentido, tipo);
        if ((i + 1) % kChunk == 0) {
            std::printf("  rows %7d-%7d: %7.1f ms\n", i + 1 - kChunk + 1, i + 1,
                chunk.nsecsElapsed() / 1e6);
            chunk.restart();
        }
    }
    if (historico.recordCount() != kRows || model.rowCount() != kRows
        || historico.currentRow() != 0)
        qFatal("unexpected state after the appends");
    std::printf("cdsHistorico, %d appends: %.1f ms in all\n", kRows, total.nsecsElapsed() / 1e6);
    return 0;
}
