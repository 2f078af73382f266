// Times saving and loading a 100,000-row offline registration list against the reference of
// a pugixml parse of the same bytes (read as Latin-1, each row's attribute values visited),
// all in one process; the goal is load + save within the reference. For scale, a plain
// QXmlStreamReader pass too (decoded first: the file declares no encoding and holds
// Windows-1252 bytes, which the stream reader would refuse as they are).

#include "Win1252.h"
#include "store/ConsoleTables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace
{

constexpr int kRows = 100000;
constexpr int kRuns = 5;

// Returns the fastest run in milliseconds, because interference from other programs only adds
// time. The work is repeated on the same captured variables, so it must reset its own counters.
template<typename F> double bestOf(F &&work)
{
    double best = 1e12;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ListaCad.xml"));

    ConsoleTables tables;
    Table &listaCad = tables.listaCad();
    listaCad.createEmpty();
    QElapsedTimer timer;
    timer.start();
    listaCad.disableControls();
    // Counts from 1, giving codes 0000000000000001 to 0000000000100000, all distinct and 16 digits
    // wide.
    for (int i = 1; i <= kRows; ++i) {
        listaCad.append();
        listaCad.setValue(QStringLiteral("Codigo"), QString::number(i).rightJustified(16, u'0'));
        // Some names with letters outside ASCII, as real lists have.
        listaCad.setValue(QStringLiteral("Nome"),
            (i % 3 ? QStringLiteral("Nome %1") : QStringLiteral("João & Cia %1")).arg(i));
        listaCad.setValue(QStringLiteral("Horario"), QStringLiteral("01"));
        listaCad.setValue(QStringLiteral("Libterminal"), QStringLiteral("01"));
        listaCad.setValue(QStringLiteral("Leitores"), QStringLiteral("03"));
        listaCad.post();
    }
    listaCad.enableControls();
    const double generate = timer.nsecsElapsed() / 1e6;

    QString error;
    // Each run writes the same path. The file left by the last one is the input for the load and
    // for both parser passes.
    const double save = bestOf([&] {
        if (!listaCad.saveToFile(path, &error))
            qFatal("save failed: %s", qPrintable(error));
    });
    const qint64 size = QFileInfo(path).size();

    // A second set of tables, so the rows counted after loading can't be those generated above.
    ConsoleTables other;
    Table &loaded = other.listaCad();
    const double load = bestOf([&] {
        if (!loaded.loadFromFile(path, &error))
            qFatal("load failed: %s", qPrintable(error));
    });
    // Also shows that a load replaces the rows already there: five loads that added up would give
    // 500,000.
    if (loaded.recordCount() != kRows)
        qFatal("loaded %d rows", loaded.recordCount());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read back");
    // Read once, outside the timing. The two parser passes therefore work from memory, while the
    // load through Table includes reading the file.
    const QByteArray bytes = file.readAll();
    int rows = 0;
    const double streamReader = bestOf([&] {
        // Decoding sits inside the timed work, so its cost is part of this figure.
        QXmlStreamReader xml(Win1252::decode(bytes));
        rows = 0;
        QStringList values;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"ROW") {
                for (const QXmlStreamAttribute &attribute : xml.attributes())
                    values.append(attribute.value().toString());
                values.clear();
                ++rows;
            }
        }
        // atEnd() is also true after a parse error, so only this check tells a complete pass from
        // one that broke off.
        if (xml.hasError())
            qFatal("QXmlStreamReader: %s", qPrintable(xml.errorString()));
    });
    if (rows != kRows)
        qFatal("stream reader saw %d rows", rows);

    std::size_t pugiRows = 0;
    const double pugi = bestOf([&] {
        // Created inside the timed work, so building and freeing the tree both count. load_buffer
        // parses a copy of its own, which leaves the bytes intact for the next run.
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_buffer(
            bytes.constData(), bytes.size(), pugi::parse_default, pugi::encoding_latin1);
        if (!result)
            qFatal("pugixml: %s", result.description());
        pugiRows = 0;
        // Adding up the lengths makes the loop read each value, and the check after it uses the
        // sum, so the optimizer can't drop the visit.
        std::size_t characters = 0;
        // A missing element gives an empty node rather than a failure; the loop then finds no rows
        // and the check on characters stops the program.
        for (const pugi::xml_node row : document.child("DATAPACKET").child("ROWDATA").children("ROW")) {
            for (const pugi::xml_attribute attribute : row.attributes())
                characters += std::strlen(attribute.value());
            ++pugiRows;
        }
        if (characters == 0)
            qFatal("pugixml saw no values");
    });
    if (pugiRows != kRows)
        qFatal("pugixml saw %zu rows", pugiRows);

    std::printf("ListaCad.xml, %d rows, %lld bytes (best of %d runs)\n", kRows,
        static_cast<long long>(size), kRuns);
    std::printf("  generate through Table:        %8.1f ms (once)\n", generate);
    std::printf("  save (Table::saveToFile):       %8.1f ms\n", save);
    std::printf("  load (Table::loadFromFile):     %8.1f ms\n", load);
    std::printf("  decode + QXmlStreamReader pass: %8.1f ms\n", streamReader);
    std::printf("  pugixml parse (reference):      %8.1f ms\n", pugi);
    // For example, 30 ms to load and 40 ms to save against a 100 ms parse print 0.70. The goal is
    // only printed: the exit code is 0 either way.
    std::printf("load + save = %.2f x the pugixml parse (goal <= 1)\n", (load + save) / pugi);
    return 0;
}
