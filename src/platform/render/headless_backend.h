#pragma once
// The back end without a window: a virtual clock advanced by a fixed step, input only from
// Inject*, and drawing into an off-screen RGBA picture through SDL's software renderer --
// only in frames where a screenshot is pending or drawing was asked for, so tests that
// draw nothing stay fast. Needs no display and no SDL video driver.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/backend.h"
#include "platform/render/palette.h"
#include "platform/render/screenshot.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace Engine {

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(float fixedDeltaTime = 1.0f / 60.0f, int width = 720,
                             int height = 1280);
    ~HeadlessBackend() override;

    std::vector<InputEvent> PollEvents() override { return TakeInjected(); }
    float NextDeltaTime() override { return _fixedDeltaTime; }
    Painter* BeginFrame() override;
    void EndFrame() override;
    void RequestScreenshot(const std::string& pngPath) override { _screenshots.Request(pngPath); }
    bool IsHeadless() const override { return true; }
    // Every frame is fingerprinted, so the runtime counts the frames whose picture changed
    // (nothing more is painted for it: only screenshots and SetDrawEveryFrame paint).
    Painter* BeginFingerprint() override;
    unsigned long long EndFingerprint() override;
    bool RedrawNeeded() const override { return _drawEveryFrame || _screenshots.Pending(); }

    // Draw every frame (tests that read pixels), not only for screenshots.
    void SetDrawEveryFrame(bool draw) { _drawEveryFrame = draw; }
    Color clearColor = Palette::Table;

    // The picture of the last drawn frame (null before any), and a painter over it that
    // stays valid while the back end lives (to read pixels or draw directly in tests).
    SDL_Surface* Frame() const { return _surface; }
    Painter& FramePainter();
    long DrawnFrames() const { return _drawnFrames; }
    const ScreenshotQueue& Screenshots() const { return _screenshots; }

private:
    void EnsureTarget();

    float _fixedDeltaTime;
    int _width, _height;
    bool _drawEveryFrame = false;
    bool _inFrame = false;
    long _drawnFrames = 0;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<Painter> _painter;
    std::unique_ptr<Painter> _fingerprinter;
    ScreenshotQueue _screenshots;
};

}  // namespace Engine
