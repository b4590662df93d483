/*
 * Wraps the SQLite C API so that every failure becomes a DbError carrying the result code and
 * SQLite's message. Database owns the connection, and Prepare hands out Statements, each owning
 * one prepared statement. Transaction brackets work in BEGIN IMMEDIATE and COMMIT, and rolls back
 * from its destructor when Commit was not reached. Extended result codes are turned on at open, so
 * a code is masked to its low byte wherever its category is tested.
 */
#include "sqlite_db.h"

#include <sqlite3.h>

namespace talvod {
namespace {

// The connection's message is more specific than the generic text for the code. Without a
// connection, only the code's text is available.
[[noreturn]] void Fail(sqlite3 *db, int code, std::string_view doing) {
    std::string message = std::string(doing) + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    throw DbError(code, message);
}

} // namespace

bool DbError::Corrupt() const {
    // Extended codes add a subcode above the low byte. SQLITE_CORRUPT_VTAB is SQLITE_CORRUPT |
    // (1<<8), and masking with 0xFF gives SQLITE_CORRUPT back.
    int primary = code_ & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Statement::Statement(sqlite3 *db, std::string_view sql) : db_(db) {
    int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    // Only the first 60 characters of the SQL go into the message.
    if (code != SQLITE_OK) Fail(db, code, "prepare " + std::string(sql.substr(0, 60)));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// The source's handle is nulled, so its destructor finalizes null, which SQLite treats as a no-op.
Statement::Statement(Statement &&other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }

Statement &Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement &Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed string may end right after Bind.
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::Bind(int index, const std::optional<std::int64_t> &value) {
    return value ? Bind(index, *value) : BindNull(index);
}

Statement &Statement::BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

Statement &Statement::BindTextOrNull(int index, std::string_view text) {
    return text.empty() ? BindNull(index) : Bind(index, text);
}

bool Statement::Step() {
    int code = sqlite3_step(stmt_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Any other code throws, such as SQLITE_BUSY once the busy timeout has passed, or a constraint
    // failure.
    Fail(db_, code, "step");
}

void Statement::Run() {
    while (Step()) {
    }
    // Resetting after the last row lets the same statement be bound and run again.
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    // Bindings are cleared as well, so a reused statement starts with NULL parameters instead of
    // the previous values.
    sqlite3_clear_bindings(stmt_);
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<std::int64_t> Statement::IntOrNull(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Int(column);
}

std::string Statement::Text(int column) const {
    const unsigned char *text = sqlite3_column_text(stmt_, column);
    // A NULL column gives a null pointer, returned here as "".
    if (text == nullptr) return "";
    return std::string(reinterpret_cast<const char *>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::string_view Statement::TextView(int column) const {
    const unsigned char *text = sqlite3_column_text(stmt_, column);
    if (text == nullptr) return {};
    return std::string_view(reinterpret_cast<const char *>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::unique_ptr<Database> Database::Open(const std::string &path, bool create) {
    sqlite3 *db = nullptr;
    // NOMUTEX means SQLite does not serialize this connection, so only one thread at a time may
    // use it.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        std::string message = "open " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        // sqlite3_open_v2 usually hands back a handle even when it fails, and that handle must be
        // closed. Closing null is a no-op.
        sqlite3_close(db);
        throw DbError(code, message);
    }
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another connection is waited on for up to 5000 ms before SQLITE_BUSY is
    // returned.
    sqlite3_busy_timeout(db, 5000);
    return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() { sqlite3_close(db_); }

void Database::Exec(std::string_view sql) {
    // The copy supplies the terminating zero that sqlite3_exec needs.
    std::string text(sql);
    char *message = nullptr;
    int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        std::string what = message != nullptr ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        throw DbError(code, what);
    }
}

std::int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Database::QueryInt(std::string_view sql) {
    Statement statement = Prepare(sql);
    // With no row the result is 0, and a NULL value also reads as 0 through sqlite3_column_int64.
    return statement.Step() ? statement.Int(0) : 0;
}

// IMMEDIATE takes the write lock at BEGIN, so a conflict with another writer shows up here rather
// than halfway through the work.
Transaction::Transaction(Database &db) : db_(db) { db_.Exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    // Nothing to undo after a successful Commit.
    if (!open_) return;
    try {
        db_.Exec("ROLLBACK");
    } catch (const DbError &) {
        // a failed COMMIT may have ended the transaction already
    }
}

void Transaction::Commit() {
    // If COMMIT throws, open_ stays true, and the destructor then tries a ROLLBACK.
    db_.Exec("COMMIT");
    open_ = false;
}

} // namespace talvod
