#pragma once
// Spreads the active child elements of its object over its width in equal parts, `spacing`
// apart, each as tall as the row: a dialog's buttons, however many of them are shown.
#include "platform/engine/component.h"

namespace Shared::UI {

class ButtonRow : public Engine::Component {
public:
    float spacing = 20;

    // Places the children now (also done after every frame's Updates).
    void Rebuild();

protected:
    void LateUpdate() override { Rebuild(); }
};

}  // namespace Shared::UI
