#include "app/app_options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "cli/command_line.h"

namespace Program {
namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

OptionParser::OptionParser(AppOptions& o) {
    AddFlag("--headless", "run without a window (virtual clock, off-screen drawing)",
            [&o] { o.headless = true; });
    AddValue("--frames", "N", "run N frames, then quit", [&o](const std::string& v) {
        long n = 0;
        if (!ParseNumber(v, n) || n <= 0)
            return "--frames needs a whole number above 0, not " + Quoted(v);
        o.frames = n;
        return std::string();
    });
    AddValue("--fixed-dt", "SECONDS", "length of every frame (default 1/60 s headless)",
             [&o](const std::string& v) {
                 // Below a microsecond the float frame clock stops advancing (and a step
                 // that rounds to 0 would be replaced by the default).
                 double dt = 0;
                 if (!ParseNumber(v, dt) || !std::isfinite(dt) || dt < 1e-6 || dt > 1)
                     return "--fixed-dt needs seconds from 0.000001 (one microsecond) to 1, not " +
                            Quoted(v);
                 o.fixedDeltaTime = float(dt);
                 o.fixedDeltaTimeGiven = true;
                 return std::string();
             });
    AddValue("--seed", "N", "seed of the shared random generator", [&o](const std::string& v) {
        std::uint32_t seed = 0;
        if (!ParseNumber(v, seed))
            return "--seed needs a whole number from 0 to 4294967295, not " + Quoted(v);
        o.seed = seed;
        return std::string();
    });
    AddValue("--data-dir", "DIR", "where preferences, the device id and logs live",
             [&o](const std::string& v) {
                 if (v.empty()) return std::string("--data-dir needs a folder");
                 o.dataDir = v;
                 return std::string();
             });
    AddValue("--screenshot", "FILE.png", "write the last frame to this PNG file",
             [&o](const std::string& v) {
                 if (v.size() < 5 || v.substr(v.size() - 4) != ".png")
                     return "--screenshot needs a file name ending in .png, not " + Quoted(v);
                 o.screenshot = v;
                 return std::string();
             });
    AddValue("--script", "FILE", "replay timed taps, keys and screenshots from FILE",
             [&o](const std::string& v) {
                 if (v.empty()) return std::string("--script needs a file");
                 o.script = v;
                 return std::string();
             });
    AddValue("--font", "FILE", "the regular font (default: DejaVu Sans)",
             [&o](const std::string& v) {
                 o.fontPath = v;
                 return std::string();
             });
    AddValue("--bold-font", "FILE", "the bold font (default: DejaVu Sans Bold)",
             [&o](const std::string& v) {
                 o.boldFontPath = v;
                 return std::string();
             });
    AddFlag("--help", "show this help", [&o] { o.help = true; });
    AddFlag("--version", "show the version", [&o] { o.version = true; });
}

void OptionParser::AddFlag(const std::string& name, const std::string& help,
                           std::function<void()> onSet) {
    _options.push_back({name, "", help, std::move(onSet), nullptr});
}

void OptionParser::AddValue(const std::string& name, const std::string& valueName,
                            const std::string& help, ValueHandler onValue) {
    _options.push_back({name, valueName, help, nullptr, std::move(onValue)});
}

const OptionParser::Option* OptionParser::Find(const std::string& name) const {
    // The last registration wins, so the game may refine a standard option.
    for (auto it = _options.rbegin(); it != _options.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

ParseResult OptionParser::Parse(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const Option* option = Find(name);
        if (!option) {
            if (name.rfind("-", 0) != 0) return {false, "unexpected argument " + Quoted(args[i])};
            return {false, Cli::UnknownOptionText(name)};
        }
        if (option->onFlag) {
            if (value) return {false, name + " takes no value"};
            option->onFlag();
            continue;
        }
        if (!value) {
            if (i + 1 >= args.size())
                return {false, name + " needs a value (" + option->valueName + ")"};
            value = args[++i];
        }
        if (std::string error = option->onValue(*value); !error.empty()) return {false, error};
    }
    return {};
}

std::string OptionParser::Usage(const std::string& program) const {
    std::ostringstream out;
    out << "Usage: " << program << " [options]\n\nOptions:\n";
    for (const Option& o : _options) {
        std::string left = o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        out << "  " << left;
        for (std::size_t n = left.size(); n < 24; ++n) out << ' ';
        out << ' ' << o.help << '\n';
    }
    return out.str();
}

std::string ResolveDataDir(const AppOptions& options,
                           const std::function<const char*(const char*)>& getenv) {
    if (!options.dataDir.empty()) return options.dataDir;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/draughts";
    if (const char* home = getenv("HOME"); home && home[0] != '\0')
        return std::string(home) + "/.local/share/draughts";
    return {};
}

}  // namespace Program
