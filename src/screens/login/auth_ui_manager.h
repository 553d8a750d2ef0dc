#pragma once
// The login screen's own UI manager: it puts the shared progress overlay over the screen
// while a login runs (Loading), at a light 0.3 opacity so the screen stays visible beneath.
// One per login scene; Instance is the latest one created. Main thread only.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "screens/progress_panel.h"

namespace Auth {

class UIManager : public Engine::Component {
public:
    static constexpr float LOADING_BACKGROUND_ALPHA = 0.3f;

    // Empty before the first one is created and once it is destroyed.
    static Engine::Handle<UIManager> Instance();

    // The shared overlay (Shared::UIManager's); empty when there is none.
    static Engine::Handle<Shared::UI::ProgressPanel> ProgressPanel();

    // Whether the overlay is showing. Setting true sets its background to 0.3 and shows it
    // with its animation (already showing: only the opacity changes); false hides it.
    bool Loading() const;
    void SetLoading(bool value);

protected:
    void Awake() override;

private:
    static inline Engine::Handle<UIManager> _instance;
};

}  // namespace Auth
