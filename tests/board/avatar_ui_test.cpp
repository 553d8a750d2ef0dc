// The avatar tile as a timer display, and the plain segmented progress bar.
#include <fstream>
#include <iterator>

#include "board/progress_bar.h"
#include "game_data/asset_location.h"
#include "game_data/board_palette.h"
#include "match_screen_fixture.h"
#include "platform/render/sprite_renderer.h"
#include "support/fake_http_client.h"
#include "screens/disc_image.h"

namespace MatchScreenTests {
namespace {

using AvatarUITest = MatchScreenTest;

TEST_F(AvatarUITest, CountShowsWholeSecondsAndTheBarTheShareOfTheTurnLeft) {
    Handle<AvatarUI> tile = screen.gamePlayPanel->PlayerAvatar();
    tile->SetActive(true);
    struct Case {
        float seconds;
        const char* count;
        float bar;
    };
    for (const Case& c : {Case{30, "30", 1}, Case{29.9f, "29", 29.9f / 30}, Case{15, "15", 0.5f},
                          Case{0.4f, "0", 0.4f / 30}, Case{0, "0", 0}, Case{-0.5f, "0", 0}}) {
        SCOPED_TRACE(c.seconds);
        tile->SetValue(c.seconds);
        EXPECT_EQ(CountOf(tile), c.count);
        EXPECT_NEAR(Part<Engine::Slider>(tile, "Progress")->Value(), c.bar, 1e-5);
        EXPECT_NEAR(tile->Value(), c.bar, 1e-5);
    }
}

TEST_F(AvatarUITest, BarFollowsTheTurnTimeItWasGiven) {
    Handle<AvatarUI> tile = screen.gamePlayPanel->PlayerAvatar();
    tile->SetTurnTime(60);
    tile->SetValue(15);
    EXPECT_NEAR(tile->Value(), 0.25f, 1e-5);
    EXPECT_EQ(CountOf(tile), "15");
}

TEST_F(AvatarUITest, BarWarnsInTheLastSeconds) {
    Handle<AvatarUI> tile = screen.gamePlayPanel->PlayerAvatar();
    tile->SetValue(12);
    EXPECT_EQ(Part<Engine::Slider>(tile, "Progress")->fillColor, Engine::Palette::Gold);
    tile->SetValue(9.5f);
    EXPECT_EQ(Part<Engine::Slider>(tile, "Progress")->fillColor, Engine::Palette::Accent);
}

TEST_F(AvatarUITest, ActiveSwapsTheMarkersAndRestartsTheCount) {
    Handle<AvatarUI> tile = screen.gamePlayPanel->PlayerAvatar();
    EXPECT_FALSE(tile->Active()) << "a new tile is idle";
    tile->SetValue(17);
    tile->SetActive(true);
    EXPECT_TRUE(tile->Active());
    EXPECT_TRUE(Running(tile));
    EXPECT_FALSE(Idle(tile));
    EXPECT_EQ(CountOf(tile), "30") << "a new turn shows the whole turn, never a zero";
    EXPECT_FLOAT_EQ(tile->Value(), 1) << "and a full bar";
    tile->SetValue(17);
    tile->SetActive(false);
    EXPECT_FALSE(tile->Active());
    EXPECT_FALSE(Running(tile));
    EXPECT_TRUE(Idle(tile));
    EXPECT_EQ(CountOf(tile), "17") << "stopping keeps the count";
}

TEST_F(AvatarUITest, KillWritesTheCaptureCountNextToAPieceOfTheOtherColour) {
    Handle<AvatarUI> tile = screen.gamePlayPanel->OpponentAvatar();
    EXPECT_EQ(Part<Engine::Text>(tile, "Kills")->text, "0");
    tile->SetKill(7);
    EXPECT_EQ(Part<Engine::Text>(tile, "Kills")->text, "7");
    auto icon = Part<Shared::UI::DiscImage>(tile, "KillsIcon");
    tile->SetUnitType(::UnitType::Black);
    EXPECT_EQ(icon->fill, Model::Palette::PieceLight);
    tile->SetUnitType(::UnitType::White);
    EXPECT_EQ(icon->fill, Model::Palette::PieceDark);
}

TEST_F(AvatarUITest, FailedPictureLeavesTheOldOne) {
    auto http = std::make_shared<Platform::FakeHttpClient>();  // unknown routes answer 404
    ImageTask::SetHttpClient(http);
    Handle<AvatarUI> tile = screen.gamePlayPanel->PlayerAvatar();
    tile->SetMViewModel({"Ann", "local/1"});
    const Engine::SpritePtr first = PictureOf(tile);
    ASSERT_TRUE(first);
    tile->SetMViewModel({"Ann B.", "https://avatars.example/missing.png"});
    Frames(5);
    EXPECT_EQ(http->Requests().size(), 1u);
    EXPECT_EQ(PictureOf(tile), first);
    EXPECT_EQ(NameOf(tile), "Ann B.");
    ImageTask::SetHttpClient(nullptr);
}

TEST_F(AvatarUITest, PictureOfAnOlderModelArrivingLateIsDropped) {
    auto http = std::make_shared<Platform::FakeHttpClient>();
    Platform::HttpResponse picture;
    picture.status = 200;
    std::ifstream file(Content::AssetsDirectory() / "art/avatars/avatar_0.png", std::ios::binary);
    picture.body.assign(std::istreambuf_iterator<char>(file), {});
    ASSERT_FALSE(picture.body.empty());
    http->Route("GET", "https://avatars.example/slow.png", picture);
    ImageTask::SetHttpClient(http);
    Handle<AvatarUI> tile = screen.gamePlayPanel->PlayerAvatar();
    // The download of the first address answers only after the second model is set.
    tile->SetMViewModel({"Ann", "https://avatars.example/slow.png"});
    tile->SetMViewModel({"Ann", "local/2"});
    const Engine::SpritePtr current = PictureOf(tile);
    ASSERT_EQ(current, ResourceManager::GetAvatarByUrl("local/2"));
    Frames(5);
    auto slow = ImageTask::CachedTask("https://avatars.example/slow.png");
    ASSERT_TRUE(slow && slow->Sprite()) << "the first picture did arrive";
    EXPECT_EQ(PictureOf(tile), current);
    ImageTask::SetHttpClient(nullptr);
}

// The segmented bar -------------------------------------------------------------------------

class ProgressBarTest : public MatchScreenTest {
protected:
    void SetUp() override {
        MatchScreenTest::SetUp();
        Handle<SceneObject> root = SceneObject::Create("ProgressBar");
        for (int i = 0; i < 10; ++i) {
            Handle<SceneObject> segment = SceneObject::Create("Bar" + std::to_string(i), root);
            segment->AddComponent<Engine::SpriteRenderer>();
            segments.push_back(segment);
        }
        sprites = {Engine::Sprite::Create(2, 2), Engine::Sprite::Create(2, 2)};
        bar = root->AddComponent<ProgressBar>(segments, sprites);
    }
    int Lit() const {
        int lit = 0;
        for (const auto& s : segments) lit += s->ActiveSelf() ? 1 : 0;
        return lit;
    }
    std::vector<Handle<SceneObject>> segments;
    std::array<Engine::SpritePtr, 2> sprites;
    Handle<ProgressBar> bar;
};

TEST_F(ProgressBarTest, LightsTheLeadingSegmentsInProportion) {
    struct Case {
        float value;
        int lit;
    };
    for (const Case& c :
         {Case{0, 0}, Case{0.04f, 0}, Case{0.26f, 3}, Case{0.5f, 5}, Case{1, 10}, Case{0.74f, 7}}) {
        SCOPED_TRACE(c.value);
        bar->SetValue(c.value);
        EXPECT_EQ(Lit(), c.lit);
        EXPECT_FLOAT_EQ(bar->Value(), c.value);
        for (int i = 0; i < c.lit; ++i) EXPECT_TRUE(segments[i]->ActiveSelf()) << i;
    }
}

TEST_F(ProgressBarTest, ActiveResetsAndSideChoosesThePicture) {
    bar->SetValue(1);
    bar->SetActive(true);
    EXPECT_TRUE(bar->Active());
    EXPECT_EQ(Lit(), 0);
    bar->SetUnitType(::UnitType::White);
    for (const auto& s : segments)
        EXPECT_EQ(s->GetComponent<Engine::SpriteRenderer>()->sprite, sprites[1]);
    bar->SetUnitType(::UnitType::Black);
    for (const auto& s : segments)
        EXPECT_EQ(s->GetComponent<Engine::SpriteRenderer>()->sprite, sprites[0]);
    bar->SetKill(4);
    EXPECT_EQ(bar->Kill(), 4);
}

}  // namespace
}  // namespace MatchScreenTests
