// The access list's rules and the history: ten rows at most, the defaults of a new row,
// badge padding, refused posts, GravaHistorico, the computed name and clearing.
#include "ScriptedOperator.h"
#include "Clock.h"
#include "access/AccessList.h"
#include "history/HistoryJournal.h"
#include "store/ConsoleTables.h"
#include "store/Table.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The list is built on the two tables and the operator, so it must stay declared after them. Each
// test makes its own Fixture and therefore starts with empty tables and no messages shown.
struct Fixture {
    ScriptedOperator op;
    ConsoleTables tables;
    AccessList list { tables.lista(), tables.historico(), op };

    Fixture()
    {
        // A table has to be created and opened before rows can go in. Both start empty and without
        // a file.
        for (Table *table : { &tables.lista(), &tables.historico() }) {
            table->createEmpty();
            table->open();
        }
    }

    // Returns false when the insert or the post is refused. After a refused post the row is still
    // in edit, so the caller can look at it or complete it.
    bool addRow(const QString &badge, const QString &name)
    {
        Table &t = tables.lista();
        if (!t.insert())
            return false;
        t.setValue("Cracha", badge);
        t.setValue("Nome", name);
        return t.post();
    }
};

} // namespace

// Tests the list's rules directly on the tables, without a console or a link. Refusals are seen
// twice: in the return value and in the message that the scripted operator collects.
class TestAccessList : public QObject {
    Q_OBJECT

private slots:
    // The defaults are there as soon as insert() returns, before anything is posted.
    void newRowDefaults()
    {
        Fixture f;
        Table &t = f.tables.lista();
        QVERIFY(t.insert());
        QCOMPARE(t.text("Estado"), QStringLiteral("Liberado"));
        QCOMPARE(t.text("Linha1"), QStringLiteral("Acesso"));
        QCOMPARE(t.text("Linha2"), QStringLiteral("Liberado"));
        QCOMPARE(t.text("ExigeDigital"), QStringLiteral("NAO"));
        QCOMPARE(t.text("Retem"), QStringLiteral("NAO"));
    }

    // The columns are the input, whether the post succeeds, the message shown when it does not,
    // and the badge as stored when it does.
    void postRules_data()
    {
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("posted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");

        // 42 gets fourteen zeros in front to reach sixteen characters.
        QTest::newRow("badge padded") << "42" << "ANA" << true << "" << "0000000000000042";
        QTest::newRow("full badge kept") << "1234567890123456" << "BIA" << true << "" << "1234567890123456";
        QTest::newRow("no badge") << "" << "ANA" << false << "Informe o Crachá!!!" << "";
        // Padded, 0 would become sixteen zeros, which counts as no badge at all, just like the row
        // below that types them in full.
        QTest::newRow("badge 0 is nobody's") << "0" << "ANA" << false << "Informe o Crachá!!!" << "";
        QTest::newRow("sixteen zeros") << "0000000000000000" << "ANA" << false << "Informe o Crachá!!!" << "";
        QTest::newRow("only spaces") << "   " << "ANA" << false << "Informe o Crachá!!!" << "";
        QTest::newRow("zeros before a digit are a badge") << "0000000000000010" << "ANA" << true << "" << "0000000000000010";
        QTest::newRow("no name") << "42" << "" << false << "Informe o Nome!" << "";
        QTest::newRow("neither: the badge is asked first") << "" << "" << false << "Informe o Crachá!!!" << "";
    }

    void postRules()
    {
        QFETCH(QString, badge);
        QFETCH(QString, name);
        QFETCH(bool, posted);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        Fixture f;
        QCOMPARE(f.addRow(badge, name), posted);
        Table &t = f.tables.lista();
        if (posted) {
            QVERIFY(f.op.shown.isEmpty());
            QCOMPARE(t.state(), Table::State::Browse);
            // Searching for the padded form proves that the badge was padded by the post itself
            // and not only for display.
            QVERIFY(f.list.locate(stored));
        } else {
            QCOMPARE(f.op.shown.size(), 1);
            QCOMPARE(f.op.shown[0].text, message);
            QCOMPARE(t.state(), Table::State::Insert); // the row stays in edit
            // The count covers posted rows only, so the refused row, though still in edit, is not
            // in it.
            QCOMPARE(t.recordCount(), 0);
        }
    }

    void tenRowsAtMost()
    {
        Fixture f;
        for (int i = 1; i <= AccessList::kMaxRows; ++i)
            QVERIFY(f.addRow(QString::number(i), QStringLiteral("P%1").arg(i)));
        // The limit is enforced at the insert, before the user has typed anything, and not at the
        // post.
        QVERIFY(!f.tables.lista().insert());
        QCOMPARE(f.op.shown.size(), 1);
        QCOMPARE(f.op.shown[0].title, QStringLiteral("Erro"));
        QCOMPARE(f.op.shown[0].text, QStringLiteral("Número máximo de cadastro atigido!"));
        QCOMPARE(f.op.shown[0].icon, MessageIcon::Error);
        QCOMPARE(f.tables.lista().recordCount(), AccessList::kMaxRows);
        // Deleting one row makes room again: the limit looks at the present count, not at how many
        // rows were ever added.
        QVERIFY(f.tables.lista().deleteRecord());
        QVERIFY(f.addRow(QStringLiteral("99"), QStringLiteral("OUTRO")));
    }

    // The rules allow the same badge twice, and a search gives the row entered first, here
    // PRIMEIRO.
    void duplicateBadgesFindTheFirst()
    {
        Fixture f;
        QVERIFY(f.addRow(QStringLiteral("7"), QStringLiteral("PRIMEIRO")));
        QVERIFY(f.addRow(QStringLiteral("3"), QStringLiteral("OUTRO")));
        QVERIFY(f.addRow(QStringLiteral("7"), QStringLiteral("SEGUNDO")));
        QVERIFY(f.list.locate(QStringLiteral("0000000000000007")));
        QCOMPARE(f.tables.lista().text("Nome"), QStringLiteral("PRIMEIRO"));
        QVERIFY(!f.list.locate(QStringLiteral("7"))); // exact 16-character match only
    }

    // The search must compare the whole text. The first sixteen characters of 00000000000123459999
    // are the listed badge, so cutting it to the field's width before comparing would let a
    // different badge in.
    void lookupMatchesTheWholeBadge_data()
    {
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("found"); // the name of the row found, empty for none

        QTest::newRow("exact") << "0000000000012345" << "ANA";
        QTest::newRow("longer: four more digits") << "00000000000123459999" << "";
        QTest::newRow("longer: a letter more") << "0000000000012345X" << "";
        // The NUL is a character like the others here: the text is 17 long and must not be treated
        // as ending at the sixteenth.
        QTest::newRow("longer: a NUL more") << QStringLiteral("0000000000012345") + QChar(0) << "";
        QTest::newRow("shorter") << "000000000001234" << "";
        QTest::newRow("same start, other end") << "0000000000012346" << "";
        QTest::newRow("empty badge: not the row without one") << "" << "";
        QTest::newRow("blank badge") << "                " << "";
    }

    void lookupMatchesTheWholeBadge()
    {
        QFETCH(QString, badge);
        QFETCH(QString, found);
        // A row without a badge (the rules never post one; a hand-made file can hold it).
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lista.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first row has no Cracha attribute, so its field is empty when loaded. An empty
        // search text must not find it.
        file.write("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA>"
                   "<FIELDS><FIELD attrname=\"Cracha\" fieldtype=\"string\" WIDTH=\"16\"/>"
                   "<FIELD attrname=\"Nome\" fieldtype=\"string\" WIDTH=\"40\"/></FIELDS>"
                   "<PARAMS/></METADATA><ROWDATA><ROW Nome=\"SEM CRACHA\"/>"
                   "<ROW Cracha=\"0000000000012345\" Nome=\"ANA\"/></ROWDATA></DATAPACKET>");
        // Closing writes out what is still buffered, so it comes before the table reads the file.
        file.close();
        Fixture f;
        Table &t = f.tables.lista();
        QVERIFY(t.loadFromFile(path));
        // Starts on the row without a badge, which makes it visible whether a failed search has
        // moved the current row.
        t.first();
        QCOMPARE(t.text("Nome"), QStringLiteral("SEM CRACHA"));
        QCOMPARE(f.list.locate(badge), !found.isEmpty());
        // Not found, the current row stays.
        QCOMPARE(t.text("Nome"), found.isEmpty() ? QStringLiteral("SEM CRACHA") : found);
        // nameOf() must agree with locate(): the name for an exact match, an empty text otherwise.
        QCOMPARE(f.list.nameOf(badge), found);
    }

    // The terminal number is stored as one byte: 300 - 256 = 44, and 256 becomes 0.
    void historyRows_data()
    {
        QTest::addColumn<int>("terminal");
        QTest::addColumn<int>("stored");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("300 wraps to 44") << 300 << 44;
        QTest::newRow("256") << 256 << 0;
    }

    void historyRows()
    {
        QFETCH(int, terminal);
        QFETCH(int, stored);
        Fixture f;
        QVERIFY(f.addRow(QStringLiteral("42"), QStringLiteral("ANA")));
        const QDateTime at(QDate(2024, 12, 14), QTime(10, 31, 5));
        // Only the badge is passed in; the holder's name in the row is looked up in the list by
        // that badge.
        f.list.GravaHistorico(QStringLiteral("0000000000000042"), QStringLiteral("Liberado"), at, terminal,
            QStringLiteral("E"), QStringLiteral("Catraca"));
        Table &h = f.tables.historico();
        QCOMPARE(h.recordCount(), 1);
        h.first();
        QCOMPARE(h.integer("Terminal"), stored);
        // Read as a value the time is exact; read as text it comes as day/month/year with seconds.
        QCOMPARE(h.dateTime("DataHora"), at);
        QCOMPARE(h.text("DataHora"), QStringLiteral("14/12/2024 10:31:05"));
        QCOMPARE(h.text("funcionario"), QStringLiteral("ANA"));
    }

    // Longer texts are cut at the end instead of being refused: the badge of 20 digits keeps its
    // first 16.
    void historyTextsAreCutToTheirWidths()
    {
        Fixture f;
        f.list.GravaHistorico(QStringLiteral("12345678901234567890"), QStringLiteral("Um estado bem mais longo que vinte"),
            QDateTime::currentDateTime(), 1, QStringLiteral("uma direção comprida demais"), QStringLiteral("Fechadura de teste longa"));
        Table &h = f.tables.historico();
        h.first();
        QCOMPARE(h.text("Cracha"), QStringLiteral("1234567890123456"));
        QCOMPARE(h.text("Estado").size(), 20);
        QCOMPARE(h.text("Sentido").size(), 18);
        QCOMPARE(h.text("TipoTerminal").size(), 20);
        QCOMPARE(h.text("funcionario"), QString()); // not in the list
    }

    void historyShowsNewestFirst()
    {
        Fixture f;
        const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
        // Written out of order, with the minutes as the badge, so the order of the badges shows
        // directly that the rows are sorted by time and not by insertion.
        for (int minutes : { 5, 1, 9, 3 })
            f.list.GravaHistorico(QString::number(minutes), QStringLiteral("Liberado"), base.addSecs(60 * minutes), 1, {}, {});
        Table &h = f.tables.historico();
        QStringList order;
        for (h.first(); !h.eof(); h.next())
            order << h.text("Cracha");
        QCOMPARE(order, QStringList({ "9", "5", "3", "1" }));
    }

    // The page holds the newest rows only, so the console's memory stays flat however long
    // it runs; the journal has them all.
    void historyPageIsBounded()
    {
        Fixture f;
        const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
        // Goes 1500 rows past the page's limit so that old rows have to be dropped. The badge is
        // the running number, which tells later which rows are left.
        const int written = AccessList::kHistoryPageRows + 1500;
        for (int i = 0; i < written; ++i)
            f.list.GravaHistorico(QString::number(i), QStringLiteral("Liberado"), base.addSecs(i), 1, {}, {});
        Table &h = f.tables.historico();
        QVERIFY(h.recordCount() <= AccessList::kHistoryPageRows);
        // The page may fall below its limit when old rows are dropped, but by less than 8192 rows.
        QVERIFY(h.recordCount() > AccessList::kHistoryPageRows - 8192);
        h.first();
        QCOMPARE(h.text("Cracha"), QString::number(written - 1));
        h.last();
        // The oldest row left must be number written minus count. With the newest at written - 1,
        // this shows that rows went from the old end only and none is lacking in between.
        QCOMPARE(h.text("Cracha"), QString::number(written - h.recordCount()));
    }

    // Rows go to the journal with the holder's name of the moment; clearing the page leaves
    // the journal as it was, and a new start shows its newest rows again.
    void historyRowsReachTheJournal()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Historico.db"));
        FixedClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
        {
            // The scope ends the first run: the journal is closed and its fixture gone before the
            // file is read again.
            Fixture f;
            HistoryJournal journal(clock, f.op);
            QVERIFY(journal.open(path));
            // Set before the first GravaHistorico(), since the rows below are expected in the
            // journal.
            f.list.setJournal(&journal);
            QVERIFY(f.addRow(QStringLiteral("42"), QStringLiteral("ANA")));
            f.list.GravaHistorico(QStringLiteral("0000000000000042"), QStringLiteral("Liberado"), clock.now(), 300, QStringLiteral("E"), QStringLiteral("Catraca"));
            f.list.GravaHistorico(QStringLiteral("0000000000000099"), QStringLiteral("Não Cadastrado"), clock.now().addSecs(1), 2, QStringLiteral("S"), QStringLiteral("Catraca"));
            // The answer has to be queued before limparHistorico() asks for it.
            f.op.answers.enqueue(true);
            f.list.limparHistorico();
            QCOMPARE(f.tables.historico().recordCount(), 0);
            journal.close();
        }
        {
            // A named connection of its own leaves the others alone. It reads the file directly,
            // so the check does not rely on the journal's own reading.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("leitura"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery rows(db);
            QVERIFY(rows.exec(QStringLiteral("SELECT cracha, terminal, funcionario FROM historico ORDER BY id")));
            QVERIFY(rows.next());
            QCOMPARE(rows.value(0).toString(), QStringLiteral("0000000000000042"));
            // The byte wrap of the terminal number applies to the journal as well: 300 is stored
            // as 44.
            QCOMPARE(rows.value(1).toInt(), 44);
            QCOMPARE(rows.value(2).toString(), QStringLiteral("ANA"));
            QVERIFY(rows.next());
            QCOMPARE(rows.value(2).toString(), QString(""));
            QVERIFY(!rows.next());
        }
        // Qt wants a connection removed only when no database or query object uses it any more,
        // which is why both live in the block above.
        QSqlDatabase::removeDatabase(QStringLiteral("leitura"));
        Fixture again;
        HistoryJournal journal(clock, again.op);
        QVERIFY(journal.open(path));
        // Fills the new page from the journal, as after a new start. The access list itself is
        // empty here, so nothing else could supply these rows.
        again.list.showJournalRows(journal.newestRows(AccessList::kHistoryPageRows));
        Table &h = again.tables.historico();
        QCOMPARE(h.recordCount(), 2);
        // The second row was stamped one second later, so it comes first.
        h.first();
        QCOMPARE(h.text("Cracha"), QStringLiteral("0000000000000099"));
        QCOMPARE(h.dateTime("DataHora"), clock.now().addSecs(1));
    }

    // With the answer no the row stays; with yes the page is emptied.
    void clearingAsksFirst()
    {
        Fixture f;
        f.list.GravaHistorico(QStringLiteral("1"), QStringLiteral("Liberado"), QDateTime::currentDateTime(), 1, {}, {});
        f.op.answers.enqueue(false);
        f.list.limparHistorico();
        QCOMPARE(f.tables.historico().recordCount(), 1);
        QCOMPARE(f.op.shown.last().text, QStringLiteral("Deseja realmente Limpar todo o Histórico?"));
        QCOMPARE(f.op.shown.last().icon, MessageIcon::Question);
        f.op.answers.enqueue(true);
        f.list.limparHistorico();
        QCOMPARE(f.tables.historico().recordCount(), 0);
    }

    // postPending() applies the same rules as an ordinary post. When it is refused the row stays
    // in edit, so adding the name and calling it again is enough.
    void pendingEditIsPostedWithTheRules()
    {
        Fixture f;
        Table &t = f.tables.lista();
        QVERIFY(t.insert());
        t.setValue("Cracha", QStringLiteral("5"));
        QVERIFY(!f.list.postPending()); // no name
        t.setValue("Nome", QStringLiteral("EVA"));
        QVERIFY(f.list.postPending());
        QVERIFY(f.list.postPending()); // nothing pending: fine
        QVERIFY(f.list.locate(QStringLiteral("0000000000000005")));
    }
};

QTEST_GUILESS_MAIN(TestAccessList)
#include "tst_accesslist.moc"
