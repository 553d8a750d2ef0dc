#pragma once
// The game's two event sounds: a piece picked up, coins added. One persistent instance,
// set up by the first scene (Create) and kept across scene changes; a copy in a later scene
// destroys its own object. Main thread only.
#include "sound/audio_source.h"
#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"

class AudioManager : public Engine::Component {
public:
    static constexpr const char* SELECT_PIECE_CLIP = "select_piece.wav";
    static constexpr const char* COINS_CLIP = "coins.wav";

    // Empty before the first AudioManager and once it is destroyed.
    static Engine::Handle<AudioManager> Instance();

    // The sources, each holding its sound.
    Engine::Handle<AudioSource> selectPiece;
    Engine::Handle<AudioSource> coins;

    // An object "AudioManager" with its two sources loaded from the game's clips. Over an
    // existing instance the new object removes itself and the existing one is returned.
    static Engine::Handle<AudioManager> Create();

    void PlayPieceSelectingSound();
    void PlayCoinSound();

    // The player's sound switch, kept as the preference "SoundOn" (on when never set).
    // Setting it stores it and mutes or unmutes the audio device at once; the registered
    // instance applies it when it is made, so it holds from the start of the next run.
    static bool SoundOn();
    static void SetSoundOn(bool on);

protected:
    void Awake() override;

private:
    static Engine::Handle<AudioManager> _instance;
};
