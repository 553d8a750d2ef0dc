#include "app/app.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "app/script.h"
#include "cli/command_line.h"
#include "platform/engine/backend.h"
#include "platform/engine/runtime.h"
#include "platform/render/fonts.h"
#include "platform/render/headless_backend.h"
#include "platform/render/sdl_backend.h"
#include "platform/services/data_folder_lock.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace Program {
namespace {

constexpr int kLogicalWidth = 720, kLogicalHeight = 1280;

App::StartupAlert& Alert() {
    static App::StartupAlert alert;
    return alert;
}

void ShowStartupAlert(const std::string& title, const std::string& message) {
    if (Alert()) return Alert()(title, message);
    // Without a display the box cannot open; the line on stderr has said it all.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) !=
        0)
        std::cerr << "(no message box: " << SDL_GetError() << ")\n";
}

// The script, checked whole before anything runs. False, having said why, when it cannot be
// used.
bool ReadScript(const std::string& program, const AppOptions& options, Script& script) {
    if (options.script.empty()) return true;
    ScriptFile file = LoadScript(options.script, {float(kLogicalWidth), float(kLogicalHeight)});
    if (!file.error.empty()) {
        std::cerr << program << ": cannot read the script: " << file.error << "\n";
        return false;
    }
    script = std::move(file.script);
    if (script.ok()) return true;
    for (const ScriptError& e : script.errors)
        std::cerr << options.script << ":" << e.line << ": " << e.message << "\n";
    if (script.moreErrors > 0)
        std::cerr << options.script << ": and " << script.moreErrors << " more bad lines\n";
    return false;
}

// A font that cannot be opened would start a game without any text.
bool CheckFonts(const std::string& program, const AppOptions& options) {
    for (const auto& [option, path] :
         {std::pair{"--font", options.fontPath}, std::pair{"--bold-font", options.boldFontPath}})
        if (!path.empty())
            if (std::string error = Engine::Fonts::CheckFontFile(path); !error.empty()) {
                std::cerr << program << ": " << option << ": " << error << "\n";
                return false;
            }
    return true;
}

// The data folder, created when missing; empty, having said why, when there is none.
std::string PrepareDataFolder(const std::string& program, const AppOptions& options) {
    std::string dataDir =
        ResolveDataDir(options, [](const char* name) { return std::getenv(name); });
    if (dataDir.empty()) {
        std::cerr << program << ": no data folder: give --data-dir DIR or set HOME\n";
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir)) {
        std::cerr << program << ": cannot create the data folder " << dataDir << ": "
                  << (ec ? ec.message() : "not a folder") << "\n";
        return {};
    }
    return dataDir;
}

// Null, having said why, when another game holds the folder.
std::unique_ptr<Platform::DataFolderLock> LockDataFolder(const std::string& program,
                                                         const AppOptions& options,
                                                         const std::string& dataDir) {
    std::string lockError;
    auto folderLock = Platform::DataFolderLock::Acquire(dataDir, lockError);
    if (!folderLock) {
        const std::string message = lockError + "; close it, or give this one another --data-dir";
        std::cerr << program << ": " << message << "\n";
        if (!options.headless) ShowStartupAlert("Draughts is already running", message);
    }
    return folderLock;
}

// The log inside the data folder, the random seed and the fonts.
void StartServices(const AppOptions& options, const std::string& dataDir) {
    Platform::SetLogFile((std::filesystem::path(dataDir) / "draughts.log").string());
    if (options.seed) Platform::SeedRandom(*options.seed);
    Engine::Fonts::SetFontPaths(options.fontPath, options.boldFontPath);
}

void EndServices() {
    Engine::Fonts::Shutdown();
    SDL_Quit();  // also ends what SDL started on its own (D-Bus, for one)
    Platform::SetLogFile("");
}

// The window or the headless back end, with the queue its screenshots are written from.
// Throws when the window cannot be opened.
std::unique_ptr<Engine::Backend> MakeBackend(const AppOptions& options,
                                             const Engine::ScreenshotQueue*& screenshots) {
    if (options.headless) {
        auto headless = std::make_unique<Engine::HeadlessBackend>(options.fixedDeltaTime,
                                                                  kLogicalWidth, kLogicalHeight);
        screenshots = &headless->Screenshots();
        return headless;
    }
    Engine::SdlBackendOptions window;
    window.title = "Draughts";
    window.logicalWidth = kLogicalWidth;
    window.logicalHeight = kLogicalHeight;
    if (options.fixedDeltaTimeGiven) window.fixedDeltaTime = options.fixedDeltaTime;
    auto sdl = std::make_unique<Engine::SdlBackend>(window);
    screenshots = &sdl->Screenshots();
    return sdl;
}

void WarnIfEndless(const AppOptions& options, const Script& script) {
    if (options.headless && options.frames == 0 &&
        std::none_of(script.commands.begin(), script.commands.end(),
                     [](const ScriptCommand& c) { return c.kind == ScriptCommand::Kind::Quit; }))
        Platform::LogWarning("Headless without --frames or a scripted quit: runs until stopped");
}

// The frame loop: script commands are due at the start of a frame, and the final screenshot
// is asked for before the frame known to be the last.
void RunFrames(Engine::Runtime& runtime, const AppOptions& options,
               std::vector<ScriptCommand> commands) {
    ScriptRunner runner(std::move(commands));
    bool quitAfterFrame = false;
    for (long frame = 0;; ++frame) {
        for (const ScriptCommand& c : runner.Due(Engine::Time::time())) {
            switch (c.kind) {
                case ScriptCommand::Kind::Tap:
                    runtime.backend().InjectTap(c.position);
                    break;
                case ScriptCommand::Kind::Back:
                    runtime.backend().InjectBack();
                    break;
                case ScriptCommand::Kind::Screenshot:
                    runtime.backend().RequestScreenshot(c.path);
                    break;
                case ScriptCommand::Kind::Quit:
                    quitAfterFrame = true;
                    break;
            }
        }
        bool last = quitAfterFrame || (options.frames > 0 && frame + 1 >= options.frames);
        if (last && !options.screenshot.empty())
            runtime.backend().RequestScreenshot(options.screenshot);
        if (!runtime.Step() || last) break;
    }
    if (!runner.Finished()) Platform::LogWarning("The run ended before every script line was due");
}

// 1 when a screenshot failed or the one of --screenshot was never written.
int ScreenshotsResult(const AppOptions& options, const Engine::ScreenshotQueue& screenshots) {
    int exitCode = 0;
    const auto& written = screenshots.Written();
    if (!screenshots.Failed().empty()) exitCode = 1;
    if (!options.screenshot.empty() &&
        std::find(written.begin(), written.end(), options.screenshot) == written.end()) {
        Platform::LogWarning("No screenshot was written to " + options.screenshot +
                             " (it failed, or the window closed first)");
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace

void App::SetStartupAlert(StartupAlert alert) {
    Alert() = std::move(alert);
}

int App::Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string program =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "draughts";
    return Run(program, args);
}

int App::Run(const std::string& program, const std::vector<std::string>& args) {
    AppOptions options;
    if (std::optional<int> done = ReadCommandLine(program, args, options)) return *done;
    Script script;
    if (!ReadScript(program, options, script) || !CheckFonts(program, options)) return 2;

    const std::string dataDir = PrepareDataFolder(program, options);
    if (dataDir.empty()) return 1;
    // Held until Run returns; a second game on this folder stops here.
    const auto folderLock = LockDataFolder(program, options, dataDir);
    if (!folderLock) return 1;
    StartServices(options, dataDir);

    std::unique_ptr<Engine::Backend> backend;
    const Engine::ScreenshotQueue* screenshots = nullptr;
    try {
        backend = MakeBackend(options, screenshots);
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        Platform::SetLogFile("");
        return 1;
    }
    WarnIfEndless(options, script);

    const int exitCode = RunGame(program, options, dataDir, std::move(backend), *screenshots,
                                 std::move(script.commands));
    EndServices();
    return exitCode;
}

std::optional<int> App::ReadCommandLine(const std::string& program,
                                        const std::vector<std::string>& args, AppOptions& options) {
    OptionParser parser(options);
    RegisterOptions(parser);
    const Cli::CommandLine cli(program, parser.Usage(program));
    if (ParseResult parsed = parser.Parse(args); !parsed.ok) return cli.Fail(parsed.error);
    if (options.help) return cli.Help();
    if (options.version) return cli.ShowVersion();
    return std::nullopt;
}

int App::RunGame(const std::string& program, const AppOptions& options, const std::string& dataDir,
                 std::unique_ptr<Engine::Backend> backend,
                 const Engine::ScreenshotQueue& screenshots, std::vector<ScriptCommand> commands) {
    Engine::RuntimeOptions runtimeOptions;
    runtimeOptions.fixedDeltaTime = options.fixedDeltaTime;
    runtimeOptions.width = kLogicalWidth;
    runtimeOptions.height = kLogicalHeight;
    Engine::Runtime runtime(std::move(backend), runtimeOptions);
    AppContext context{options, dataDir, runtime.backend()};
    if (const int failed = ShowFirstScene(program, context)) return failed;
    RunFrames(runtime, options, std::move(commands));
    Shutdown(context);
    return ScreenshotsResult(options, screenshots);
}

// 2 for an unknown first scene, 1 when what the screens need cannot be read.
int App::ShowFirstScene(const std::string& program, const AppContext& context) {
    try {
        Engine::SceneManager::LoadScene(RegisterScenes(context));
        return 0;
    } catch (const std::invalid_argument& e) {
        std::cerr << program << ": " << e.what() << "\n";
        Shutdown(context);
        return 2;
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        Shutdown(context);
        return 1;
    }
}

}  // namespace Program
