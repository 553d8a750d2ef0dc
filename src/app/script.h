#pragma once
// Scripts of timed input for replaying a session (checks under Xvfb, end-to-end tests):
//
//   # comments and blank lines are allowed
//   at 0.5 tap 360 640        a tap at logical pixel (360, 640)
//   at 1.0 key back           the back key
//   at 1.5 screenshot a.png   write that frame to a.png
//   at 2.0 quit               end after that frame
//
// Times are engine seconds from the start; a command runs in the first frame whose time has
// reached it. Parsing reports the bad lines with their numbers, before anything runs. A
// UTF-8 byte-order mark at the start of the text is skipped.
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace Program {

struct ScriptCommand {
    enum class Kind { Tap, Back, Screenshot, Quit };
    double at = 0;  // seconds
    Engine::Vec2 position{};  // Tap
    Kind kind = Kind::Quit;
    int line = 0;
    std::string path;  // Screenshot
};

struct ScriptError {
    int line = 0;
    std::string message;
};

struct Script {
    // The errors kept, in line order; a file of garbage reports its first ones only.
    static constexpr std::size_t MAX_ERRORS = 100;

    std::vector<ScriptCommand> commands;  // in time order (file order for equal times)
    std::vector<ScriptError> errors;
    std::size_t moreErrors = 0;  // bad lines past MAX_ERRORS, counted but not kept
    bool ok() const { return errors.empty(); }
};

// Taps must lie on the logical screen of this size.
Script ParseScript(std::string_view text, Engine::Vec2 screenSize = {720, 1280});

struct ScriptFile {
    Script script;
    std::string error;  // set when the file could not be read; the script is empty then
};

// Reads and parses a script file: a regular file of at most a few MiB (see atomic_file.h).
ScriptFile LoadScript(const std::string& path, Engine::Vec2 screenSize = {720, 1280});

// Hands out the commands as the clock reaches them.
class ScriptRunner {
public:
    explicit ScriptRunner(std::vector<ScriptCommand> commands) : _commands(std::move(commands)) {}
    // The commands due at engine time `now` that have not been handed out yet.
    std::vector<ScriptCommand> Due(double now);
    bool Finished() const { return _next >= _commands.size(); }

private:
    std::vector<ScriptCommand> _commands;
    std::size_t _next = 0;
};

}  // namespace Program
