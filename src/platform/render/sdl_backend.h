#pragma once
// The back end with a real window: portrait, phone-shaped, the 720 x 1280 logical pixels
// scaled to the window (letterboxed when the shape differs). Mouse clicks and touches are
// taps, Escape (or Android's back key) is the back key, closing the window quits, and losing
// focus or minimising pauses. The frame time is measured, unless a fixed step is given.
// Only frames whose picture changed are painted; an idle loop sleeps in SDL's event wait.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/backend.h"
#include "platform/render/palette.h"
#include "platform/render/screenshot.h"

struct SDL_Window;
struct SDL_Renderer;

namespace Engine {

struct SdlBackendOptions {
    std::string title;  // the window's caption
    int logicalWidth = 720, logicalHeight = 1280;
    int windowHeight = 0;  // 0: as tall as fits the display (at most the logical height)
    bool vsync = true;
    float fixedDeltaTime = 0;  // > 0: a fixed step instead of the measured one
};

class SdlBackend : public Backend {
public:
    // Throws std::runtime_error when SDL cannot open a window.
    explicit SdlBackend(SdlBackendOptions options = {});
    ~SdlBackend() override;

    std::vector<InputEvent> PollEvents() override;
    float NextDeltaTime() override;
    Painter* BeginFrame() override;
    void EndFrame() override;
    void RequestScreenshot(const std::string& pngPath) override { _screenshots.Request(pngPath); }
    bool SetClipboardText(const std::string& text) override;
    std::string ClipboardText() const override;
    bool IsHeadless() const override { return false; }
    Painter* BeginFingerprint() override;
    unsigned long long EndFingerprint() override;
    bool RedrawNeeded() const override { return _exposed || _screenshots.Pending(); }
    // Sleeps in SDL's event wait: until input, the idle timeout, or (while anything moves)
    // the next 1/60 s slot when the renderer's vsync does not pace the loop (Xvfb, say).
    // With a fixed step it never waits: scripted runs go as fast as they can.
    void WaitForFrame(double idleSeconds) override;

    Color clearColor = Palette::Table;
    SDL_Window* Window() const { return _window; }
    const ScreenshotQueue& Screenshots() const { return _screenshots; }

private:
    SdlBackendOptions _options;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<Painter> _painter;
    std::unique_ptr<Painter> _fingerprinter;
    ScreenshotQueue _screenshots;
    unsigned long long _lastCounter = 0;
    unsigned long long _frameStartCounter = 0;
    bool _exposed = true;  // the window needs a full paint (first frame, expose, resize)
    bool _paused = false;
};

}  // namespace Engine
