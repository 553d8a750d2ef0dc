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

}  // namespace

void PostgresConnection::CheckResult(pg_result* result) {
    PGconn* connection = _connection;
    auto status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    // Appended, not concatenated: GCC 12 warns falsely on `literal + string` here.
    std::string message = "PostgreSQL: ";
    message.append(result ? PQresultErrorMessage(result) : Describe(connection));
    while (message.back() == '\n') message.pop_back();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string code = state ? state : "";
    PQclear(result);
    if (EndsTheConnection(code)) _broken = true;
    throw PostgresError(message, code);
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

PostgresResult PostgresConnection::Run(const std::string& sql,
                                       std::initializer_list<PostgresValue> params) {
    auto found = _prepared.find(sql);
    if (found == _prepared.end()) {
        std::string name(1, 's');
        name += std::to_string(_prepared.size());
        PGresult* prepared = PQprepare(_connection, name.c_str(), sql.c_str(), 0, nullptr);
        CheckResult(prepared);
        PQclear(prepared);
        found = _prepared.emplace(sql, name).first;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params) values.push_back(param.Data());
    PGresult* result = PQexecPrepared(_connection, found->second.c_str(),
                                      static_cast<int>(values.size()), values.data(), nullptr,
                                      nullptr, 0);
    CheckResult(result);
    return PostgresResult(result);
}

void PostgresConnection::Execute(const std::string& sql) {
    PGresult* result = PQexec(_connection, sql.c_str());
    CheckResult(result);
    PQclear(result);
}

bool PostgresConnection::Healthy() const {
    return _connection && !_broken && PQstatus(_connection) == CONNECTION_OK;
}

}  // namespace Server
