#pragma once
// The layouts of the three shared panels, built in code: each is a hidden full-screen panel
// under `canvas` with the "Show"/"Hide" animator.
#include "platform/engine/handle.h"

namespace Engine {
class SceneObject;
}

namespace Shared::UI {

class AlertDialog;
class ErrorPanel;
class ProgressPanel;

// Room for this many buttons side by side.
inline constexpr int ALERT_DIALOG_BUTTON_SLOTS = 3;

Engine::Handle<AlertDialog> BuildAlertDialog(Engine::Handle<Engine::SceneObject> canvas,
                                             int buttonSlots = ALERT_DIALOG_BUTTON_SLOTS);
Engine::Handle<ErrorPanel> BuildErrorPanel(Engine::Handle<Engine::SceneObject> canvas);
Engine::Handle<ProgressPanel> BuildProgressPanel(Engine::Handle<Engine::SceneObject> canvas);

}  // namespace Shared::UI
