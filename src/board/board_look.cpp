/*
 * Turns theme data into one shared look that callers cannot change: From copies the colours and
 * sizes of both sides and sends the picture paths through a loader that lives for that call, so
 * equal paths share one sprite.
 */
#include "board/board_look.h"

#include <map>
#include <string>

namespace Game {
namespace {

// One theme often uses the same file twice (both crowns); load it once.
class PictureLoader {
public:
    Engine::SpritePtr Load(const std::string& path) {
        if (path.empty()) return nullptr;
        // A new path gets a null entry first; if the load gives null, that stays stored, so a
        // broken file is tried once per look.
        auto [it, added] = _loaded.try_emplace(path);
        if (added) it->second = Engine::Sprite::Load(path);
        return it->second;
    }

private:
    std::map<std::string, Engine::SpritePtr> _loaded;
};

}  // namespace

std::shared_ptr<const BoardLook> BoardLook::From(const Model::ThemeData& data) {
    PictureLoader pictures;
    auto look = std::make_shared<BoardLook>();
    for (std::size_t side = 0; side < 2; ++side) {
        look->Squares[side] = {data.Squares[side].Colour,
                               pictures.Load(data.Squares[side].Picture)};
        look->Pieces[side] = {data.Pieces[side].Fill, data.Pieces[side].Rim, data.PieceShadow,
                              pictures.Load(data.Pieces[side].Picture), data.PieceScale};
        look->Crowns[side] = {data.Crowns[side].Colour, pictures.Load(data.Crowns[side].Picture)};
    }
    look->Highlight = data.Highlight;
    return look;
}

}  // namespace Game
