#pragma once
// The player's statistics: experience, games played, won and lost, the server's rating in the
// menu's variant ("-" while unrated), and the global rank.
// The numbers are those of the moment the panel opens; the rank is asked of the backend
// then and replaces "..." when it arrives (rank 1 is the best player). A failed rank query
// shows "-", as does every field when no player is logged in. Main thread only.
#include <cstdint>
#include <memory>

#include "account/panels/leaderboard_panel.h"
#include "platform/engine/handle.h"
#include "shell/task_action.h"
#include "screens/show_hidable.h"

namespace Engine {
class SceneObject;
class Text;
}  // namespace Engine

class StatsPanel : public Shared::UI::ShowHidable {
public:
    static constexpr const char* RANK_LOADING = "...";
    static constexpr const char* NO_VALUE = "-";

    StatsPanel(Engine::Handle<Engine::Text> totalExperienceTxt,
               Engine::Handle<Engine::Text> totalGamePlayedTxt,
               Engine::Handle<Engine::Text> gameWonTxt, Engine::Handle<Engine::Text> totalLose,
               Engine::Handle<Engine::Text> globalRank)
        : _totalExperienceTxt(std::move(totalExperienceTxt)),
          _totalGamePlayedTxt(std::move(totalGamePlayedTxt)),
          _gameWonTxt(std::move(gameWonTxt)),
          _totalLose(std::move(totalLose)),
          _globalRank(std::move(globalRank)) {}

    // The hidden panel under `parent` (a Canvas), its close button bound.
    static Engine::Handle<StatsPanel> Create(Engine::Handle<Engine::SceneObject> parent);

    // Writes the current player's statistics, asks for the rank, then shows the panel.
    void Show(bool animate, std::function<void()> completed) override;
    // Asks for the player's position; only the answer to the latest request is shown.
    void LoadGlobalRank();
    // Asks for a full-screen advert, then hides with animation.
    void Close();
    // The variant whose rating is shown (the menu's selection); without one, International.
    void SetVariantSource(LeadersBoardPanel::VariantSource source) { _variant = std::move(source); }
    void SetRatingRow(Engine::Handle<Engine::Text> label, Engine::Handle<Engine::Text> value) {
        _ratingLabel = std::move(label);
        _ratingTxt = std::move(value);
    }
    const Engine::Handle<Engine::Text>& RatingTxt() const { return _ratingTxt; }
    const Engine::Handle<Engine::Text>& RatingLabel() const { return _ratingLabel; }

    const Engine::Handle<Engine::Text>& TotalExperienceTxt() const { return _totalExperienceTxt; }
    const Engine::Handle<Engine::Text>& TotalGamePlayedTxt() const { return _totalGamePlayedTxt; }
    const Engine::Handle<Engine::Text>& GameWonTxt() const { return _gameWonTxt; }
    const Engine::Handle<Engine::Text>& TotalLose() const { return _totalLose; }
    const Engine::Handle<Engine::Text>& GlobalRank() const { return _globalRank; }

protected:
    void OnDestroy() override;

private:
    Engine::Handle<Engine::Text> _totalExperienceTxt;
    Engine::Handle<Engine::Text> _totalGamePlayedTxt;
    Engine::Handle<Engine::Text> _gameWonTxt;
    Engine::Handle<Engine::Text> _totalLose;
    Engine::Handle<Engine::Text> _globalRank;
    Engine::Handle<Engine::Text> _ratingLabel;
    Engine::Handle<Engine::Text> _ratingTxt;
    LeadersBoardPanel::VariantSource _variant;
    std::shared_ptr<Cancellable> _rankRequest;  // the query in flight, cancelled when replaced
};
