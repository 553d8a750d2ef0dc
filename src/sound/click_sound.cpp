#include "sound/click_sound.h"

#include "platform/engine/scene_object.h"
#include "platform/services/log.h"

Engine::Handle<Engine::Button> ClickSound::button() const {
    return sceneObject().GetComponent<Engine::Button>();
}

Engine::Handle<AudioSource> ClickSound::source() const {
    return sceneObject().GetComponent<AudioSource>();
}

void ClickSound::Start() {
    auto added = sceneObject().AddComponent<AudioSource>();
    added->playOnAwake = false;  // its first OnEnable found no clip; later ones stay silent
    added->clip = sound;
    auto target = button();
    if (!target) {
        Platform::LogWarning("ClickSound on '" + sceneObject().Name() + "' has no button");
        return;
    }
    // The button may outlive this component: the listener checks a handle, not `this`.
    auto self = SelfAs<ClickSound>();
    _listenedButton = target;
    _listenerToken = target->onClick.AddListener([self] {
        if (self) self->PlaySound();
    });
}

void ClickSound::OnDestroy() {
    if (auto target = _listenedButton.Get()) target->onClick.RemoveListener(_listenerToken);
}

void ClickSound::PlaySound() {
    if (auto player = source()) player->PlayOneShot(sound, 1.0f);
}
