#pragma once
// A sound emitter on a scene object: holds a clip and plays it through the process-wide
// audio device (Platform::Audio()). Every play starts the clip from its beginning and plays
// over any earlier play still sounding. With playOnAwake the clip plays whenever the
// component becomes enabled on an active object. Main thread only.
#include <memory>

#include "platform/engine/component.h"
#include "platform/services/audio_device.h"

class AudioSource : public Engine::Component {
public:
    std::shared_ptr<Platform::AudioClip> clip;
    float volume = 1.0f;  // 0..1, before the device's master volume
    bool playOnAwake = true;

    // Plays `clip` from its start; nothing without a clip.
    void Play();
    // Plays another clip once at volume * volumeScale, overlapping whatever plays.
    void PlayOneShot(const std::shared_ptr<Platform::AudioClip>& other, float volumeScale = 1.0f);

protected:
    void OnEnable() override;
};
