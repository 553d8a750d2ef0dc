#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace Program {
namespace {

// A tolerance for times that the float frame clock reaches a hair late or early.
constexpr double kTimeSlack = 1e-6;

bool ParseDouble(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out);
}

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Parses one non-empty line; returns an error text or empty.
std::string ParseLine(const std::vector<std::string>& w, Engine::Vec2 screen, ScriptCommand& c) {
    if (w[0] != "at") return "expected a line starting with 'at SECONDS', got '" + w[0] + "'";
    if (w.size() < 2) return "'at' needs a time in seconds";
    if (!ParseDouble(w[1], c.at) || c.at < 0)
        return "the time must be a number of seconds, 0 or more, not '" + w[1] + "'";
    if (w.size() < 3) return "expected a command after the time (tap, key, screenshot or quit)";
    const std::string& command = w[2];
    std::size_t arguments = w.size() - 3;
    if (command == "tap") {
        if (arguments != 2) return "'tap' needs two coordinates: tap X Y";
        double x = 0, y = 0;
        if (!ParseDouble(w[3], x) || !ParseDouble(w[4], y))
            return "tap coordinates must be numbers, not '" + w[3] + " " + w[4] + "'";
        if (x < 0 || y < 0 || x >= screen.x || y >= screen.y) {
            std::ostringstream msg;
            msg << "tap " << w[3] << " " << w[4] << " is off the " << screen.x << " x " << screen.y
                << " screen";
            return msg.str();
        }
        c.kind = ScriptCommand::Kind::Tap;
        c.position = {float(x), float(y)};
        return {};
    }
    if (command == "key") {
        if (arguments != 1 || w[3] != "back") return "the only key is 'back': key back";
        c.kind = ScriptCommand::Kind::Back;
        return {};
    }
    if (command == "screenshot") {
        if (arguments != 1) return "'screenshot' needs one file name: screenshot FILE.png";
        const std::string& path = w[3];
        if (path.size() < 5 || path.substr(path.size() - 4) != ".png")
            return "the screenshot file must end in .png, not '" + path + "'";
        c.kind = ScriptCommand::Kind::Screenshot;
        c.path = path;
        return {};
    }
    if (command == "quit") {
        if (arguments != 0) return "'quit' takes nothing after it";
        c.kind = ScriptCommand::Kind::Quit;
        return {};
    }
    return "unknown command '" + command + "' (expected tap, key, screenshot or quit)";
}

}  // namespace

Script ParseScript(std::string_view text, Engine::Vec2 screenSize) {
    Script script;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++number;
        start = end + 1;
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string> words = Words(line);
        if (words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        ScriptCommand command;
        command.line = number;
        if (std::string error = ParseLine(words, screenSize, command); !error.empty())
            script.errors.push_back({number, error});
        else
            script.commands.push_back(command);
        if (end == text.size()) break;
    }
    std::stable_sort(script.commands.begin(), script.commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; });
    return script;
}

std::vector<ScriptCommand> ScriptRunner::Due(double now) {
    std::vector<ScriptCommand> due;
    while (_next < _commands.size() && _commands[_next].at <= now + kTimeSlack)
        due.push_back(_commands[_next++]);
    return due;
}

}  // namespace Program
