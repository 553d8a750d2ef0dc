#pragma once
// Marks a layer that covers the whole screen: an interstitial, a video advert, a full-screen
// panel. While any such layer is enabled the player cannot see the board, so a match on this
// device holds its turn clock and waits with its start (the level manager asks Any()).
#include "platform/engine/component.h"

namespace Engine {

class ScreenCover : public Component {
public:
    // Whether a covering layer is enabled and active right now.
    static bool Any() { return _count > 0; }

protected:
    void OnEnable() override { ++_count; }
    // Also runs before destruction, so a layer that goes uncovers the screen.
    void OnDisable() override { --_count; }

private:
    static inline int _count = 0;
};

}  // namespace Engine
