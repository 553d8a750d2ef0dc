/*
 * Wraps SQLite's C calls so that a failed open, bind, step or prepare surfaces as SqliteError and
 * handles are released by destructors. A connection keeps its prepared statements by SQL text;
 * Prepare lends one out as a SqliteStatement, which the caller binds, steps and reads. A lent
 * statement must be gone before its connection is destroyed, because its destructor still touches
 * the handle.
 */
#include "server/storage/sqlite_connection.h"

#include <sqlite3.h>

namespace Server {

namespace {

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    throw SqliteError(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

// Resetting also ends the read that a half-stepped SELECT holds open, and clearing the bindings
// keeps this use's values out of the next one.
SqliteStatement::~SqliteStatement() {
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    if (sqlite3_bind_text(_statement, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        Fail(sqlite3_db_handle(_statement), "bind");
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(_statement, index, value) != SQLITE_OK)
        Fail(sqlite3_db_handle(_statement), "bind");
    return *this;
}

bool SqliteStatement::Step() {
    int result = sqlite3_step(_statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    Fail(sqlite3_db_handle(_statement), "step");
}

std::int64_t SqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(_statement, column);
}

std::string SqliteStatement::Text(int column) const {
    // The text is fetched before its length, because the fetch may convert the value and change
    // the byte count. A NULL column reads as an empty string.
    const auto* text = sqlite3_column_text(_statement, column);
    int length = sqlite3_column_bytes(_statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length))
                : std::string();
}

SqliteConnection::SqliteConnection(const std::string& path, bool create) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails. The message is copied before the
        // close frees it, and the destructor will not run after this throw.
        std::string message = "cannot open " + path + ": " +
                              (_db ? sqlite3_errmsg(_db) : "out of memory");
        sqlite3_close(_db);
        throw SqliteError(message);
    }
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, 5000);
}

SqliteConnection::~SqliteConnection() {
    // Statements go first, since sqlite3_close refuses to close while any remain.
    for (auto& entry : _statements) sqlite3_finalize(entry.second);
    sqlite3_close(_db);
}

// Two live uses of the same SQL text would share one statement, so the first must end before the
// second begins.
SqliteStatement SqliteConnection::Prepare(const std::string& sql) {
    auto it = _statements.find(sql);
    if (it == _statements.end()) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
            Fail(_db, "prepare");
        it = _statements.emplace(sql, statement).first;
    }
    return SqliteStatement(it->second);
}

void SqliteConnection::Execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(_db);
        sqlite3_free(message);
        throw SqliteError(text);
    }
}

std::int64_t SqliteConnection::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(_db);
}

int SqliteConnection::Changes() const {
    return sqlite3_changes(_db);
}

}  // namespace Server
