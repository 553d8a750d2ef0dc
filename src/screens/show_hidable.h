#pragma once
// The base of every panel that opens and closes. Showing is the panel object's own active
// flag; Show and Hide can run the animator's "Show" and "Hide" states and call back once the
// state's length has passed. The wait is a LateCall placed under the panel's parent, so a
// scene change that destroys the parent drops the callback with it. Main thread only.
#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "shell/event.h"

namespace Engine {
class Animator;
}

namespace Shared::UI {

class ShowHidable : public Engine::Component {
public:
    // The animator hashes of the two states, computed once on first use.
    static int SHOW_HASH();
    static int HIDE_HASH();

    // The panel's animator; empty for panels that open and close at once.
    Engine::Handle<Engine::Animator> anim;

    // The panel and its new showing state, after each change.
    Event<ShowHidable&, bool> ShowStateChanged;

    bool Showing() const;

    // Throws InvalidOperationError when already showing (nothing changes then). Otherwise
    // shows the panel; with `animate` and an animator it plays "Show" and calls `completed`
    // once the state's length has passed, else it calls `completed` before returning.
    virtual void Show(bool animate, std::function<void()> completed);
    // With `animate` and an animator: plays "Hide", and once its length has passed hides
    // the panel and calls `completed`. Otherwise hides the panel and calls `completed` at
    // once. A hidden panel stays hidden and fires nothing.
    virtual void Hide(bool animate, std::function<void()> completed);
    // Hide(true, none): for close buttons.
    void Exit();

protected:
    // A change shows or hides the panel object, then fires ShowStateChanged.
    void SetShowing(bool value);

private:
    // Calls `then` once the current animator state has run its length.
    void AfterCurrentState(std::function<void()> then);

    // Counts the shows: an animated hide whose panel was shown again meanwhile must not
    // take the panel down when its animation time is up.
    unsigned _showSerial = 0;
};

}  // namespace Shared::UI
