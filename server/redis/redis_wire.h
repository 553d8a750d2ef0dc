#pragma once
// Between our strings and hiredis's argument arrays and replies (private to the library).
#include <hiredis/hiredis.h>  // redisReply
#include <poll.h>

#include <string>
#include <vector>

#include "server/redis/redis_reply.h"

namespace Redis {

// The argv/argvlen pair hiredis wants, pointing into `args` (which must outlive it), so
// binary payloads pass unchanged.
class ArgvView {
public:
    explicit ArgvView(const std::vector<std::string>& args) {
        _pointers.reserve(args.size());
        _lengths.reserve(args.size());
        for (const auto& arg : args) {
            _pointers.push_back(arg.data());
            _lengths.push_back(arg.size());
        }
    }
    int Count() const { return static_cast<int>(_pointers.size()); }
    const char** Pointers() { return _pointers.data(); }
    const size_t* Lengths() const { return _lengths.data(); }

private:
    std::vector<const char*> _pointers;
    std::vector<size_t> _lengths;
};

// An idle connection Redis closed (a restart) reads as end of file before anything is sent.
inline bool PeerClosed(int fd) {
    pollfd probe{fd, POLLIN, 0};
    return poll(&probe, 1, 0) > 0 && (probe.revents & (POLLIN | POLLHUP | POLLERR));
}

inline RedisReply CopyReply(const redisReply* raw) {
    RedisReply reply;
    switch (raw->type) {
        case REDIS_REPLY_STATUS: reply.kind = RedisReply::Kind::Status; break;
        case REDIS_REPLY_ERROR: reply.kind = RedisReply::Kind::Error; break;
        case REDIS_REPLY_INTEGER: reply.kind = RedisReply::Kind::Integer; break;
        case REDIS_REPLY_STRING: reply.kind = RedisReply::Kind::String; break;
        case REDIS_REPLY_ARRAY: reply.kind = RedisReply::Kind::Array; break;
        default: reply.kind = RedisReply::Kind::Nil; break;
    }
    reply.integer = raw->integer;
    if (raw->str) reply.text.assign(raw->str, raw->len);
    for (size_t i = 0; i < raw->elements; ++i) reply.elements.push_back(CopyReply(raw->element[i]));
    return reply;
}

}  // namespace Redis
