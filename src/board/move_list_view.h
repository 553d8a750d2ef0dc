#pragma once
// The moves of the match so far, in the variant's notation, in a panel over the board that
// the player opens and closes (the phone's portrait screen has no room beside the board).
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"

namespace Engine {
class SceneObject;
class ScrollView;
class Text;
}  // namespace Engine

namespace Game {

// One line per move number ("12.  32-28  19x28"); the line of the last move played stands
// out and the list scrolls to it whenever the moves change.
class MoveListView : public Engine::Component {
public:
    static constexpr float LINE_HEIGHT = 44;

    MoveListView(Engine::Handle<Engine::ScrollView> scroll,
                 Engine::Handle<Engine::SceneObject> content,
                 Engine::Handle<Engine::Text> emptyNote)
        : _scroll(std::move(scroll)),
          _content(std::move(content)),
          _emptyNote(std::move(emptyNote)) {}

    // The lines of `moves` (the first mover's move first in each), numbered from 1.
    static std::vector<std::string> Lines(const std::vector<std::string>& moves);

    // Shows these moves (all of the match so far).
    void SetMoves(const std::vector<std::string>& moves) { SetMoves(moves, moves.size()); }
    // Shows a whole game with the line of its `played`-th move standing out (none at 0), as
    // a replay steps through it.
    void SetMoves(const std::vector<std::string>& moves, std::size_t played);
    const std::vector<std::string>& ShownLines() const { return _lines; }
    // The line that stands out, if any.
    std::optional<std::size_t> MarkedLine() const { return _marked; }
    const Engine::Handle<Engine::ScrollView>& Scroll() const { return _scroll; }
    bool Open() const;
    void SetOpen(bool open);
    void Toggle() { SetOpen(!Open()); }

private:
    Engine::Handle<Engine::ScrollView> _scroll;
    Engine::Handle<Engine::SceneObject> _content;
    Engine::Handle<Engine::Text> _emptyNote;
    std::vector<std::string> _lines;
    std::optional<std::size_t> _marked;
    std::vector<Engine::Handle<Engine::Text>> _texts;
};

// Builds the hidden panel on `parent` within `rect`.
Engine::Handle<MoveListView> BuildMoveListView(Engine::Handle<Engine::SceneObject> parent,
                                               Engine::Rect rect);

}  // namespace Game
