#include "screens/show_hidable.h"

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/errors.h"
#include "platform/widgets/animator.h"
#include "shell/late_call.h"

namespace Shared::UI {

int ShowHidable::SHOW_HASH() {
    static const int hash = Engine::Animator::StringToHash("Show");
    return hash;
}

int ShowHidable::HIDE_HASH() {
    static const int hash = Engine::Animator::StringToHash("Hide");
    return hash;
}

bool ShowHidable::Showing() const {
    return sceneObject().ActiveSelf();
}

void ShowHidable::SetShowing(bool value) {
    if (value == Showing()) return;
    sceneObject().SetActive(value);
    ShowStateChanged.Invoke(*this, value);
}

void ShowHidable::AfterCurrentState(std::function<void()> then) {
    const float length = anim->GetCurrentAnimatorStateInfo(0).length;
    const double due = Engine::Time::time() + length;
    Engine::Handle<LateCall> call = LateCall::Create();
    call->sceneObject().SetParent(sceneObject().Parent());
    call->Call([due] { return Engine::Time::time() > due; }, std::move(then));
}

void ShowHidable::Show(bool animate, std::function<void()> completed) {
    if (Showing()) throw InvalidOperationError("The panel is already showing");
    ++_showSerial;
    SetShowing(true);
    if (animate && anim) {
        anim->Play(SHOW_HASH());
        AfterCurrentState(std::move(completed));
    } else if (completed) {
        completed();
    }
}

void ShowHidable::Hide(bool animate, std::function<void()> completed) {
    if (animate && anim) {
        anim->Play(HIDE_HASH());
        auto self = SelfAs<ShowHidable>();
        AfterCurrentState([self, serial = _showSerial, completed = std::move(completed)] {
            if (self && self->_showSerial == serial) self->SetShowing(false);
            if (completed) completed();
        });
        return;
    }
    SetShowing(false);
    if (completed) completed();
}

void ShowHidable::Exit() {
    Hide(true, nullptr);
}

}  // namespace Shared::UI
