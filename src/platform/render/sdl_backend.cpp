#include "platform/render/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/render/painter.h"
#include "platform/services/log.h"

namespace Engine {
namespace {

// A stall (breakpoint, dragged window) is not a leap; above the idle loop's longest wait.
constexpr float kMaxDeltaTime = 0.25f;
constexpr double kFrameSeconds = 1.0 / 60;

// A Linux desktop without a GPU device (a server, a container, CI under Xvfb).
bool NoGpuOnThisDesktop() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))
        return false;
    std::error_code ec;
    return !std::filesystem::exists("/dev/dri", ec);
}

// Whether the current OpenGL context is a software rasteriser, by its GL_RENDERER string.
bool OnSoftwareGl() {
    if (!SDL_GL_GetCurrentContext()) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString(kGlRenderer);
    if (!name) return false;
    const std::string renderer(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(soft) != std::string::npos) return true;
    return false;
}

}  // namespace

SdlBackend::SdlBackend(SdlBackendOptions options) : _options(std::move(options)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("Cannot start SDL video: ") + SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    // Touches arrive as finger events; SDL's synthetic mouse copies would tap twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

    int logicalW = _options.logicalWidth, logicalH = _options.logicalHeight;
    int height = _options.windowHeight;
    if (height <= 0) {
        SDL_Rect usable{0, 0, logicalW, logicalH};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, logicalW, logicalH};
        height = std::min(logicalH, int(usable.h * 0.92));
        if (height * logicalW / logicalH > usable.w) height = usable.w * logicalH / logicalW;
        height = std::max(height, 320);
    }
    int width = height * logicalW / logicalH;

    _window =
        SDL_CreateWindow(_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!_window) {
        std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("Cannot open a window: " + error);
    }
    Uint32 flags = SDL_RENDERER_ACCELERATED | (_options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (NoGpuOnThisDesktop()) {
        // Without a GPU, OpenGL is drawn by the CPU as well, at the cost of a rasteriser
        // and a copy of every texture: SDL's own software renderer does the same for less.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!_renderer) _renderer = SDL_CreateRenderer(_window, -1, flags);
    if (_renderer && OnSoftwareGl()) {
        // OpenGL drawn by the CPU (Mesa's llvmpipe under Xvfb, say) only adds a copy of
        // every texture and the rasteriser's memory to SDL's own software renderer.
        Platform::Log("OpenGL is drawn in software here: using SDL's software renderer");
        SDL_DestroyRenderer(_renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!_renderer) _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    if (!_renderer) {
        std::string error = SDL_GetError();
        SDL_DestroyWindow(_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("Cannot make a renderer: " + error);
    }
    SDL_RenderSetLogicalSize(_renderer, logicalW, logicalH);
    _painter = std::make_unique<Painter>(_renderer, logicalW, logicalH);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(_renderer, &info) == 0)
        Platform::Log(std::string("Window ") + std::to_string(width) + "x" +
                      std::to_string(height) + " with the " + info.name + " renderer");
}

SdlBackend::~SdlBackend() {
    _painter.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::vector<InputEvent> SdlBackend::PollEvents() {
    std::vector<InputEvent> events;
    auto pause = [&](bool paused) {
        if (paused == _paused) return;  // focus and minimise both report; say it once
        _paused = paused;
        events.push_back({paused ? InputEvent::Kind::Pause : InputEvent::Kind::Resume, {}});
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                events.push_back({InputEvent::Kind::Quit, {}});
                break;
            case SDL_MOUSEBUTTONDOWN:
                // Mouse positions already arrive in logical pixels (SDL_RenderSetLogicalSize).
                if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID &&
                    e.button.x >= 0 && e.button.y >= 0 && e.button.x < _options.logicalWidth &&
                    e.button.y < _options.logicalHeight)
                    events.push_back(
                        {InputEvent::Kind::Tap, {float(e.button.x), float(e.button.y)}});
                break;
            case SDL_FINGERDOWN: {
                int w = 0, h = 0;
                SDL_GetWindowSize(_window, &w, &h);
                float lx = 0, ly = 0;
                SDL_RenderWindowToLogical(_renderer, int(e.tfinger.x * w), int(e.tfinger.y * h),
                                          &lx, &ly);
                if (lx >= 0 && ly >= 0 && lx < _options.logicalWidth && ly < _options.logicalHeight)
                    events.push_back({InputEvent::Kind::Tap, {lx, ly}});
                break;
            }
            case SDL_KEYDOWN:
                if (!e.key.repeat &&
                    (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    events.push_back({InputEvent::Kind::Back, {}});
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    _exposed = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    pause(true);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    pause(false);
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                pause(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                pause(false);
                break;
            default:
                break;
        }
    }
    // Injected input (scripts) comes after the real input of the same frame.
    for (InputEvent& injected : TakeInjected()) events.push_back(injected);
    return events;
}

float SdlBackend::NextDeltaTime() {
    if (_options.fixedDeltaTime > 0) return _options.fixedDeltaTime;
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = 1.0f / 60.0f;
    if (_lastCounter != 0)
        dt = float(double(now - _lastCounter) / double(SDL_GetPerformanceFrequency()));
    _lastCounter = now;
    return std::clamp(dt, 0.0f, kMaxDeltaTime);
}

void SdlBackend::WaitForFrame(double idleSeconds) {
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    if (_options.fixedDeltaTime <= 0 && _frameStartCounter != 0) {
        const double since = double(SDL_GetPerformanceCounter() - _frameStartCounter) / frequency;
        const double left = std::max(kFrameSeconds, idleSeconds) - since;
        // SDL's wait returns at the first event without taking it off the queue.
        if (left >= 0.001) SDL_WaitEventTimeout(nullptr, int(left * 1000));
    }
    _frameStartCounter = SDL_GetPerformanceCounter();
}

Painter* SdlBackend::BeginFingerprint() {
    if (!_fingerprinter)
        _fingerprinter = Painter::Fingerprinting(_options.logicalWidth, _options.logicalHeight);
    _fingerprinter->BeginFingerprint();
    return _fingerprinter.get();
}

unsigned long long SdlBackend::EndFingerprint() {
    return _fingerprinter ? _fingerprinter->Fingerprint() : 0;
}

Painter* SdlBackend::BeginFrame() {
    _painter->Clear(clearColor);
    return _painter.get();
}

void SdlBackend::EndFrame() {
    _screenshots.WriteAllFrom(_renderer);  // before presenting: the back buffer is then undefined
    _painter->EndFrame();
    SDL_RenderPresent(_renderer);
    _exposed = false;
}

bool SdlBackend::SetClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    Platform::LogWarning(std::string("The clipboard refused the text: ") + SDL_GetError());
    return false;
}

std::string SdlBackend::ClipboardText() const {
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

}  // namespace Engine
