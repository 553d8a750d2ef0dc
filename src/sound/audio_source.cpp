#include "sound/audio_source.h"

#include <algorithm>

void AudioSource::Play() {
    PlayOneShot(clip, 1.0f);
}

void AudioSource::PlayOneShot(const std::shared_ptr<Platform::AudioClip>& other,
                              float volumeScale) {
    if (!other) return;
    Platform::Audio().Play(*other, std::clamp(volume * volumeScale, 0.0f, 1.0f));
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}
