#pragma once
// Fades a whole UI subtree (a panel, a dimmed tile) and decides whether taps reach it:
// alphas of nested groups multiply; a group that is not interactable makes the buttons
// below it refuse taps; one that does not block taps lets them fall through to what lies
// beneath, as if its subtree were not there. See ui_tree.h for how drawables apply it.
#include "platform/engine/component.h"

namespace Engine {

class OpacityGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksTaps = true;
};

}  // namespace Engine
