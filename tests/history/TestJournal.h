#pragma once

#include "ScriptedOperator.h"
#include "history/HistoryJournal.h"
#include "history/JournalSchema.h"

#include <QSqlQuery>
#include <QtTest>

// The console's own journal (Historico.db) in a test's folder, its rows made from their number,
// and a look of the test's own at the mark of what the server has (servidor.ultimo_enviado).
// A journal numbers its rows from where its creation put them (base() + 1 is the first);
// tests speak of row 1, 2, ... and mark() and setMark() do the same.
class TestJournal {
public:
    TestJournal(const QString &path, const Clock &clock)
        : m_journal(clock, m_operator)
        , m_markConnection(QStringLiteral("test-mark-%1").arg(quintptr(this), 0, 16))
    {
        QObject::connect(&m_journal, &HistoryJournal::written, [this](qint64 lastId) { m_written = lastId; });
        m_journal.open(path);
        QSqlQuery start(markConnection());
        if (start.exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'historico'")) && start.next())
            m_base = start.value(0).toLongLong();
    }
    ~TestJournal()
    {
        m_journal.close();
        if (QSqlDatabase::contains(m_markConnection)) {
            QSqlDatabase::database(m_markConnection, false).close();
            QSqlDatabase::removeDatabase(m_markConnection);
        }
    }
    TestJournal(const TestJournal &) = delete;
    TestJournal &operator=(const TestJournal &) = delete;

    bool isOpen() const { return m_journal.isOpen(); }
    QString path() const { return m_journal.path(); }
    HistoryJournal &journal() { return m_journal; }

    // What row n of a test holds.
    static HistoryRow row(qint64 n)
    {
        return { QDateTime(QDate(2027, 1, 4), QTime(8, 0)).addMSecs(n * 1500), QString::number(100000 + n),
            n % 7 == 0 ? QStringLiteral("Bloqueado") : QStringLiteral("Liberado"), int(n % 4 + 1),
            n % 2 ? QStringLiteral("Saída") : QStringLiteral("Entrada"), QStringLiteral("Catraca ZPT II"),
            QStringLiteral("Funcionário %1").arg(n) };
    }

    // `count` more rows handed to the journal's writer, as accesses hand them.
    void write(int count)
    {
        for (int i = 0; i < count; ++i)
            m_journal.append(row(++m_appended));
    }
    // The same, returning when they are in the file.
    bool append(int count)
    {
        write(count);
        return QTest::qWaitFor([this] { return m_written >= m_base + m_appended; }, 5000);
    }
    qint64 appended() const { return m_appended; }
    // The number the journal gives its row n, less n.
    qint64 base() const { return m_base; }

    qint64 mark()
    {
        QSqlQuery query(markConnection());
        if (!query.exec(QStringLiteral("SELECT ultimo_enviado FROM servidor")) || !query.next())
            return -1;
        const qint64 id = query.value(0).toLongLong();
        return id == 0 ? 0 : id - m_base;
    }
    bool setMark(qint64 id)
    {
        QSqlQuery query(markConnection());
        query.prepare(QStringLiteral("UPDATE servidor SET ultimo_enviado = ?"));
        query.addBindValue(id == 0 ? 0 : m_base + id);
        return query.exec();
    }

private:
    QSqlDatabase markConnection()
    {
        return QSqlDatabase::contains(m_markConnection)
            ? QSqlDatabase::database(m_markConnection)
            : JournalSchema::connect(m_journal.path(), m_markConnection);
    }

    ScriptedOperator m_operator;
    HistoryJournal m_journal;
    QString m_markConnection;
    qint64 m_appended = 0;
    qint64 m_written = 0;
    qint64 m_base = 0;
};
