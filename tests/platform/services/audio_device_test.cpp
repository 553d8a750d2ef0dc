#include "platform/services/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "platform/services/log.h"

namespace {

const char* const GAME_SOUNDS[] = {"click.wav", "select_piece.wav", "coins.wav"};

}  // namespace

TEST(HeadlessAudioDevice, RecordsEveryPlayWithItsVolume) {
    Platform::HeadlessAudioDevice audio;
    auto click = audio.LoadClip("click.wav");
    auto coins = audio.LoadClip("coins.wav");
    ASSERT_TRUE(click && coins);
    audio.Play(*click);
    audio.Play(*click);  // overlapping plays are two plays
    audio.SetVolume(0.5f);
    audio.Play(*coins, 0.5f);
    audio.SetMuted(true);
    audio.Play(*coins);
    audio.SetMuted(false);
    audio.SetVolume(7.0f);  // clamped
    audio.Play(*coins);

    const auto& played = audio.PlayedSounds();
    ASSERT_EQ(played.size(), 5u);
    EXPECT_EQ(played[0].clip, "click.wav");
    EXPECT_EQ(played[1].clip, "click.wav");
    EXPECT_FLOAT_EQ(played[2].volume, 0.25f);
    EXPECT_FLOAT_EQ(played[3].volume, 0.0f);
    EXPECT_FLOAT_EQ(played[4].volume, 1.0f);
}

TEST(Audio, DefaultsToHeadless) {
    Platform::SetAudio(nullptr);
    EXPECT_NE(dynamic_cast<Platform::HeadlessAudioDevice*>(&Platform::Audio()), nullptr);
}

TEST(SoundFiles, TheGameSoundsAreBuiltAndShortWavClips) {
    for (const char* name : GAME_SOUNDS) {
        std::filesystem::path path = Platform::FindSoundFile(name);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        SDL_AudioSpec format;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV(path.c_str(), &format, &buffer, &length), nullptr) << SDL_GetError();
        double seconds = double(length) /
                         (format.freq * format.channels * (SDL_AUDIO_BITSIZE(format.format) / 8));
        SDL_FreeWAV(buffer);
        EXPECT_GT(seconds, 0.01) << name;
        EXPECT_LT(seconds, 1.0) << name;
    }
}

TEST(SdlAudioDevice, LoadsAndPlaysTheGameSoundsOnTheDummyDriver) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto audio = Platform::SdlAudioDevice::Open();
    ASSERT_TRUE(audio) << "no SDL audio even with the dummy driver";
    for (const char* name : GAME_SOUNDS) {
        auto clip = audio->LoadClip(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->Name(), name);
        audio->Play(*clip);
        audio->Play(*clip);
    }
    Platform::LogCapture log;
    EXPECT_EQ(audio->LoadClip("no_such_sound.wav"), nullptr);
    EXPECT_TRUE(log.Contains("Warning: Audio: cannot load"));
}
