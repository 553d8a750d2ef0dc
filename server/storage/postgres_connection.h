#pragma once
// A thin owner of one libpq connection: each SQL text is prepared once on the connection and
// reused; values always travel as parameters, never inside the SQL. One thread at a time.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

struct pg_conn;
struct pg_result;

namespace Server {

struct PostgresError : std::runtime_error {
    explicit PostgresError(const std::string& message, std::string sqlState = {})
        : std::runtime_error(message), SqlState(std::move(sqlState)) {}
    // The server's error code ("40001": a serialization failure, "40P01": a deadlock).
    std::string SqlState;
};

// A parameter: text, an integer, or NULL.
class PostgresValue {
public:
    PostgresValue(std::string_view text) : _text(text), _null(false) {}
    PostgresValue(const char* text) : _text(text), _null(false) {}
    PostgresValue(const std::string& text) : _text(text), _null(false) {}
    PostgresValue(std::int64_t value) : _text(std::to_string(value)), _null(false) {}
    PostgresValue(int value) : PostgresValue(static_cast<std::int64_t>(value)) {}
    static PostgresValue Null() { return PostgresValue(); }
    const char* Data() const { return _null ? nullptr : _text.c_str(); }

private:
    PostgresValue() = default;
    std::string _text;
    bool _null = true;
};

// The rows a statement returned.
class PostgresResult {
public:
    explicit PostgresResult(pg_result* result);
    ~PostgresResult();
    PostgresResult(PostgresResult&& other) noexcept;
    PostgresResult(const PostgresResult&) = delete;
    PostgresResult& operator=(const PostgresResult&) = delete;

    int Rows() const;
    bool Empty() const { return Rows() == 0; }
    std::string Text(int row, int column) const;
    std::int64_t Integer(int row, int column) const;
    bool IsNull(int row, int column) const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t Affected() const;

private:
    pg_result* _result;
};

class PostgresConnection {
public:
    // Connects with a libpq URI (postgresql://...); throws PostgresError.
    explicit PostgresConnection(const std::string& uri);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // Runs the statement (prepared on first use) with its parameters ($1, $2, ...).
    PostgresResult Run(const std::string& sql, std::initializer_list<PostgresValue> params = {});
    // Runs SQL without parameters (schema, transaction control); several statements allowed.
    void Execute(const std::string& sql);
    // False once the server went away; the pool then opens a new connection.
    bool Healthy() const;

private:
    // Throws PostgresError unless the result is a success (and frees it then).
    void CheckResult(pg_result* result);

    pg_conn* _connection = nullptr;
    bool _broken = false;  // an error said the connection is gone
    std::unordered_map<std::string, std::string> _prepared;  // SQL text -> statement name
};

}  // namespace Server
