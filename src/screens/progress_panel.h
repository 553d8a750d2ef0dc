#pragma once
// The shared busy indicator: a full-screen background that swallows taps, with a spinner.
// The background's opacity is adjustable (the login screen uses 0.3 while it works).
#include "platform/engine/handle.h"
#include "screens/show_hidable.h"

namespace Engine {
class Image;
}

namespace Shared::UI {

class ProgressPanel : public ShowHidable {
public:
    explicit ProgressPanel(Engine::Handle<Engine::Image> backgroundImg,
                           float backgroundAlpha = 0.5f)
        : _backgroundImg(std::move(backgroundImg)), _backgroundAlpha(backgroundAlpha) {}

    float BackgroundAlpha() const { return _backgroundAlpha; }
    // Sets the background colour's opacity (0..1, clamped), keeping red, green and blue.
    void SetBackgroundAlpha(float value);

protected:
    void Awake() override;

private:
    Engine::Handle<Engine::Image> _backgroundImg;
    float _backgroundAlpha;
};

}  // namespace Shared::UI
