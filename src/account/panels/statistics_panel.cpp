#include "account/panels/statistics_panel.h"

#include <string>

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
#include "economy/side_panel_frame.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/ui_style.h"

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

// Five rows in the height four had: the panel and its Close button keep their places.
constexpr float kRowHeight = 83;

// One line of the table: the label on the left, the value (returned) on the right, a thin
// rule below.
Handle<Text> AddRow(Handle<SceneObject> card, Rect row, const std::string& label, bool last,
                    Handle<Text>* labelText = nullptr) {
    Handle<Text> name = Style::AddLabel(card, label + "Label", {row.x, row.y, row.w * 0.6f, row.h},
                                        label, FontSize::Body, false, Style::MutedInk);
    name->alignment = TextAlign::Left;
    if (labelText) *labelText = name;
    Handle<Text> value =
        Style::AddLabel(card, label + "Value", {row.x + row.w * 0.5f, row.y, row.w * 0.5f, row.h},
                        "", FontSize::Title, true, Palette::Ink);
    value->alignment = TextAlign::Right;
    value->wrap = false;
    if (!last) {
        Handle<SceneObject> rule =
            CreateUiObject(label + "Rule", card, {row.x, row.y + row.h - 1, row.w, 2});
        rule->AddComponent<Image>()->color = Style::CardEdge;
    }
    return value;
}

}  // namespace

Handle<StatsPanel> StatsPanel::Create(Handle<SceneObject> parent) {
    auto frame = Shared::UI::BuildSidePanelFrame(parent, "StatsPanel", "Statistics", {640, 900});
    const Rect body = frame.body;

    // The rank in a gold medallion at the top: the figure players look for first.
    const float medal = 150;
    Handle<SceneObject> medalObject = CreateUiObject(
        "RankMedal", frame.card, {body.x + (body.w - medal) / 2, body.y, medal, medal});
    Handle<Image> medalFace = medalObject->AddComponent<Image>();
    medalFace->color = Palette::Gold;
    medalFace->cornerRadius = medal / 2;
    medalFace->shadow = true;
    Handle<SceneObject> innerObject =
        CreateUiObject("Inner", medalObject, {10, 10, medal - 20, medal - 20});
    Handle<Image> inner = innerObject->AddComponent<Image>();
    inner->color = Palette::Card;
    inner->cornerRadius = (medal - 20) / 2;
    Handle<Text> rank = Style::AddLabel(medalObject, "Rank", {0, 0, medal, medal}, "",
                                        FontSize::Title, true, Palette::Ink);
    rank->wrap = false;
    Handle<Text> rankCaption =
        Style::AddLabel(frame.card, "RankCaption", {body.x, body.y + medal + 8, body.w, 32},
                        "GLOBAL RANK", FontSize::Small, true, Style::MutedInk);
    rankCaption->wrap = false;

    float y = body.y + medal + 48;
    const float x = body.x + 12, w = body.w - 24;
    Handle<Text> experience = AddRow(frame.card, {x, y, w, kRowHeight}, "Experience", false);
    Handle<Text> played =
        AddRow(frame.card, {x, y += kRowHeight, w, kRowHeight}, "Games played", false);
    Handle<Text> won = AddRow(frame.card, {x, y += kRowHeight, w, kRowHeight}, "Games won", false);
    Handle<Text> lost = AddRow(frame.card, {x, y += kRowHeight, w, kRowHeight}, "Games lost", false);
    Handle<Text> ratingLabel;
    Handle<Text> rating =
        AddRow(frame.card, {x, y += kRowHeight, w, kRowHeight}, "Rating", true, &ratingLabel);

    Handle<StatsPanel> panel =
        frame.panel->AddComponent<StatsPanel>(experience, played, won, lost, rank);
    panel->anim = frame.animator;
    panel->SetRatingRow(ratingLabel, rating);
    frame.closeButton->onClick.AddListener([panel] {
        if (panel) panel->Close();
    });
    return panel;
}

void StatsPanel::Show(bool animate, std::function<void()> completed) {
    if (Showing()) throw InvalidOperationError("The panel is already showing");
    auto set = [](const Handle<Text>& text, const std::string& value) {
        if (text) text->text = value;
    };
    const Model::PlayerPtr& player = Auth::AuthManager::Player();
    if (player) {
        const Model::PlayerStatics& statics = player->PlayerStatics();
        set(_totalExperienceTxt, std::to_string(statics.Experience));
        // The drawn games beside the played ones: neither won nor lost.
        set(_totalGamePlayedTxt,
            std::to_string(statics.GamePlayed) +
                (statics.GameDrawn > 0 ? " (" + std::to_string(statics.GameDrawn) + " drawn)"
                                       : ""));
        // In 64 bits: damaged statistics (more won than played, extreme values) must not
        // overflow; they show as the backend has them.
        set(_totalLose,
            std::to_string(std::int64_t(statics.GamePlayed) - statics.GameWon - statics.GameDrawn));
        set(_gameWonTxt, std::to_string(statics.GameWon));
        const LeadersBoardPanel::Variant variant =
            _variant ? _variant() : LeadersBoardPanel::Variant{"international", "International"};
        set(_ratingLabel, "Rating \u00B7 " + variant.Name);
        const std::optional<std::int32_t> rating = statics.Rating(variant.Id);
        set(_ratingTxt, rating ? std::to_string(*rating) : std::string(NO_VALUE));
        LoadGlobalRank();
    } else {
        for (const auto* text :
             {&_totalExperienceTxt, &_totalGamePlayedTxt, &_totalLose, &_gameWonTxt, &_globalRank,
              &_ratingTxt})
            set(*text, NO_VALUE);
    }
    ShowHidable::Show(animate, std::move(completed));
}

void StatsPanel::LoadGlobalRank() {
    if (_rankRequest) _rankRequest->SetIsCanceled(true);  // an older answer must not win
    if (_globalRank) _globalRank->text = RANK_LOADING;
    auto rank = _globalRank;
    auto task = MakeTask<std::int32_t, Auth::BackendErrorOpt>(
        [rank](std::int32_t position, const Auth::BackendErrorOpt& error) {
            if (!rank) return;
            if (error) {
                std::string line = "Global rank unavailable: ";
                line += error->Message;
                Platform::LogWarning(line);
                // A std::string, not the literal: GCC 12 misreads that assignment (-Wrestrict).
                rank->text = std::string(NO_VALUE);
                return;
            }
            rank->text = std::to_string(std::int64_t(position) + 1);
        });
    _rankRequest = task;
    Auth::AuthManager::GetLeadersboardArroundPlayer(task);
}

void StatsPanel::Close() {
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
    Hide(true, nullptr);
}

void StatsPanel::OnDestroy() {
    if (_rankRequest) _rankRequest->SetIsCanceled(true);
}
