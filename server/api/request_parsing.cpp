#include "request_parsing.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace Server {

using nlohmann::json;

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> PathSegments(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    if (!path.empty() && path.front() == '/') start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto segment = PercentDecode(path.substr(start, end - start), false);
        if (!segment) throw RequestError("The path holds a broken %-escape");
        segments.push_back(std::move(*segment));
        start = end + 1;
    }
    return segments;
}

QueryParameters::QueryParameters(std::string_view query) {
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        auto name = PercentDecode(pair.substr(0, eq), true);
        auto value = PercentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1), true);
        if (!name || !value) throw RequestError("The query holds a broken %-escape");
        _values[*name] = *value;
    }
}

std::optional<std::string> QueryParameters::Text(const std::string& name) const {
    auto it = _values.find(name);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

std::int32_t QueryParameters::Integer(const std::string& name, std::int32_t fallback,
                                      std::int32_t minimum, std::int32_t maximum) const {
    auto text = Text(name);
    if (!text) return fallback;
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || text->empty())
        throw RequestError("\"" + name + "\" must be a whole number");
    if (value < minimum || value > maximum)
        throw RequestError("\"" + name + "\" must be between " + std::to_string(minimum) +
                           " and " + std::to_string(maximum));
    return static_cast<std::int32_t>(value);
}

bool QueryParameters::Flag(const std::string& name, bool fallback) const {
    auto text = Text(name);
    if (!text) return fallback;
    if (*text == "true") return true;
    if (*text == "false") return false;
    throw RequestError("\"" + name + "\" must be true or false");
}

std::vector<std::string> QueryParameters::List(const std::string& name,
                                               const std::vector<std::string>& allowed) const {
    std::vector<std::string> items;
    auto text = Text(name);
    if (!text || text->empty()) return items;
    std::string_view rest = *text;
    while (true) {
        std::size_t comma = rest.find(',');
        std::string item(rest.substr(0, comma));
        bool known = false;
        for (const auto& candidate : allowed) known = known || candidate == item;
        if (!known) {
            std::string names;
            for (const auto& candidate : allowed) names += (names.empty() ? "" : ", ") + candidate;
            throw RequestError("\"" + name + "\" may list only " + names);
        }
        items.push_back(std::move(item));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    return items;
}

std::string BearerTicket(std::string_view authorization) {
    constexpr std::string_view scheme = "Bearer ";
    if (authorization.size() <= scheme.size()) return {};
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authorization[i])) !=
            std::tolower(static_cast<unsigned char>(scheme[i])))
            return {};
    return std::string(authorization.substr(scheme.size()));
}

json JsonObjectBody(const std::string& body) {
    json value = json::parse(body, nullptr, false);
    if (value.is_discarded()) throw RequestError("The body is not valid JSON");
    if (!value.is_object()) throw RequestError("The body must be a JSON object");
    return value;
}

std::string TextField(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) throw RequestError(std::string("\"") + name + "\" is missing");
    if (!it->is_string()) throw RequestError(std::string("\"") + name + "\" must be a text");
    return it->get<std::string>();
}

bool FlagField(const json& object, const char* name, bool fallback) {
    auto it = object.find(name);
    if (it == object.end()) return fallback;
    if (!it->is_boolean()) throw RequestError(std::string("\"") + name + "\" must be true or false");
    return it->get<bool>();
}

std::int32_t Int32Field(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) throw RequestError(std::string("\"") + name + "\" is missing");
    bool fits = false;
    if (it->is_number_integer()) {
        if (it->is_number_unsigned()) {
            fits = it->get<std::uint64_t>() <=
                   std::uint64_t(std::numeric_limits<std::int32_t>::max());
        } else {
            auto value = it->get<std::int64_t>();
            fits = value >= std::numeric_limits<std::int32_t>::min() &&
                   value <= std::numeric_limits<std::int32_t>::max();
        }
        if (fits) return static_cast<std::int32_t>(it->get<std::int64_t>());
    }
    throw RequestError(std::string("\"") + name + "\" must be a whole number from -2147483648 to " +
                       "2147483647");
}

}  // namespace Server
