#include "app/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/services/atomic_file.h"

namespace Program {
namespace {

// A tolerance for times that the float frame clock reaches a hair late or early.
constexpr double kTimeSlack = 1e-6;

bool ParseDouble(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The words of one line, as views into the script's text: no copy per line.
void SplitWords(std::string_view line, std::vector<std::string_view>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

std::string Quote(std::string_view word) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "'" + std::string(...).
    std::string quoted;
    quoted.reserve(word.size() + 2);
    quoted += '\'';
    quoted += word;
    quoted += '\'';
    return quoted;
}

// Parses one non-empty line; returns an error text or empty.
std::string ParseLine(const std::vector<std::string_view>& w, Engine::Vec2 screen,
                      ScriptCommand& c) {
    if (w[0] != "at") return "expected a line starting with 'at SECONDS', got " + Quote(w[0]);
    if (w.size() < 2) return "'at' needs a time in seconds";
    if (!ParseDouble(w[1], c.at) || c.at < 0)
        return "the time must be a number of seconds, 0 or more, not " + Quote(w[1]);
    if (w.size() < 3) return "expected a command after the time (tap, key, screenshot or quit)";
    const std::string_view command = w[2];
    std::size_t arguments = w.size() - 3;
    if (command == "tap") {
        if (arguments != 2) return "'tap' needs two coordinates: tap X Y";
        double x = 0, y = 0;
        if (!ParseDouble(w[3], x) || !ParseDouble(w[4], y))
            return "tap coordinates must be numbers, not '" + std::string(w[3]) + " " +
                   std::string(w[4]) + "'";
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
        const std::string_view path = w[3];
        if (path.size() < 5 || path.substr(path.size() - 4) != ".png")
            return "the screenshot file must end in .png, not " + Quote(path);
        c.kind = ScriptCommand::Kind::Screenshot;
        c.path = std::string(path);
        return {};
    }
    if (command == "quit") {
        if (arguments != 0) return "'quit' takes nothing after it";
        c.kind = ScriptCommand::Kind::Quit;
        return {};
    }
    return "unknown command " + Quote(command) + " (expected tap, key, screenshot or quit)";
}

// An upper bound on the commands of a script, to size the list once: the lines that start
// with "at", and no more than the shortest command ("at 0 quit" and its line break) fits.
std::size_t MostCommands(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::size_t first = start;
        while (first < end && IsSpace(text[first])) ++first;
        if (text.substr(first, 2) == "at") ++lines;
        start = end + 1;
    }
    return std::min(lines, text.size() / 10 + 1);
}

}  // namespace

Script ParseScript(std::string_view text, Engine::Vec2 screenSize) {
    Script script;
    // Editors on some systems start a UTF-8 file with a byte-order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // Reserved once: growing the list by doubling would briefly hold it twice over.
    script.commands.reserve(MostCommands(text));
    std::vector<std::string_view> words;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++number;
        start = end + 1;
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        SplitWords(line, words);
        if (words.empty()) {
            if (end == text.size()) break;
            continue;
        }
        ScriptCommand command;
        command.line = number;
        if (std::string error = ParseLine(words, screenSize, command); !error.empty()) {
            if (script.errors.size() < Script::MAX_ERRORS)
                script.errors.push_back({number, std::move(error)});
            else
                ++script.moreErrors;
        } else {
            script.commands.push_back(std::move(command));
        }
        if (end == text.size()) break;
    }
    const auto earlier = [](const ScriptCommand& a, const ScriptCommand& b) { return a.at < b.at; };
    // Most scripts are written in time order; only sort (which takes a buffer) when not.
    if (!std::is_sorted(script.commands.begin(), script.commands.end(), earlier))
        std::stable_sort(script.commands.begin(), script.commands.end(), earlier);
    return script;
}

ScriptFile LoadScript(const std::string& path, Engine::Vec2 screenSize) {
    ScriptFile file;
    Platform::FileContents read = Platform::ReadDataFile(path);
    if (!read.bytes) {
        file.error = read.error;
        return file;
    }
    file.script = ParseScript(*read.bytes, screenSize);
    return file;
}

std::vector<ScriptCommand> ScriptRunner::Due(double now) {
    std::vector<ScriptCommand> due;
    while (_next < _commands.size() && _commands[_next].at <= now + kTimeSlack)
        due.push_back(_commands[_next++]);
    return due;
}

}  // namespace Program
