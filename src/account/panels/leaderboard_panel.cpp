#include "account/panels/leaderboard_panel.h"

#include <cmath>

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
#include "platform/widgets/list_layout.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/text.h"
#include "screens/busy_spinner.h"
#include "screens/ui_style.h"

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

// The heads of the rank, player and value columns; the value's head changes with the tab.
Handle<Text> AddColumnHeads(Handle<SceneObject> card, const Rect& body, float headH) {
    Handle<Text> rankHead = Style::AddLabel(card, "RankHead", {body.x + 12, body.y, 60, headH}, "#",
                                            FontSize::Small, true, Style::MutedInk);
    rankHead->wrap = false;
    Handle<Text> playerHead = Style::AddLabel(card, "PlayerHead", {body.x + 180, body.y, 240, headH},
                                              "PLAYER", FontSize::Small, true, Style::MutedInk);
    playerHead->alignment = TextAlign::Left;
    Handle<Text> valueHead =
        Style::AddLabel(card, "XpHead", {body.x + body.w - 190, body.y, 170, headH},
                        LeadersBoardPanel::EXPERIENCE_HEAD, FontSize::Small, true, Style::MutedInk);
    valueHead->alignment = TextAlign::Right;
    return valueHead;
}

// Page buttons on either side of Close: a list of 100 rows needs a way down on a screen
// that only knows taps. page: how far one tap scrolls.
void AddPageButtons(const Shared::UI::SidePanelFrame& frame, const Rect& body, float page,
                    Handle<Engine::ScrollView> scroll) {
    const Rect foot = frame.closeButton->sceneObject().GetComponent<RectTransform>()->RectInParent();
    Handle<Button> up = Style::AddButton(frame.card, "PageUp",
                                         {body.x, foot.y, Style::BUTTON_HEIGHT, Style::BUTTON_HEIGHT},
                                         "\u25B2", false);
    Handle<Button> down = Style::AddButton(frame.card, "PageDown",
                                           {body.x + body.w - Style::BUTTON_HEIGHT, foot.y,
                                            Style::BUTTON_HEIGHT, Style::BUTTON_HEIGHT},
                                           "\u25BC", false);
    up->onClick.AddListener([scroll, page] {
        if (scroll) scroll->ScrollBy(-page);
    });
    down->onClick.AddListener([scroll, page] {
        if (scroll) scroll->ScrollBy(page);
    });
}

}  // namespace

Handle<LeadersBoardPanel> LeadersBoardPanel::Create(Handle<SceneObject> parent) {
    auto frame =
        Shared::UI::BuildSidePanelFrame(parent, "LeadersBoardPanel", "Leaderboard", {640, 1000});
    Rect body = frame.body;

    // The two lists as tabs, then the column heads over the list.
    const float tabH = 64, tabW = (body.w - 16) / 2;
    Handle<Button> experienceTab = Style::AddButton(frame.card, "ExperienceTab",
                                                    {body.x, body.y, tabW, tabH}, "Experience", true);
    Handle<Button> ratingTab = Style::AddButton(frame.card, "RatingTab",
                                                {body.x + tabW + 16, body.y, tabW, tabH}, "Rating", false);
    body.y += tabH + 12;
    body.h -= tabH + 12;
    const float headH = 40;
    Handle<Text> xpHead = AddColumnHeads(frame.card, body, headH);

    const Rect listRect{body.x, body.y + headH + 8, body.w, body.h - headH - 8};
    Handle<SceneObject> scrollObject = CreateUiObject("ScrollBar", frame.card, listRect);
    Handle<Engine::ScrollView> scroll = scrollObject->AddComponent<Engine::ScrollView>();
    Handle<SceneObject> content =
        CreateUiObject("Content", scrollObject, {0, 0, body.w, 10}, {0, 0});
    Handle<ListLayout> layout = content->AddComponent<ListLayout>();
    layout->spacing = 8;
    layout->fitContent = true;
    scroll->content = content;

    Handle<SceneObject> loading = CreateUiObject(
        "LoadingEffect", frame.card, {listRect.x + listRect.w / 2 - 48, listRect.y + 160, 96, 96});
    Handle<Shared::UI::BusySpinner> spinner = loading->AddComponent<Shared::UI::BusySpinner>();
    spinner->color = Palette::Accent;
    loading->SetActive(false);

    Handle<Text> offline = Style::AddLabel(
        frame.card, "OfflineText", {listRect.x + 24, listRect.y + 120, listRect.w - 48, 200},
        OFFLINE_NOTICE, FontSize::Body, false, Style::MutedInk);
    offline->sceneObject().SetActive(false);
    Handle<Text> error = Style::AddLabel(frame.card, "ErrorText",
                                         {listRect.x + 24, listRect.y + 120, listRect.w - 48, 200},
                                         ERROR_NOTICE, FontSize::Body, false, Palette::Accent);
    error->sceneObject().SetActive(false);

    const float rowWidth = body.w;
    Handle<LeadersBoardPanel> panel = frame.panel->AddComponent<LeadersBoardPanel>(
        loading,
        [rowWidth](Handle<SceneObject> into) { return LeaderTileUI::Create(into, rowWidth); },
        content, offline->SceneObjectHandle(), scrollObject, error);
    panel->anim = frame.animator;
    frame.closeButton->onClick.AddListener([panel] {
        if (panel) panel->Close();
    });
    panel->SetTabs(experienceTab, ratingTab, xpHead);
    experienceTab->onClick.AddListener([panel] {
        if (panel) panel->ShowBoard(Board::Experience);
    });
    ratingTab->onClick.AddListener([panel] {
        if (panel) panel->ShowBoard(Board::Rating);
    });

    AddPageButtons(frame, body, listRect.h - LeaderTileUI::HEIGHT, scroll);  // a row stays in view
    return panel;
}

Handle<Engine::ScrollView> LeadersBoardPanel::ScrollView() const {
    return _scrollBar ? _scrollBar->GetComponent<Engine::ScrollView>() : nullptr;
}

void LeadersBoardPanel::SetTabs(Handle<Button> experience, Handle<Button> rating,
                                Handle<Text> valueHead) {
    _experienceTab = std::move(experience);
    _ratingTab = std::move(rating);
    _valueHead = std::move(valueHead);
}

std::string LeadersBoardPanel::Statistic() const {
    if (_board == Board::Experience) return Auth::AuthManager::LEADERBOARD_STATISTIC;
    return Model::PlayerStatics::RatingKey(_variant ? _variant().Id : std::string("international"));
}

void LeadersBoardPanel::ShowBoard(Board board) {
    _board = board;
    if (_experienceTab) Style::SetButtonLook(*_experienceTab, board == Board::Experience);
    if (_ratingTab) Style::SetButtonLook(*_ratingTab, board == Board::Rating);
    if (_valueHead) {
        const std::string name = _variant ? _variant().Name : std::string("International");
        _valueHead->text = board == Board::Experience ? std::string(EXPERIENCE_HEAD)
                                                      : std::string(RATING_HEAD).append(" \u00B7 ").append(name);
    }
    if (!_offline) LoadLeadersBoard();
}

bool LeadersBoardPanel::Loading() const {
    return _loadingEffect && _loadingEffect->ActiveSelf();
}

void LeadersBoardPanel::Show(bool animate, std::function<void()> completed) {
    if (Showing()) throw InvalidOperationError("The panel is already showing");
    const Model::PlayerPtr& player = Auth::AuthManager::Player();
    // No player at all is treated as offline: there is no account to rank.
    const bool offline = !player || player->Id() == Auth::AuthManager::OFFLINE_ID;
    _offline = offline;
    if (!offline) {
        if (_offlineText) _offlineText->SetActive(false);
        ShowBoard(_board);
    } else {
        if (_request) _request->SetIsCanceled(true);
        for (const auto& tile : _tiles)
            if (tile) SceneObject::Destroy(tile->SceneObjectHandle());
        _tiles.clear();
        if (_loadingEffect) _loadingEffect->SetActive(false);
        if (_errorText) _errorText->sceneObject().SetActive(false);
        if (_offlineText) _offlineText->SetActive(true);
    }
    ShowHidable::Show(animate, std::move(completed));
}

void LeadersBoardPanel::LoadLeadersBoard() {
    if (_loadingEffect) _loadingEffect->SetActive(true);
    if (_errorText) _errorText->sceneObject().SetActive(false);
    for (const auto& tile : _tiles)
        if (tile) SceneObject::Destroy(tile->SceneObjectHandle());
    _tiles.clear();

    if (_request) _request->SetIsCanceled(true);  // an older answer must not add its rows
    auto self = SelfAs<LeadersBoardPanel>();
    auto task = MakeTask<std::vector<Model::PlayerPtr>, Auth::BackendErrorOpt>(
        [self](std::vector<Model::PlayerPtr> players, const Auth::BackendErrorOpt& error) {
            if (!self) return;
            if (error) {
                std::string line = "Leaderboard unavailable: ";
                line += error->Message;
                Platform::LogWarning(line);
                if (self->_loadingEffect) self->_loadingEffect->SetActive(false);
                if (self->_errorText) self->_errorText->sceneObject().SetActive(true);
                return;
            }
            self->ShowPlayers(players);
        });
    _request = task;
    _shownVariant = _board == Board::Rating && _variant ? _variant().Id : std::string("international");
    Auth::AuthManager::GetLeadersboard(task, Statistic());
}

void LeadersBoardPanel::ShowPlayers(const std::vector<Model::PlayerPtr>& players) {
    for (std::size_t i = 0; i < players.size(); ++i) {
        const Model::PlayerPtr& player = players[i];
        if (!player || !_leaderTileUITemplate) continue;
        Handle<LeaderTileUI> tile = _leaderTileUITemplate(_content);
        if (!tile) continue;
        const Model::PlayerStatics& statics = player->PlayerStatics();
        const std::int32_t value = _board == Board::Experience
                                       ? statics.Experience
                                       : statics.Rating(_shownVariant).value_or(0);
        tile->SetMViewModel({player->Name(), player->AvatarUrl(), std::int32_t(i + 1), value});
        if (i % 2 == 0) {
            if (auto background = tile->Background())
                background->color.a = std::uint8_t(std::lround(STRIPE_ALPHA * 255));
        }
        _tiles.push_back(tile);
    }
    if (_loadingEffect) _loadingEffect->SetActive(false);
    if (auto scroll = ScrollView()) scroll->SetVerticalNormalizedPosition(1);
}

void LeadersBoardPanel::Close() {
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
    Hide(true, nullptr);
}

void LeadersBoardPanel::OnDestroy() {
    if (_request) _request->SetIsCanceled(true);
}
