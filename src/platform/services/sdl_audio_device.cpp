#include "platform/services/sdl_audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/services/log.h"

namespace Platform {

struct SdlAudioDevice::Session {
    ~Session() {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

namespace {

constexpr int MIXING_CHANNELS = 16;

class SdlClip : public AudioClip {
public:
    SdlClip(std::string name, Mix_Chunk* chunk, std::shared_ptr<SdlAudioDevice::Session> session)
        : AudioClip(std::move(name)), _chunk(chunk), _session(std::move(session)) {}
    // Freeing a chunk also stops the channels still playing it.
    ~SdlClip() override { Mix_FreeChunk(_chunk); }
    Mix_Chunk* Chunk() const { return _chunk; }

private:
    Mix_Chunk* _chunk;
    std::shared_ptr<SdlAudioDevice::Session> _session;  // declared last: released after the chunk
};

int MixerVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

std::shared_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LogWarning(std::string("Audio: no audio output: ") + SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        LogWarning(std::string("Audio: cannot open the mixer: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(MIXING_CHANNELS);
    return std::shared_ptr<SdlAudioDevice>(new SdlAudioDevice(std::make_shared<Session>()));
}

SdlAudioDevice::~SdlAudioDevice() {
    Mix_HaltChannel(-1);
}

std::shared_ptr<AudioClip> SdlAudioDevice::LoadClip(const std::string& fileName) {
    std::filesystem::path path = FindSoundFile(fileName);
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        LogWarning("Audio: cannot load " + path.string() + ": " + Mix_GetError());
        return nullptr;
    }
    return std::make_shared<SdlClip>(fileName, chunk, _session);
}

void SdlAudioDevice::Play(const AudioClip& clip, float volume) {
    const auto* sdlClip = dynamic_cast<const SdlClip*>(&clip);
    if (!sdlClip || EffectiveVolume() == 0.0f) return;  // a clip of another device, or muted
    // The master volume sits on the channels (VolumeChanged), this play's own on the chunk;
    // the mixer multiplies them.
    Mix_VolumeChunk(sdlClip->Chunk(), MixerVolume(volume));
    // With every channel busy the play is dropped, as on a device under load.
    Mix_PlayChannel(-1, sdlClip->Chunk(), 0);
}

void SdlAudioDevice::VolumeChanged() {
    Mix_Volume(-1, MixerVolume(EffectiveVolume()));
}

}  // namespace Platform
