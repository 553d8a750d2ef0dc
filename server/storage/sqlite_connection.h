#pragma once
// A thin owner of one SQLite connection and its prepared statements: each SQL text is
// prepared once and reused; values always travel as bound parameters. One thread at a time.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace Server {

struct SqliteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One use of a prepared statement: bind, step through the rows, and on destruction the
// statement is reset for its next use.
class SqliteStatement {
public:
    explicit SqliteStatement(sqlite3_stmt* statement) : _statement(statement) {}
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1.
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, std::int64_t value);
    // True while there is a row to read; throws SqliteError on failure.
    bool Step();
    // Runs a statement that returns no rows.
    void Run() {
        while (Step()) {
        }
    }
    std::int64_t Integer(int column) const;
    std::string Text(int column) const;

private:
    sqlite3_stmt* _statement;
};

class SqliteConnection {
public:
    // Opens (creating when asked) the file; throws SqliteError.
    SqliteConnection(const std::string& path, bool create);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // The cached statement for this SQL text, ready to bind.
    SqliteStatement Prepare(const std::string& sql);
    // Runs SQL without parameters (schema, pragmas, transaction control).
    void Execute(const std::string& sql);
    std::int64_t LastInsertRowId() const;
    int Changes() const;

private:
    sqlite3* _db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
};

}  // namespace Server
