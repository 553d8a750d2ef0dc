#include "app/app.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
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

}  // namespace

int App::Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string program =
        argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "draughts";
    return Run(program, args);
}

int App::Run(const std::string& program, const std::vector<std::string>& args) {
    // 1. The command line.
    AppOptions options;
    OptionParser parser(options);
    RegisterOptions(parser);
    const Cli::CommandLine cli(program, parser.Usage(program));
    if (ParseResult parsed = parser.Parse(args); !parsed.ok) return cli.Fail(parsed.error);
    if (options.help) return cli.Help();
    if (options.version) return cli.ShowVersion();

    // 2. The script, checked whole before anything runs.
    Script script;
    if (!options.script.empty()) {
        ScriptFile file = LoadScript(options.script, {float(kLogicalWidth), float(kLogicalHeight)});
        if (!file.error.empty()) {
            std::cerr << program << ": cannot read the script: " << file.error << "\n";
            return 2;
        }
        script = std::move(file.script);
        if (!script.ok()) {
            for (const ScriptError& e : script.errors)
                std::cerr << options.script << ":" << e.line << ": " << e.message << "\n";
            if (script.moreErrors > 0)
                std::cerr << options.script << ": and " << script.moreErrors
                          << " more bad lines\n";
            return 2;
        }
    }

    // A font that cannot be opened would start a game without any text.
    for (const auto& [option, path] :
         {std::pair{"--font", options.fontPath}, std::pair{"--bold-font", options.boldFontPath}})
        if (!path.empty())
            if (std::string error = Engine::Fonts::CheckFontFile(path); !error.empty()) {
                std::cerr << program << ": " << option << ": " << error << "\n";
                return 2;
            }

    // 3. The data folder and the log inside it.
    std::string dataDir =
        ResolveDataDir(options, [](const char* name) { return std::getenv(name); });
    if (dataDir.empty()) {
        std::cerr << program << ": no data folder: give --data-dir DIR or set HOME\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec || !std::filesystem::is_directory(dataDir)) {
        std::cerr << program << ": cannot create the data folder " << dataDir << ": "
                  << (ec ? ec.message() : "not a folder") << "\n";
        return 1;
    }
    // Held until Run returns; a second game on this folder stops here.
    std::string lockError;
    auto folderLock = Platform::DataFolderLock::Acquire(dataDir, lockError);
    if (!folderLock) {
        std::cerr << program << ": " << lockError
                  << "; close it, or give this one another --data-dir\n";
        return 1;
    }
    Platform::SetLogFile((std::filesystem::path(dataDir) / "draughts.log").string());
    if (options.seed) Platform::SeedRandom(*options.seed);
    Engine::Fonts::SetFontPaths(options.fontPath, options.boldFontPath);

    // 4. The back end and the runtime.
    std::unique_ptr<Engine::Backend> backend;
    const Engine::ScreenshotQueue* screenshots = nullptr;
    try {
        if (options.headless) {
            auto headless = std::make_unique<Engine::HeadlessBackend>(
                options.fixedDeltaTime, kLogicalWidth, kLogicalHeight);
            screenshots = &headless->Screenshots();
            backend = std::move(headless);
        } else {
            Engine::SdlBackendOptions window;
            window.title = "Draughts";
            window.logicalWidth = kLogicalWidth;
            window.logicalHeight = kLogicalHeight;
            if (options.fixedDeltaTimeGiven) window.fixedDeltaTime = options.fixedDeltaTime;
            auto sdl = std::make_unique<Engine::SdlBackend>(window);
            screenshots = &sdl->Screenshots();
            backend = std::move(sdl);
        }
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        Platform::SetLogFile("");
        return 1;
    }
    if (options.headless && options.frames == 0 &&
        std::none_of(script.commands.begin(), script.commands.end(),
                     [](const ScriptCommand& c) { return c.kind == ScriptCommand::Kind::Quit; }))
        Platform::LogWarning("Headless without --frames or a scripted quit: runs until stopped");

    int exitCode = 0;
    {
        Engine::RuntimeOptions runtimeOptions;
        runtimeOptions.fixedDeltaTime = options.fixedDeltaTime;
        runtimeOptions.width = kLogicalWidth;
        runtimeOptions.height = kLogicalHeight;
        Engine::Runtime runtime(std::move(backend), runtimeOptions);
        AppContext context{options, dataDir, runtime.backend()};
        try {
            Engine::SceneManager::LoadScene(RegisterScenes(context));
        } catch (const std::invalid_argument& e) {  // an unknown first scene
            std::cerr << program << ": " << e.what() << "\n";
            Shutdown(context);
            exitCode = 2;
        } catch (const std::exception& e) {  // what the screens need cannot be read
            std::cerr << program << ": " << e.what() << "\n";
            Shutdown(context);
            exitCode = 1;
        }
        if (exitCode != 0) {
            Engine::Fonts::Shutdown();
            SDL_Quit();
            Platform::SetLogFile("");
            return exitCode;
        }

        // 5. The frame loop: script commands are due at the start of a frame, and the
        // final screenshot is asked for before the frame known to be the last.
        ScriptRunner runner(std::move(script.commands));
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
        if (!runner.Finished())
            Platform::LogWarning("The run ended before every script line was due");
        Shutdown(context);

        const auto& written = screenshots->Written();
        if (!screenshots->Failed().empty()) exitCode = 1;
        if (!options.screenshot.empty() &&
            std::find(written.begin(), written.end(), options.screenshot) == written.end()) {
            Platform::LogWarning("No screenshot was written to " + options.screenshot +
                                 " (it failed, or the window closed first)");
            exitCode = 1;
        }
    }
    Engine::Fonts::Shutdown();
    SDL_Quit();  // also ends what SDL started on its own (D-Bus, for one)
    Platform::SetLogFile("");
    return exitCode;
}

}  // namespace Program
