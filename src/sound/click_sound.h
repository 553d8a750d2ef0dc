#pragma once
// Put on a button: every tap plays `sound` once at full volume, overlapping a click still
// sounding. From its first frame on it owns an AudioSource on the same object and listens to
// the button; it stops listening when destroyed. Main thread only.
#include <memory>

#include "sound/audio_source.h"
#include "platform/engine/component.h"
#include "platform/services/audio_device.h"
#include "platform/widgets/button.h"

class ClickSound : public Engine::Component {
public:
    static constexpr const char* CLICK_CLIP = "click.wav";

    std::shared_ptr<Platform::AudioClip> sound;  // set by the scene builder

    Engine::Handle<Engine::Button> button() const;
    Engine::Handle<AudioSource> source() const;  // the first one on the object

    void PlaySound();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Handle<Engine::Button> _listenedButton;
    int _listenerToken = 0;
};
