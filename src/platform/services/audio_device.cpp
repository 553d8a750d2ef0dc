#include "platform/services/audio_device.h"

#include <algorithm>

#include "paths/install_paths.h"

namespace Platform {
namespace {

std::filesystem::path& OverrideFolder() {
    static std::filesystem::path folder;
    return folder;
}

std::shared_ptr<AudioDevice>& CurrentDevice() {
    static std::shared_ptr<AudioDevice> device = std::make_shared<HeadlessAudioDevice>();
    return device;
}

}  // namespace

void AudioDevice::SetVolume(float volume) {
    _volume = std::clamp(volume, 0.0f, 1.0f);
    VolumeChanged();
}

void AudioDevice::SetMuted(bool muted) {
    _muted = muted;
    VolumeChanged();
}

std::shared_ptr<AudioClip> HeadlessAudioDevice::LoadClip(const std::string& fileName) {
    return std::make_shared<AudioClip>(fileName);
}

void HeadlessAudioDevice::Play(const AudioClip& clip, float volume) {
    _played.push_back({clip.Name(), std::clamp(volume, 0.0f, 1.0f) * EffectiveVolume()});
}

void SetSoundsFolder(std::filesystem::path folder) {
    OverrideFolder() = std::move(folder);
}

std::filesystem::path SoundsFolder() {
    if (!OverrideFolder().empty()) return OverrideFolder();
    return Paths::AssetsDirectory() / "sounds";
}

std::filesystem::path FindSoundFile(const std::string& fileName) {
    std::filesystem::path path(fileName);
    return path.is_absolute() ? path : SoundsFolder() / path;
}

void SetAudio(std::shared_ptr<AudioDevice> device) {
    CurrentDevice() = device ? std::move(device) : std::make_shared<HeadlessAudioDevice>();
}

AudioDevice& Audio() {
    return *CurrentDevice();
}

}  // namespace Platform
