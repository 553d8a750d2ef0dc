#pragma once
// Sound output: clips loaded by file name and played from their start, overlapping plays
// allowed, with a master volume and mute. Implementations: SdlAudioDevice
// (sdl_audio_device.h, SDL2_mixer) and HeadlessAudioDevice, which plays nothing and records
// what would have played, for tests and --headless runs. Main thread only.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

// A loaded sound. Keep it as long as it may be played.
class AudioClip {
public:
    explicit AudioClip(std::string name) : _name(std::move(name)) {}
    virtual ~AudioClip() = default;
    // The file name it was loaded by.
    const std::string& Name() const { return _name; }

private:
    std::string _name;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // A file name is looked up with FindSoundFile. Null (with a warning in the log) when the
    // file is missing or cannot be decoded.
    virtual std::shared_ptr<AudioClip> LoadClip(const std::string& fileName) = 0;
    // Plays the clip once from its start at volume (0..1) times the master volume.
    virtual void Play(const AudioClip& clip, float volume = 1.0f) = 0;

    void SetVolume(float volume);  // clamped to 0..1
    float Volume() const { return _volume; }
    void SetMuted(bool muted);
    bool Muted() const { return _muted; }

protected:
    // The volume every play is scaled by: 0 while muted.
    float EffectiveVolume() const { return _muted ? 0.0f : _volume; }
    virtual void VolumeChanged() {}

private:
    float _volume = 1.0f;
    bool _muted = false;
};

class HeadlessAudioDevice : public AudioDevice {
public:
    struct Played {
        std::string clip;
        float volume;  // after the master volume and mute
    };

    // Needs no file: any name gives a clip, so tests run without the sound assets.
    std::shared_ptr<AudioClip> LoadClip(const std::string& fileName) override;
    void Play(const AudioClip& clip, float volume = 1.0f) override;

    const std::vector<Played>& PlayedSounds() const { return _played; }
    void ClearPlayed() { _played.clear(); }

private:
    std::vector<Played> _played;
};

// Where the sound clips are: SetSoundsFolder's folder if set, else the sounds folder of the
// assets (paths/install_paths.h), where the build generates them and the install puts them.
void SetSoundsFolder(std::filesystem::path folder);
std::filesystem::path SoundsFolder();
// A file name relative to SoundsFolder() (an absolute path is taken as it is).
std::filesystem::path FindSoundFile(const std::string& fileName);

// The process-wide device; headless until the program sets another.
void SetAudio(std::shared_ptr<AudioDevice> device);
AudioDevice& Audio();

}  // namespace Platform
