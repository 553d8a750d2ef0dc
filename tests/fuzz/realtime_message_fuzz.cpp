// The realtime service's wire form, read from untrusted text: a client's message as the
// server decodes it, and a service message as the game's client decodes it. Either is an
// error with a message or a record, and a request read back encodes to a text that reads
// back as the same request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "room_rules/protocol/room_protocol.h"

namespace Protocol = RoomRules::Protocol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto decoded = Protocol::DecodeRequest(text);
    if (const auto* request = std::get_if<Protocol::Request>(&decoded)) {
        const std::string encoded = Protocol::EncodeRequest(*request);
        auto again = Protocol::DecodeRequest(encoded);
        const auto* reread = std::get_if<Protocol::Request>(&again);
        if (!reread || reread->index() != request->index() || Protocol::EncodeRequest(*reread) != encoded)
            std::abort();
    } else if (std::get<Protocol::ProtocolError>(decoded).Message.empty()) {
        std::abort();  // an error always says what is wrong
    }
    std::string error;
    auto message = Protocol::DecodeServerMessage(text, error);
    if (!message && error.empty()) std::abort();
    return 0;
}
