#include "history/JournalInsert.h"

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

bool JournalInsert::insert(const JournalBatch::Row &row)
{
    // The texts are bound where they lie in the batch, which stays as it is until the step.
    // An empty text is bound as one, never as NULL: no row can make a batch fail.
    const auto bind = [this](int column, std::string_view text) {
        sqlite3_bind_text(m_statement, column, text.empty() ? "" : text.data(), int(text.size()), SQLITE_STATIC);
    };
    constexpr std::array<int, 5> kTextColumns { 2, 3, 5, 6, 7 };
    bind(1, row.time);
    for (std::size_t i = 0; i < row.texts.size(); ++i)
        bind(kTextColumns[i], row.texts[i]);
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
