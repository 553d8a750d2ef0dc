#include "sound/audio_manager.h"

#include "shell/pref_manager.h"
#include "shell/singleton.h"

Engine::Handle<AudioManager> AudioManager::_instance;

namespace {

Engine::Handle<AudioSource> AddSource(Engine::SceneObject& object, const char* clipFile) {
    auto source = object.AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = Platform::Audio().LoadClip(clipFile);  // null (logged) when missing
    return source;
}

}  // namespace

Engine::Handle<AudioManager> AudioManager::Instance() {
    return SingletonDetail::IsAlive(_instance) ? _instance : Engine::Handle<AudioManager>();
}

Engine::Handle<AudioManager> AudioManager::Create() {
    auto object = Engine::SceneObject::Create("AudioManager");
    // Sources first, so they are in place when the manager registers.
    auto selectPiece = AddSource(*object, SELECT_PIECE_CLIP);
    auto coins = AddSource(*object, COINS_CLIP);
    auto manager = object->AddComponent<AudioManager>();
    manager->selectPiece = selectPiece;
    manager->coins = coins;
    return Instance();
}

void AudioManager::Awake() {
    if (!SingletonDetail::IsAlive(_instance)) {
        _instance = SelfAs<AudioManager>();
        sceneObject().DontDestroyOnLoad();
        Platform::Audio().SetMuted(!SoundOn());
    } else if (_instance.Get() != this) {
        Engine::SceneObject::Destroy(SceneObjectHandle());
    }
}

void AudioManager::PlayPieceSelectingSound() {
    if (selectPiece) selectPiece->Play();
}

void AudioManager::PlayCoinSound() {
    if (coins) coins->Play();
}

bool AudioManager::SoundOn() {
    return PrefManager::GetBool(PrefKeys::SOUND_ON, true);
}

void AudioManager::SetSoundOn(bool on) {
    PrefManager::SetBool(PrefKeys::SOUND_ON, on);
    Platform::Audio().SetMuted(!on);
}
