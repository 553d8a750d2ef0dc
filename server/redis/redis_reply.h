#pragma once
// A Redis reply as a plain value, copied out of hiredis so it outlives the connection.
#include <cstdint>
#include <string>
#include <vector>

namespace Redis {

struct RedisReply {
    enum class Kind { Nil, Status, Error, Integer, String, Array };
    Kind kind = Kind::Nil;
    std::int64_t integer = 0;
    std::string text;                 // Status, Error and String
    std::vector<RedisReply> elements;  // Array

    bool IsNil() const { return kind == Kind::Nil; }
    bool IsError() const { return kind == Kind::Error; }
};

}  // namespace Redis
