#include "screens/login/login_scene.h"

#include <exception>

#include "account/auth_manager.h"
#include "ads/ads_manager.h"
#include "game_data/board_palette.h"
#include "content/resource_manager.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/services/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "shell/flow/scene.h"
#include "screens/disc_image.h"
#include "screens/game_scenes.h"
#include "screens/login/auth_ui_manager.h"
#include "screens/login/login_panel.h"
#include "screens/ui_style.h"

namespace Auth {

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

void EnsureManagers() {
    Shared::UI::CreatePersistentManagers();
    try {
        ResourceManager::Create();
    } catch (const std::exception& e) {
        // Without content a new account gets no avatar; the login still works.
        Platform::LogWarning(std::string("The login screen has no content: ") + e.what());
    }
    if (!AuthManager::Instance()) SceneObject::Create("AuthManager")->AddComponent<AuthManager>();
    if (!AdsManager::Instance()) SceneObject::Create("AdsManager")->AddComponent<AdsManager>();
}

// A dark piece and a light king side by side, the game's mark above the title.
void AddPieces(Handle<SceneObject> canvas) {
    const float piece = 132;
    Handle<SceneObject> dark = CreateUiObject("Dark piece", canvas, {208, 230, piece, piece});
    dark->AddComponent<Shared::UI::DiscImage>();
    Handle<SceneObject> light = CreateUiObject("Light king", canvas, {380, 230, piece, piece});
    Handle<Shared::UI::DiscImage> lightDisc = light->AddComponent<Shared::UI::DiscImage>();
    lightDisc->fill = Model::Palette::PieceLight;
    lightDisc->rim = Model::Palette::PieceLightRim;
    Handle<SceneObject> crown =
        CreateUiObject("Crown", light, {piece * 0.3f, piece * 0.3f, piece * 0.4f, piece * 0.4f});
    Handle<Shared::UI::DiscImage> crownDisc = crown->AddComponent<Shared::UI::DiscImage>();
    crownDisc->fill = Palette::Gold;
    crownDisc->rim = Color::Hex(0xB9851F);
    crownDisc->rimFraction = 0.25f;
    crownDisc->shadow = false;
}

}  // namespace

namespace {
std::optional<std::string>& ProviderOverride() {
    static std::optional<std::string> provider;
    return provider;
}
}  // namespace

std::string SocialLoginProvider() {
    if (ProviderOverride()) return *ProviderOverride();
    try {
        return ResourceManager::BackendSettings().SocialLoginProvider;
    } catch (const std::exception& e) {
        Platform::LogWarning(std::string("No social login: ") + e.what());
        return {};
    }
}

void OverrideSocialLoginProvider(std::optional<std::string> provider) {
    ProviderOverride() = std::move(provider);
}

void RegisterLoginScene() {
    SceneManager::Register(ToString(Scene::AuthScene), BuildLoginScene);
}

void BuildLoginScene() {
    EnsureManagers();

    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    canvas->AddComponent<Image>()->color = Palette::Table;
    canvas->AddComponent<UIManager>();

    AddPieces(canvas);
    Style::AddLabel(canvas, "Title", {60, 400, 600, 110}, "Draughts", 88, true, Palette::Card);
    Style::AddLabel(canvas, "Subtitle", {60, 505, 600, 44}, "Checkers from around the world",
                    FontSize::Body, false, Palette::Gold);

    // No provider, no button: one that could only spin and fail would mislead.
    const std::string provider = SocialLoginProvider();
    Handle<SceneObject> card =
        Style::AddCard(canvas, "LoginCard", {60, 620, 600, provider.empty() ? 360.0f : 470.0f});
    Style::AddLabel(card, "Heading", {40, 36, 520, 56}, "Welcome", FontSize::Title, true,
                    Palette::Ink);
    Style::AddLabel(card, "Message", {40, 100, 520, 80},
                    "Play as a guest: your coins and statistics stay with this device.",
                    FontSize::Body, false, Style::MutedInk);
    Handle<Button> guest =
        Style::AddButton(card, GUEST_BUTTON_NAME, {60, 206, 480, 96}, "Play as guest", true);
    Handle<Button> facebook;
    if (!provider.empty())
        facebook = Style::AddButton(card, FACEBOOK_BUTTON_NAME, {60, 322, 480, 88},
                                    "Log in with " + provider, false);
    Style::AddLabel(canvas, "Note", {60, 1120, 600, 70},
                    "No connection? You can still play offline.", FontSize::Small, false,
                    Color{0xFB, 0xF4, 0xE6, 190});

    Handle<SceneObject> panelObject = SceneObject::Create("LoginPanel", canvas);
    Handle<LoginPanel> panel = panelObject->AddComponent<LoginPanel>();
    guest->onClick.AddListener([panel] {
        if (panel) panel->OnClickGuestBtn();
    });
    if (facebook)
        facebook->onClick.AddListener([panel] {
            if (panel) panel->OnClickFacebookBtn();
        });
}

}  // namespace Auth
