#pragma once
// The 100 best players by experience, fetched anew each time the panel opens (the rows of
// the last opening are destroyed first). Every other row, from the first, has its
// background at 0.3 opacity. In offline mode the panel shows a notice instead of the list
// and asks nothing of the backend; a failed query shows an error notice in the list's
// place. Either way the loading indicator goes. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "account/player.h"
#include "account/panels/leader_tile_ui.h"
#include "platform/engine/handle.h"
#include "shell/cancellable.h"
#include "screens/show_hidable.h"

namespace Engine {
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
};
