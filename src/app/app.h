#pragma once
// The program's skeleton: reads the command line, prepares the data folder and the log,
// makes the back end (window or headless) and the runtime, lets the game register its
// scenes, then runs the frame loop with the script and the screenshot. The game's own
// wiring lives in a subclass (DraughtsApp) that fills in the two hooks below.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/script.h"

namespace Engine {
class Backend;
class ScreenshotQueue;
}  // namespace Engine

namespace Program {

// What the game's hooks may need to know about this run.
struct AppContext {
    const AppOptions& options;
    std::string dataDir;  // exists, and holds the log file
    Engine::Backend& backend;
};

class App {
public:
    virtual ~App() = default;

    // Shows a message that stops the start in a window of its own (an SDL message box), for
    // a player who started the game from the desktop and sees no terminal. Runs with a
    // window only (not --headless), besides the line on stderr. A test may replace it.
    using StartupAlert = std::function<void(const std::string& title, const std::string& message)>;
    static void SetStartupAlert(StartupAlert alert);

    // Returns the process exit code: 0, 1 when the run failed, 2 for a bad command line
    // or script (nothing ran then).
    int Run(const std::string& program, const std::vector<std::string>& args);
    int Run(int argc, char** argv);

protected:
    // Extra command-line options of the game.
    virtual void RegisterOptions(OptionParser& parser) { (void)parser; }
    // Registers the game's scenes with SceneManager; returns the name of the first one.
    // Throws std::invalid_argument for a bad first scene (the run ends with 2), any other
    // exception when the game cannot be shown at all (the run ends with 1).
    virtual std::string RegisterScenes(const AppContext& context) = 0;
    // Right before the runtime and the back end go away.
    virtual void Shutdown(const AppContext& context) { (void)context; }

private:
    // Fills the options; an exit code when the run ends there (a bad line, --help).
    std::optional<int> ReadCommandLine(const std::string& program,
                                       const std::vector<std::string>& args, AppOptions& options);
    // The runtime on the back end, the game's scenes and the frame loop; the exit code.
    int RunGame(const std::string& program, const AppOptions& options, const std::string& dataDir,
                std::unique_ptr<Engine::Backend> backend,
                const Engine::ScreenshotQueue& screenshots, std::vector<ScriptCommand> commands);
    // Loads the game's first scene; 0, or the exit code when it cannot be shown.
    int ShowFirstScene(const std::string& program, const AppContext& context);
};

}  // namespace Program
