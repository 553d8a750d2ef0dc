#pragma once
// The 100 best players by experience, or by the server's rating in one variant (the
// "Rating" tab, the variant the menu has selected), fetched anew each time the panel opens
// or the tab changes (the rows of the last list are destroyed first). Every other row, from the first, has its
// background at 0.3 opacity. In offline mode the panel shows a notice instead of the list
// and asks nothing of the backend; a failed query shows an error notice in the list's
// place. Either way the loading indicator goes. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/player.h"
#include "account/panels/leader_tile_ui.h"
#include "platform/engine/handle.h"
#include "shell/cancellable.h"
#include "screens/show_hidable.h"

namespace Engine {
class Button;
class ScrollView;
class SceneObject;
class Text;
}  // namespace Engine

class LeadersBoardPanel : public Shared::UI::ShowHidable {
public:
    static constexpr float STRIPE_ALPHA = 0.3f;
    static constexpr const char* OFFLINE_NOTICE =
        "You are playing offline.\nLog in online to see the best players.";
    static constexpr const char* ERROR_NOTICE =
        "The leaderboard could not be loaded.\nPlease try again later.";

    enum class Board { Experience, Rating };
    // The variant the rating tab ranks: its id and the name shown.
    struct Variant {
        std::string Id;
        std::string Name;
    };
    using VariantSource = std::function<Variant()>;
    static constexpr const char* EXPERIENCE_HEAD = "XP";
    static constexpr const char* RATING_HEAD = "RATING";

    using TileTemplate =
        std::function<Engine::Handle<LeaderTileUI>(Engine::Handle<Engine::SceneObject>)>;

    LeadersBoardPanel(Engine::Handle<Engine::SceneObject> loadingEffect,
                      TileTemplate leaderTileUITemplate,
                      Engine::Handle<Engine::SceneObject> content,
                      Engine::Handle<Engine::SceneObject> offlineText,
                      Engine::Handle<Engine::SceneObject> scrollBar,
                      Engine::Handle<Engine::Text> errorText)
        : _loadingEffect(std::move(loadingEffect)),
          _leaderTileUITemplate(std::move(leaderTileUITemplate)),
          _content(std::move(content)),
          _offlineText(std::move(offlineText)),
          _scrollBar(std::move(scrollBar)),
          _errorText(std::move(errorText)) {}

    // The hidden panel under `parent` (a Canvas), its close button bound.
    static Engine::Handle<LeadersBoardPanel> Create(Engine::Handle<Engine::SceneObject> parent);

    // Offline: the notice. Otherwise hides the notice and loads the board. Then shows.
    void Show(bool animate, std::function<void()> completed) override;
    // Shows the loading indicator, destroys the old rows and asks for the board.
    void LoadLeadersBoard();
    // Asks for a full-screen advert, then hides with animation.
    void Close();

    // Where the rating tab takes its variant from (the menu's selection); without one it
    // ranks International.
    void SetVariantSource(VariantSource source) { _variant = std::move(source); }
    // Switches the list (and reloads it when the panel is online).
    void ShowBoard(Board board);
    Board CurrentBoard() const { return _board; }
    // The statistic the current list ranks: "Experience" or "Rating_<id>".
    std::string Statistic() const;
    void SetTabs(Engine::Handle<Engine::Button> experience, Engine::Handle<Engine::Button> rating,
                 Engine::Handle<Engine::Text> valueHead);
    const Engine::Handle<Engine::Button>& ExperienceTab() const { return _experienceTab; }
    const Engine::Handle<Engine::Button>& RatingTab() const { return _ratingTab; }
    const Engine::Handle<Engine::Text>& ValueHead() const { return _valueHead; }

    const std::vector<Engine::Handle<LeaderTileUI>>& Tiles() const { return _tiles; }
    bool Loading() const;
    const Engine::Handle<Engine::SceneObject>& LoadingEffect() const { return _loadingEffect; }
    const Engine::Handle<Engine::SceneObject>& OfflineText() const { return _offlineText; }
    const Engine::Handle<Engine::Text>& ErrorText() const { return _errorText; }
    Engine::Handle<Engine::ScrollView> ScrollView() const;

protected:
    void OnDestroy() override;

private:
    void ShowPlayers(const std::vector<Model::PlayerPtr>& players);

    Engine::Handle<Engine::SceneObject> _loadingEffect;
    TileTemplate _leaderTileUITemplate;
    Engine::Handle<Engine::SceneObject> _content;
    Engine::Handle<Engine::SceneObject> _offlineText;
    Engine::Handle<Engine::SceneObject> _scrollBar;
    Engine::Handle<Engine::Text> _errorText;  // what a failed query shows
    std::vector<Engine::Handle<LeaderTileUI>> _tiles;
    std::shared_ptr<Cancellable> _request;  // the query in flight, cancelled when replaced
    Board _board = Board::Experience;
    VariantSource _variant;
    std::string _shownVariant;  // the variant id of the rating list on screen
    Engine::Handle<Engine::Button> _experienceTab;
    Engine::Handle<Engine::Button> _ratingTab;
    Engine::Handle<Engine::Text> _valueHead;
    bool _offline = false;
};
