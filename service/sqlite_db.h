// A thin layer over SQLite: a connection and its prepared statements, with
// failures thrown as DbError so that a transaction's code reads straight.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace talvod {

class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string &what) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }     // the SQLite result code
    bool Corrupt() const;                  // the file is damaged or no database

private:
    int code_;
};

class Statement {
public:
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    // Parameters count from 1.
    Statement &Bind(int index, std::int64_t value);
    Statement &Bind(int index, std::string_view text);
    Statement &Bind(int index, const std::optional<std::int64_t> &value);
    Statement &BindNull(int index);
    Statement &BindTextOrNull(int index, std::string_view text); // NULL for an empty text

    // The next row: true while there is one. Columns count from 0.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    void Reset();

    std::int64_t Int(int column) const;
    std::optional<std::int64_t> IntOrNull(int column) const;
    std::string Text(int column) const; // "" for NULL
    std::string_view TextView(int column) const; // valid until the next Step or Reset
    bool IsNull(int column) const;

private:
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

class Database {
public:
    // Opens (and with `create` makes) the database file. Throws DbError.
    static std::unique_ptr<Database> Open(const std::string &path, bool create);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void Exec(std::string_view sql);
    Statement Prepare(std::string_view sql) { return Statement(db_, sql); }
    std::int64_t LastInsertId() const;
    // The single integer a query returns (0 when it returns no row).
    std::int64_t QueryInt(std::string_view sql);

private:
    explicit Database(sqlite3 *db) : db_(db) {}
    sqlite3 *db_;
};

// BEGIN IMMEDIATE ... COMMIT, rolled back when left without Commit.
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    void Commit();

private:
    Database &db_;
    bool open_ = true;
};

} // namespace talvod
