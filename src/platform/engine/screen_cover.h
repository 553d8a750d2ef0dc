#pragma once
// Marks a layer that covers the whole screen: an interstitial, a video advert, a full-screen
// panel. While any such layer is enabled the player cannot see the board, so a match on this
// device holds its turn clock and waits with its start (the level manager asks Any()).
//
// A covering layer also owns the back key: while one is enabled, the runtime hands the key
// to the one enabled last (its onBack, when set: as its own close button would) and to no
// other listener, so nothing hidden underneath (an exit dialog, a leave question) reacts.
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/engine/component.h"

namespace Engine {

class ScreenCover : public Component {
public:
    // Whether a covering layer is enabled and active right now.
    static bool Any() { return !Enabled().empty(); }
    // The covering layer enabled last, or null.
    static ScreenCover* Top() { return Enabled().empty() ? nullptr : Enabled().back(); }

    // What the back key does while this layer is on top; empty: nothing.
    std::function<void()> onBack;

protected:
    void OnEnable() override { Enabled().push_back(this); }
    // Also runs before destruction, so a layer that goes uncovers the screen.
    void OnDisable() override { std::erase(Enabled(), this); }

private:
    static std::vector<ScreenCover*>& Enabled() {
        static std::vector<ScreenCover*> enabled;
        return enabled;
    }
};

}  // namespace Engine
