#pragma once
// The two back ends behind one interface: SDL2 (a real window) and headless (no window, a
// virtual clock, drawing to an off-screen surface only when a picture is asked for).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/math.h"

namespace Engine {

class Painter;

struct InputEvent {
    enum class Kind { Tap, Back, Quit, Pause, Resume };
    Kind kind = Kind::Tap;
    Vec2 position{};  // logical pixels from the top-left, for Tap
};

class Backend {
public:
    virtual ~Backend() = default;
    // Input gathered since the last call, in order.
    virtual std::vector<InputEvent> PollEvents() = 0;
    // Seconds that the frame about to run lasts: measured for SDL, fixed for headless.
    virtual float NextDeltaTime() = 0;
    // The painter for this frame, or null when nothing is drawn this frame.
    virtual Painter* BeginFrame() = 0;
    // Called once the frame is drawn, only after a BeginFrame that returned a painter.
    virtual void EndFrame() = 0;
    // Asks for the next drawn frame to be written to a PNG file.
    virtual void RequestScreenshot(const std::string& pngPath) = 0;
    virtual bool IsHeadless() const = 0;

    // The idle loop. A back end that skips unchanged frames (a window keeps the last one on
    // screen) hands out a painter that only sums up a frame's drawing: the runtime draws
    // each frame into it first and paints the frame only when the sum differs from the
    // last frame's. Null: every frame is painted as BeginFrame allows.
    virtual Painter* BeginFingerprint() { return nullptr; }
    // The sum of what was drawn since BeginFingerprint.
    virtual unsigned long long EndFingerprint() { return 0; }
    // A frame to paint even if unchanged: a screenshot is pending, the window was exposed.
    virtual bool RedrawNeeded() const { return false; }
    // Waits before the next frame: at least until the frame rate's next slot, at most
    // `idleSeconds` (0: not idle), and no longer once input arrives. Back ends on a virtual
    // clock return at once.
    virtual void WaitForFrame(double idleSeconds) { (void)idleSeconds; }
    // Puts text on the system clipboard; false when there is none or it refused. The base
    // keeps it in memory (the headless back end's clipboard, which tests read).
    virtual bool SetClipboardText(const std::string& text) {
        _clipboard = text;
        return true;
    }
    virtual std::string ClipboardText() const { return _clipboard; }

    // Tests and scripts feed input through these (the SDL back end also accepts them).
    void InjectTap(Vec2 logicalPosition) {
        _injected.push_back({InputEvent::Kind::Tap, logicalPosition});
    }
    void InjectBack() { _injected.push_back({InputEvent::Kind::Back, {}}); }
    void InjectEvent(InputEvent event) { _injected.push_back(event); }

protected:
    std::vector<InputEvent> TakeInjected() { return std::exchange(_injected, {}); }

private:
    std::string _clipboard;
    std::vector<InputEvent> _injected;
};

}  // namespace Engine
