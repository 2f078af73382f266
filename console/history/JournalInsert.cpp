#include "history/JournalInsert.h"

#include "history/JournalSchema.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <array>

namespace {

constexpr char kInsert[] = "INSERT INTO historico"
                           " (datahora, cracha, estado, terminal, sentido, tipo_terminal, funcionario)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)";

sqlite3 *handleOf(const QSqlDatabase &db)
{
    // Qt's SQLite driver hands out its connection under this type name.
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

JournalInsert::JournalInsert(const QSqlDatabase &db)
    : m_db(handleOf(db))
{
    if (!m_db) {
        m_error = QStringLiteral("a conexão com o arquivo não está aberta");
        return;
    }
    const int code = sqlite3_prepare_v3(m_db, kInsert, int(sizeof kInsert), SQLITE_PREPARE_PERSISTENT,
        &m_statement, nullptr);
    if (code != SQLITE_OK) {
        fail(code);
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

JournalInsert::~JournalInsert()
{
    // Before the driver closes the connection, which refuses to close with a statement open.
    sqlite3_finalize(m_statement);
}

bool JournalInsert::execute(const char *sql)
{
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        fail(code);
    return code == SQLITE_OK;
}

bool JournalInsert::insert(const HistoryRow &row)
{
    char time[JournalSchema::kTimeLength];
    const int timeLength = JournalSchema::writeTimeText(row.at, time);
    const std::array<const QString *, 5> texts { &row.badge, &row.outcome, &row.direction, &row.terminalKind,
        &row.employee };
    qsizetype room = 0;
    for (const QString *text : texts)
        room += m_utf8.requiredSpace(text->size());
    if (m_texts.size() < room)
        m_texts.resize(room);
    // Every text is bound where it lies in m_texts, which stays as it is until the step.
    // An empty text is bound as one, never as NULL: no row can make a batch fail.
    std::array<const char *, 5> starts {};
    std::array<int, 5> lengths {};
    char *out = m_texts.data();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        starts[i] = out;
        out = m_utf8.appendToBuffer(out, *texts[i]);
        lengths[i] = int(out - starts[i]);
    }
    constexpr std::array<int, 5> kTextColumns { 2, 3, 5, 6, 7 };
    sqlite3_bind_text(m_statement, 1, time, timeLength, SQLITE_STATIC);
    for (std::size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(m_statement, kTextColumns[i], starts[i], lengths[i], SQLITE_STATIC);
    sqlite3_bind_int(m_statement, 4, row.terminal);
    const int code = sqlite3_step(m_statement);
    if (code != SQLITE_DONE)
        fail(code);
    sqlite3_reset(m_statement);
    return code == SQLITE_DONE;
}

qint64 JournalInsert::lastId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

void JournalInsert::fail(int code)
{
    m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    if (m_error.isEmpty())
        m_error = QString::fromUtf8(sqlite3_errstr(code));
}
