#pragma once
// The program's command line: the standard options below, and any that the game adds
// through OptionParser::AddFlag/AddValue (registered in one place, DraughtsApp). Parsing is
// a plain function of the arguments so that it can be tested without running anything.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Program {

struct AppOptions {
    bool headless = false;
    long frames = 0;                   // 0: run until quit
    float fixedDeltaTime = 1.0f / 60;  // headless step; also the window's when given
    bool fixedDeltaTimeGiven = false;
    std::optional<std::uint32_t> seed;
    std::string dataDir;  // empty: the user's data folder (see ResolveDataDir)
    std::string screenshot;
    std::string script;
    std::string fontPath, boldFontPath;  // empty: the DejaVu defaults
    bool help = false;
    bool version = false;
};

struct ParseResult {
    bool ok = true;
    std::string error;  // one line, naming the option
};

class OptionParser {
public:
    // A value handler returns an error text, or empty when the value is good.
    using ValueHandler = std::function<std::string(const std::string& value)>;

    // Registers the standard options, which write into `options` (kept by reference).
    explicit OptionParser(AppOptions& options);

    void AddFlag(const std::string& name, const std::string& help, std::function<void()> onSet);
    void AddValue(const std::string& name, const std::string& valueName, const std::string& help,
                  ValueHandler onValue);

    // Arguments without the program name. Accepts "--name value" and "--name=value".
    ParseResult Parse(const std::vector<std::string>& args);
    std::string Usage(const std::string& program) const;

private:
    struct Option {
        std::string name, valueName, help;
        std::function<void()> onFlag;
        ValueHandler onValue;
    };
    const Option* Find(const std::string& name) const;
    std::vector<Option> _options;
};

// The data folder: the option when given, else $XDG_DATA_HOME/draughts (an absolute
// XDG_DATA_HOME only), else $HOME/.local/share/draughts; empty when none can be found.
// `getenv` is a parameter so tests can give their own environment.
std::string ResolveDataDir(const AppOptions& options,
                           const std::function<const char*(const char*)>& getenv);

}  // namespace Program
