#pragma once
// Sound through SDL2_mixer (WAV clips, 16 mixing channels so quick repeats overlap).
#include "platform/services/audio_device.h"

namespace Platform {

class SdlAudioDevice : public AudioDevice {
public:
    // Null (with a warning in the log) when the machine has no usable audio output; the
    // program then keeps the headless device.
    static std::shared_ptr<SdlAudioDevice> Open();
    ~SdlAudioDevice() override;

    std::shared_ptr<AudioClip> LoadClip(const std::string& fileName) override;
    void Play(const AudioClip& clip, float volume = 1.0f) override;

    // Clips keep the mixer open until the last one is released.
    struct Session;

protected:
    void VolumeChanged() override;

private:
    explicit SdlAudioDevice(std::shared_ptr<Session> session) : _session(std::move(session)) {}
    std::shared_ptr<Session> _session;
};

}  // namespace Platform
