#include "screens/games/games_scene.h"

#include <algorithm>

#include "account/auth_manager.h"
#include "board/move_list_view.h"
#include "game_data/board_palette.h"
#include "platform/engine/backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/services/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_tree.h"
#include "play/game_archive.h"
#include "rules/rules.h"
#include "screens/game_scenes.h"
#include "screens/ui_style.h"
#include "shell/flow/game_manager.h"
#include "shell/flow/scene.h"

namespace Games {

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

constexpr Rect kBoard{60, 150, 600, 600};
constexpr float kEntryHeight = 118, kEntryGap = 14, kListTop = 160;

std::string MyName() {
    const Model::PlayerPtr& player = Auth::AuthManager::Player();
    return player ? player->Name() : std::string();
}

Handle<Text> Label(Handle<SceneObject> parent, const std::string& name, Rect rect, int size,
                   bool bold, Color color, TextAlign align = TextAlign::Center) {
    Handle<Text> label = Style::AddLabel(parent, name, rect, "", size, bold, color);
    label->alignment = align;
    label->wrap = false;
    return label;
}

Handle<Button> RoundButton(Handle<SceneObject> parent, const std::string& name, Rect rect,
                           const std::string& caption) {
    Handle<Button> button = Style::AddButton(parent, name, rect, caption, false);
    if (Handle<Image> face = button->TargetGraphic()) {
        face->color = Palette::Card;
        face->shadow = true;
    }
    return button;
}

void BuildList(Handle<SceneObject> canvas, GamesSceneParts& parts) {
    parts.list = CreateUiObject("List", canvas, {0, 0, 720, 1280});
    for (std::size_t i = 0; i < GamesScreen::PAGE_SIZE; ++i) {
        const float y = kListTop + float(i) * (kEntryHeight + kEntryGap);
        Handle<Button> entry = Style::AddButton(parts.list, "Entry " + std::to_string(i),
                                                {40, y, 640, kEntryHeight}, "", false);
        if (Handle<Image> face = entry->TargetGraphic()) {
            face->color = Palette::Card;
            face->cornerRadius = Image::kCardRadius;
            face->shadow = true;
        }
        Handle<SceneObject> object = entry->SceneObjectHandle();
        parts.entryTitles.push_back(Label(object, "Title", {28, 16, 584, 44}, FontSize::Body, true,
                                          Palette::Ink, TextAlign::Left));
        parts.entryDetails.push_back(Label(object, "Details", {28, 64, 584, 38}, FontSize::Small,
                                           false, Style::MutedInk, TextAlign::Left));
        parts.entryButtons.push_back(entry);
    }
    parts.emptyNote =
        Label(parts.list, "Empty", {60, 400, 600, 60}, FontSize::Body, false, Palette::Card);
    parts.emptyNote->text = "No saved games yet: every finished match is kept here";
    parts.emptyNote->wrap = true;
    parts.newer = RoundButton(parts.list, "Newer", {40, 1100, 150, 88}, "\u25B2");
    parts.older = RoundButton(parts.list, "Older", {530, 1100, 150, 88}, "\u25BC");
    parts.pageLabel =
        Label(parts.list, "Page", {200, 1110, 320, 68}, FontSize::Body, false, Palette::Card);
    parts.listError =
        Label(parts.list, "Error", {40, 1196, 640, 72}, FontSize::Small, true, Palette::Card);
    parts.listError->wrap = true;
}

void BuildReplay(Handle<SceneObject> canvas, GamesSceneParts& parts) {
    parts.replay = CreateUiObject("Replay", canvas, {0, 0, 720, 1280});
    parts.replayTitle =
        Label(parts.replay, "GameTitle", {40, 106, 640, 40}, FontSize::Small, false, Palette::Card);
    Handle<SceneObject> board = CreateUiObject("Board", parts.replay, kBoard);
    parts.board = board->AddComponent<ReplayBoardDrawable>();
    parts.moveLabel =
        Label(parts.replay, "Move", {40, 760, 640, 48}, FontSize::Body, true, Palette::Card);
    const char* captions[] = {"|\u25C0", "\u25C0", "\u25B6", "\u25B6|"};
    Handle<Button>* slots[] = {&parts.first, &parts.previous, &parts.next, &parts.last};
    const char* names[] = {"First", "Previous", "Next", "Last"};
    for (int i = 0; i < 4; ++i)
        *slots[i] =
            RoundButton(parts.replay, names[i], {40 + 164.0f * i, 816, 148, 88}, captions[i]);
    parts.moves = Game::BuildMoveListView(parts.replay, {40, 920, 640, 300});
    parts.moves->SetOpen(true);
    parts.status =
        Label(parts.replay, "Status", {40, 1226, 640, 44}, FontSize::Small, true, Palette::Card);
    parts.replay->SetActive(false);
}

void Wire(const Handle<GamesScreen>& screen, const GamesSceneParts& parts) {
    for (std::size_t i = 0; i < parts.entryButtons.size(); ++i)
        parts.entryButtons[i]->onClick.AddListener([screen, i] {
            if (screen) screen->Open(screen->Page() * GamesScreen::PAGE_SIZE + i);
        });
    parts.newer->onClick.AddListener([screen] {
        if (screen && screen->Page() > 0) screen->ShowPage(screen->Page() - 1);
    });
    parts.older->onClick.AddListener([screen] {
        if (screen) screen->ShowPage(screen->Page() + 1);
    });
    parts.back->onClick.AddListener([screen] {
        if (screen) screen->Back();
    });
    parts.exportButton->onClick.AddListener([screen] {
        if (screen) screen->Export();
    });
    parts.first->onClick.AddListener([screen] {
        if (screen) screen->First();
    });
    parts.previous->onClick.AddListener([screen] {
        if (screen) screen->Step(-1);
    });
    parts.next->onClick.AddListener([screen] {
        if (screen) screen->Step(1);
    });
    parts.last->onClick.AddListener([screen] {
        if (screen) screen->Last();
    });
}

}  // namespace

void ReplayBoardDrawable::Draw(Painter& painter) {
    Handle<RectTransform> rt = sceneObject().GetComponent<RectTransform>();
    if (!rt || !board) return;
    UiDrawScope scope(painter, sceneObject());
    if (!scope.Visible()) return;
    const Rect r = rt->ScreenRect();
    const VecInt size = board->BoardSize();
    if (size.x <= 0 || size.y <= 0) return;
    const float side = std::min(r.w / float(size.x), r.h / float(size.y));
    painter.FillRoundedRect({r.x - 10, r.y - 10, side * size.x + 20, side * size.y + 20}, 12,
                            Color{0x5A, 0x3A, 0x1C, 255});
    for (const BoxData& box : board->BoxEnumerable()) {
        const VecInt c = box.Coordinate;
        const Rect square{r.x + side * c.x, r.y + side * float(size.y - 1 - c.y), side, side};
        const bool dark = BoxTypeAt(c) == ::BoxType::Black;
        painter.FillRect(square, dark ? Model::Palette::WoodDark : Model::Palette::WoodLight);
        if (!box.Unit) continue;
        const bool black = box.Unit->UnitType == ::UnitType::Black;
        const Vec2 centre{square.x + side / 2, square.y + side / 2};
        painter.FillDisc(
            centre, side * 0.4f, black ? Model::Palette::PieceDark : Model::Palette::PieceLight,
            black ? Model::Palette::PieceDarkRim : Model::Palette::PieceLightRim, side * 0.05f);
        if (box.Unit->Crowned) painter.DrawCircle(centre, side * 0.2f, Palette::Gold, side * 0.07f);
    }
}

void GamesScreen::OpenOnStart(std::shared_ptr<GameReplay> replay) {
    _openOnStart = std::move(replay);
}

void GamesScreen::Start() {
    Refresh();
    if (_openOnStart) OpenReplay(std::exchange(_openOnStart, nullptr));
}

void GamesScreen::OnEnable() {
    Handle<GamesScreen> self = SelfAs<GamesScreen>();
    _backKeyToken = Runtime::Current().AddBackKeyListener([self] {
        if (self) self->Back();
    });
}

void GamesScreen::OnDisable() {
    if (_backKeyToken && Runtime::Exists()) Runtime::Current().RemoveBackKeyListener(_backKeyToken);
    _backKeyToken = 0;
}

void GamesScreen::Refresh() {
    _entries = ListSavedGames(Game::SavedGames(), ::Rules::Default(), MyName());
    ShowPage(0);
}

void GamesScreen::ShowPage(std::size_t page) {
    const std::size_t pages =
        std::max<std::size_t>(1, (_entries.size() + PAGE_SIZE - 1) / PAGE_SIZE);
    _page = std::min(page, pages - 1);
    for (std::size_t i = 0; i < _parts.entryButtons.size(); ++i) {
        const std::size_t index = _page * PAGE_SIZE + i;
        const bool shown = index < _entries.size();
        _parts.entryButtons[i]->sceneObject().SetActive(shown);
        if (!shown) continue;
        const SavedGameEntry& entry = _entries[index];
        if (!entry.error.empty()) {
            _parts.entryTitles[i]->text = "A saved game that does not read";
            _parts.entryDetails[i]->text = entry.file.filename().string();
            continue;
        }
        _parts.entryTitles[i]->text = entry.date + "   " + entry.variant;
        _parts.entryDetails[i]->text =
            (entry.mine ? "vs " : "") + entry.opponent + "   \u2022   " + entry.result;
    }
    if (_parts.emptyNote) _parts.emptyNote->sceneObject().SetActive(_entries.empty());
    if (_parts.pageLabel)
        _parts.pageLabel->text =
            _entries.empty() ? ""
                             : "Page " + std::to_string(_page + 1) + " of " + std::to_string(pages);
    if (_parts.newer) _parts.newer->interactable = _page > 0;
    if (_parts.older) _parts.older->interactable = _page + 1 < pages;
}

bool GamesScreen::Open(std::size_t index) {
    if (index >= _entries.size()) return false;
    try {
        OpenReplay(
            std::make_shared<GameReplay>(LoadGameFile(_entries[index].file, ::Rules::Default())));
        if (_parts.listError) _parts.listError->text.clear();
        return true;
    } catch (const GameFileError& e) {
        Platform::LogWarning(std::string("A saved game cannot be opened: ") + e.what());
        if (_parts.listError) _parts.listError->text = e.what();
        return false;
    }
}

void GamesScreen::OpenReplay(std::shared_ptr<GameReplay> replay) {
    _replay = std::move(replay);
    if (!_replay) return;
    _replay->First();
    const PdnGame& game = _replay->Game();
    if (_parts.replayTitle)
        _parts.replayTitle->text = game.Tag("White") + " \u2013 " + game.Tag("Black") + "   " +
                                   _replay->Rule().Name() + "   " + game.Tag("Date");
    if (_parts.status) _parts.status->text.clear();
    _parts.list->SetActive(false);
    _parts.replay->SetActive(true);
    if (_parts.exportButton) _parts.exportButton->sceneObject().SetActive(true);
    ShowReplay();
}

bool GamesScreen::ReplayShown() const {
    return _parts.replay && _parts.replay->ActiveSelf();
}

void GamesScreen::ShowReplay() {
    if (!_replay) return;
    if (_parts.board) _parts.board->board = _replay->Current().board;
    const std::size_t at = _replay->Index(), total = _replay->Moves().size();
    if (_parts.moveLabel)
        _parts.moveLabel->text = at == 0
                                     ? "Start, " + std::to_string(total) + " moves"
                                     : "Move " + std::to_string(at) + " of " +
                                           std::to_string(total) + ":  " + _replay->Moves()[at - 1];
    if (_parts.moves) _parts.moves->SetMoves(_replay->Moves(), _replay->Index());
    if (_parts.first) _parts.first->interactable = at > 0;
    if (_parts.previous) _parts.previous->interactable = at > 0;
    if (_parts.next) _parts.next->interactable = at < total;
    if (_parts.last) _parts.last->interactable = at < total;
}

void GamesScreen::Step(int moves) {
    if (_replay && _replay->Step(moves)) ShowReplay();
}

void GamesScreen::First() {
    if (!_replay) return;
    _replay->First();
    ShowReplay();
}

void GamesScreen::Last() {
    if (!_replay) return;
    _replay->Last();
    ShowReplay();
}

void GamesScreen::Export() {
    if (!_replay || !Runtime::Exists()) return;
    const bool copied = Runtime::Current().backend().SetClipboardText(_replay->Text());
    if (_parts.status) _parts.status->text = copied ? COPIED : NOT_COPIED;
}

void GamesScreen::Back() {
    if (ReplayShown()) {
        _parts.replay->SetActive(false);
        _parts.list->SetActive(true);
        if (_parts.exportButton) _parts.exportButton->sceneObject().SetActive(false);
        return;
    }
    GameManager::LoadScene(Scene::MainMenu);
}

std::string GamesScreen::ListError() const {
    return _parts.listError ? _parts.listError->text : std::string();
}

Handle<GamesScreen> BuildGamesScene() {
    Shared::UI::CreatePersistentManagers();
    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    canvas->AddComponent<Image>()->color = Palette::Table;
    Label(canvas, "Title", {120, 40, 480, 88}, FontSize::Title, true, Palette::Card)->text =
        "Games";
    GamesSceneParts parts;
    parts.back = RoundButton(canvas, "BackButton", {16, 40, 88, 88}, "\u2190");
    parts.exportButton = Style::AddButton(canvas, "Export", {556, 40, 148, 88}, "Export", true);
    parts.exportButton->sceneObject().SetActive(false);
    BuildList(canvas, parts);
    BuildReplay(canvas, parts);
    GamesSceneParts wired = parts;
    Handle<GamesScreen> screen = canvas->AddComponent<GamesScreen>(std::move(parts));
    Wire(screen, wired);
    return screen;
}

void RegisterGamesScene() {
    SceneManager::Register(GAMES_SCENE, [] { BuildGamesScene(); });
}

}  // namespace Games
