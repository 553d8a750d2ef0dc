#pragma once
// A thin owner of one libpq connection: each SQL text is prepared once on the connection and
// reused; values always travel as parameters, never inside the SQL. Statements whose rows are
// not wanted (BEGIN, writes) can wait and go with the next statement that is, in one pipeline:
// one round trip for the lot. One thread at a time.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

    // Runs the statement (prepared on first use) with its parameters ($1, $2, ...), after
    // the queued ones, in the same round trip. Throws the first error of any of them.
    PostgresResult Run(const std::string& sql, std::initializer_list<PostgresValue> params = {});
    // Queues a statement whose rows are not wanted: it runs, in order, with the next Run or
    // Commit, and an error of it is thrown there.
    void Queue(const std::string& sql, std::initializer_list<PostgresValue> params = {});
    // BEGIN, queued; Commit sends what is queued and COMMIT, and returns once committed.
    void Begin();
    void Commit();
    // Drops what is queued and ends any open transaction, undone.
    void Rollback();
    // Runs SQL without parameters (schema); several statements allowed. Nothing queued.
    void Execute(const std::string& sql);
    // False once the server went away; the pool then opens a new connection.
    bool Healthy() const;

private:
    struct Queued {
        const std::string* name;
        std::vector<PostgresValue> params;
    };
    // The statement's name, prepared on the connection on first use.
    const std::string& Prepared(const std::string& sql);
    // Sends the queue in one pipeline; the last statement's result.
    PostgresResult RunQueue();
    pg_result* RunOne(const Queued& statement);
    // The error a failed result carries (empty for a success); marks a lost connection.
    std::optional<PostgresError> ErrorOf(pg_result* result);
    // Throws PostgresError unless the result is a success (and frees it then).
    void CheckResult(pg_result* result);

    pg_conn* _connection = nullptr;
    bool _broken = false;  // an error said the connection is gone
    std::unordered_map<std::string, std::string> _prepared;  // SQL text -> statement name
    std::vector<Queued> _queue;
};

}  // namespace Server
