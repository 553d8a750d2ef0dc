// The game's sounds through the headless audio device, which records every play: the audio
// manager's two sounds and its one instance across scenes, and click sounds on buttons.
#include <filesystem>

#include "sound/audio_manager.h"
#include "sound/click_sound.h"
#include "headless_runtime.h"
#include "platform/services/audio_device.h"
#include "platform/widgets/rect_transform.h"

namespace SceneTests {
namespace {

using Engine::Handle;
using Engine::SceneObject;

class SoundTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        audio = std::make_shared<Platform::HeadlessAudioDevice>();
        Platform::SetAudio(audio);
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        Platform::SetAudio(nullptr);
    }

    std::vector<std::string> Played() const {
        std::vector<std::string> names;
        for (const auto& played : audio->PlayedSounds()) names.push_back(played.clip);
        return names;
    }

    std::shared_ptr<Platform::HeadlessAudioDevice> audio;
};

using Names = std::vector<std::string>;

TEST_F(SoundTest, TheGeneratedClipsAreWhereTheAudioServiceLooks) {
    for (const char* clip :
         {AudioManager::SELECT_PIECE_CLIP, AudioManager::COINS_CLIP, ClickSound::CLICK_CLIP}) {
        SCOPED_TRACE(clip);
        EXPECT_TRUE(std::filesystem::is_regular_file(Platform::FindSoundFile(clip)));
    }
}

TEST_F(SoundTest, TheAudioManagerPlaysEachSoundFromItsOwnSource) {
    auto manager = AudioManager::Create();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(audio->PlayedSounds().empty());  // nothing plays on creation
    manager->PlayPieceSelectingSound();
    manager->PlayCoinSound();
    manager->PlayCoinSound();
    EXPECT_EQ(Played(), (Names{"select_piece.wav", "coins.wav", "coins.wav"}));
    for (const auto& played : audio->PlayedSounds()) EXPECT_EQ(played.volume, 1.0f);
}

TEST_F(SoundTest, OneAudioManagerLivesAcrossScenesAndALaterCopyRemovesItself) {
    RegisterScene("Menu", [] { AudioManager::Create(); });
    RegisterScene("Match", [] { AudioManager::Create(); });
    LoadScene("Menu");
    auto first = AudioManager::Instance();
    ASSERT_TRUE(first);
    LoadScene("Match");
    Frames(1);
    EXPECT_EQ(AudioManager::Instance().Get(), first.Get());
    EXPECT_TRUE(first->sceneObject().IsPersistent());
    AudioManager::Instance()->PlayCoinSound();
    EXPECT_EQ(Played(), (Names{"coins.wav"}));
}

TEST_F(SoundTest, AnAudioManagerWithoutSourcesStaysSilent) {
    auto manager = SceneObject::Create("bare")->AddComponent<AudioManager>();
    manager->PlayPieceSelectingSound();
    manager->PlayCoinSound();
    EXPECT_TRUE(audio->PlayedSounds().empty());
}

class ClickSoundTest : public SoundTest {
protected:
    // A 200 x 100 button centred at (360, 640), with a click sound.
    void SetUp() override {
        SoundTest::SetUp();
        auto canvas = Engine::CreateCanvas("canvas");
        buttonObject = Engine::CreateUiObject("button", canvas, {260, 590, 200, 100});
        button = buttonObject->AddComponent<Engine::Button>();
        clickSound = buttonObject->AddComponent<ClickSound>();
        clickSound->sound = audio->LoadClip(ClickSound::CLICK_CLIP);
        Frames(1);  // its first frame: the source and the listener
    }
    void Tap() { clock->InjectTap({360, 640}); }

    Handle<SceneObject> buttonObject;
    Handle<Engine::Button> button;
    Handle<ClickSound> clickSound;
};

TEST_F(ClickSoundTest, TwoFastTapsPlayTwoOverlappingClicks) {
    // One a frame (a press reported twice in one frame is one press), each click still
    // sounding when the next starts.
    for (int i = 0; i < 3; ++i) {
        Tap();
        Frames(1);
    }
    EXPECT_EQ(Played(), (Names{"click.wav", "click.wav", "click.wav"}));
    for (const auto& played : audio->PlayedSounds()) EXPECT_EQ(played.volume, 1.0f);
}

TEST_F(ClickSoundTest, ItOwnsAQuietSourceWithTheClip) {
    auto source = clickSound->source();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->clip, clickSound->sound);
    EXPECT_FALSE(source->playOnAwake);
    EXPECT_EQ(clickSound->button().Get(), button.Get());
    buttonObject->SetActive(false);
    buttonObject->SetActive(true);
    EXPECT_TRUE(audio->PlayedSounds().empty());  // activation plays nothing
}

TEST_F(ClickSoundTest, ATapElsewhereOrOnADisabledButtonPlaysNothing) {
    clock->InjectTap({50, 50});
    Frames(1);
    button->interactable = false;
    Tap();
    Frames(1);
    EXPECT_TRUE(audio->PlayedSounds().empty());
}

TEST_F(ClickSoundTest, ARemovedClickSoundStopsListening) {
    Engine::Component::Destroy(clickSound);
    Frames(1);
    EXPECT_FALSE(clickSound);
    EXPECT_EQ(button->onClick.Count(), 0u);
    Tap();
    Frames(1);
    EXPECT_TRUE(audio->PlayedSounds().empty());
}

TEST_F(SoundTest, AClickSoundWithoutAButtonWarnsAndPlaysNothing) {
    Platform::LogCapture capture;
    SceneObject::Create("plain")->AddComponent<ClickSound>();
    Frames(1);
    EXPECT_TRUE(capture.Contains("has no button"));
    EXPECT_TRUE(audio->PlayedSounds().empty());
}

}  // namespace
}  // namespace SceneTests
