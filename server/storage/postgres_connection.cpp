#include "server/storage/postgres_connection.h"

#include <libpq-fe.h>

#include <vector>

namespace Server {

namespace {

std::string Describe(PGconn* connection) {
    std::string message = connection ? PQerrorMessage(connection) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

// An error that leaves the connection useless: no answer at all, a connection failure (class
// 08) or the server shutting down (57P01-57P03).
bool EndsTheConnection(const std::string& state) {
    return state.empty() || state.starts_with("08") || state.starts_with("57P");
}

PostgresError LostConnection(PGconn* connection) {
    std::string message = "PostgreSQL: ";
    message.append(Describe(connection));
    return PostgresError(message);
}

}  // namespace

std::optional<PostgresError> PostgresConnection::ErrorOf(pg_result* result) {
    auto status = PQresultStatus(result);
    if (result && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) return std::nullopt;
    // Appended, not concatenated: GCC 12 warns falsely on `literal + string` here.
    std::string message = "PostgreSQL: ";
    message.append(result ? PQresultErrorMessage(result) : Describe(_connection));
    while (!message.empty() && message.back() == '\n') message.pop_back();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string code = state ? state : "";
    if (EndsTheConnection(code)) _broken = true;
    return PostgresError(message, code);
}

void PostgresConnection::CheckResult(pg_result* result) {
    auto error = ErrorOf(result);
    if (!error) return;
    PQclear(result);
    throw *error;
}

PostgresResult::PostgresResult(pg_result* result) : _result(result) {}
PostgresResult::~PostgresResult() {
    if (_result) PQclear(_result);
}
PostgresResult::PostgresResult(PostgresResult&& other) noexcept : _result(other._result) {
    other._result = nullptr;
}
int PostgresResult::Rows() const { return PQntuples(_result); }
std::string PostgresResult::Text(int row, int column) const {
    return std::string(PQgetvalue(_result, row, column),
                       static_cast<std::size_t>(PQgetlength(_result, row, column)));
}
std::int64_t PostgresResult::Integer(int row, int column) const {
    return std::stoll(PQgetvalue(_result, row, column));
}
bool PostgresResult::IsNull(int row, int column) const {
    return PQgetisnull(_result, row, column) != 0;
}
std::int64_t PostgresResult::Affected() const {
    const char* count = PQcmdTuples(_result);
    return (count && *count) ? std::stoll(count) : 0;
}

PostgresConnection::PostgresConnection(const std::string& uri) {
    _connection = PQconnectdb(uri.c_str());
    if (!_connection || PQstatus(_connection) != CONNECTION_OK) {
        // The URI may hold a password: the message names the failure, never the URI.
        std::string message = Describe(_connection);
        if (_connection) PQfinish(_connection);
        _connection = nullptr;
        throw PostgresError("cannot connect to PostgreSQL: " + message);
    }
    Execute("SET client_min_messages = warning");
}

PostgresConnection::~PostgresConnection() {
    if (_connection) PQfinish(_connection);
}

const std::string& PostgresConnection::Prepared(const std::string& sql) {
    auto found = _prepared.find(sql);
    if (found == _prepared.end()) {
        std::string name(1, 's');
        name += std::to_string(_prepared.size());
        PGresult* prepared = PQprepare(_connection, name.c_str(), sql.c_str(), 0, nullptr);
        CheckResult(prepared);
        PQclear(prepared);
        found = _prepared.emplace(sql, name).first;
    }
    return found->second;
}

PostgresResult PostgresConnection::Run(const std::string& sql,
                                       std::initializer_list<PostgresValue> params) {
    Queue(sql, params);
    return RunQueue();
}

void PostgresConnection::Queue(const std::string& sql,
                               std::initializer_list<PostgresValue> params) {
    try {
        _queue.push_back({&Prepared(sql), std::vector<PostgresValue>(params)});
    } catch (...) {
        _queue.clear();
        throw;
    }
}

void PostgresConnection::Begin() { Queue("BEGIN"); }

void PostgresConnection::Commit() {
    Queue("COMMIT");
    RunQueue();
}

void PostgresConnection::Rollback() {
    _queue.clear();
    if (Healthy() && PQtransactionStatus(_connection) != PQTRANS_IDLE) Execute("ROLLBACK");
}

pg_result* PostgresConnection::RunOne(const Queued& statement) {
    std::vector<const char*> values;
    values.reserve(statement.params.size());
    for (const auto& param : statement.params) values.push_back(param.Data());
    return PQexecPrepared(_connection, statement.name->c_str(), static_cast<int>(values.size()),
                          values.data(), nullptr, nullptr, 0);
}

PostgresResult PostgresConnection::RunQueue() {
    std::vector<Queued> batch;
    batch.swap(_queue);
    if (batch.size() == 1) {
        PGresult* result = RunOne(batch.front());
        CheckResult(result);
        return PostgresResult(result);
    }
    // One pipeline: every statement, then a sync; the server stops at the first error and
    // answers the rest "aborted". Each statement's result is followed by a null one.
    std::optional<PostgresError> error;
    bool sent = PQenterPipelineMode(_connection) == 1;
    for (std::size_t i = 0; sent && i < batch.size(); ++i) {
        std::vector<const char*> values;
        for (const auto& param : batch[i].params) values.push_back(param.Data());
        sent = PQsendQueryPrepared(_connection, batch[i].name->c_str(),
                                   static_cast<int>(values.size()), values.data(), nullptr,
                                   nullptr, 0) == 1;
    }
    if (!sent || PQpipelineSync(_connection) != 1) {
        _broken = true;
        throw LostConnection(_connection);
    }
    PGresult* last = nullptr;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        PGresult* result = PQgetResult(_connection);
        if (!result) {
            _broken = true;
            if (!error) error = ErrorOf(nullptr);
            break;
        }
        if (PQresultStatus(result) != PGRES_PIPELINE_ABORTED && !error) error = ErrorOf(result);
        if (i + 1 == batch.size())
            last = result;
        else
            PQclear(result);
        while (PGresult* extra = PQgetResult(_connection)) PQclear(extra);
    }
    if (!_broken) {
        PGresult* sync = PQgetResult(_connection);
        if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC) _broken = true;
        PQclear(sync);
        if (!_broken && PQexitPipelineMode(_connection) != 1) _broken = true;
    }
    if (error || _broken) {
        PQclear(last);
        if (error) throw *error;
        throw LostConnection(_connection);
    }
    return PostgresResult(last);
}

void PostgresConnection::Execute(const std::string& sql) {
    _queue.clear();
    PGresult* result = PQexec(_connection, sql.c_str());
    CheckResult(result);
    PQclear(result);
}

bool PostgresConnection::Healthy() const {
    return _connection && !_broken && PQstatus(_connection) == CONNECTION_OK;
}

}  // namespace Server
