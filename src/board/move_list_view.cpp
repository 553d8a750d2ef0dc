#include "board/move_list_view.h"

#include <algorithm>

#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/list_layout.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/scroll_view.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_builders.h"

namespace Game {

using namespace Engine;

std::vector<std::string> MoveListView::Lines(const std::vector<std::string>& moves) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < moves.size(); i += 2) {
        std::string line = std::to_string(i / 2 + 1) + ".  " + moves[i];
        if (i + 1 < moves.size()) line += "   " + moves[i + 1];
        lines.push_back(std::move(line));
    }
    return lines;
}

bool MoveListView::Open() const {
    return sceneObject().ActiveSelf();
}

void MoveListView::SetOpen(bool open) {
    sceneObject().SetActive(open);
    if (open && _scroll) {
        _scroll->Apply();
        _scroll->SetVerticalNormalizedPosition(0);  // the latest move
    }
}

void MoveListView::SetMoves(const std::vector<std::string>& moves, std::size_t played) {
    _lines = Lines(moves);
    _marked = played == 0 ? std::nullopt : std::optional<std::size_t>((std::min(played, moves.size()) - 1) / 2);
    if (_emptyNote) _emptyNote->sceneObject().SetActive(_lines.empty());
    if (!_content) return;
    const float width = _content->GetComponent<RectTransform>()->size.x;
    while (_texts.size() < _lines.size()) {
        Handle<Text> text =
            AddLabel(_content, "Line " + std::to_string(_texts.size() + 1),
                     {0, 0, width, LINE_HEIGHT}, "", FontSize::Body, false, Palette::Ink);
        text->alignment = TextAlign::Left;
        text->wrap = false;
        _texts.push_back(text);
    }
    for (std::size_t i = 0; i < _texts.size(); ++i) {
        const bool shown = i < _lines.size();
        _texts[i]->sceneObject().SetActive(shown);
        if (!shown) continue;
        const bool marked = _marked == i;
        _texts[i]->text = _lines[i];
        _texts[i]->bold = marked;
        _texts[i]->color = marked ? Palette::Accent : Palette::Ink;
    }
    if (_scroll) {
        _scroll->Apply();
        // 0 is the bottom: the marked line in view, the start when none is.
        const std::size_t line = _marked.value_or(0);
        _scroll->SetVerticalNormalizedPosition(
            _lines.size() < 2 ? 0 : 1 - static_cast<float>(line) / static_cast<float>(_lines.size() - 1));
    }
}

Handle<MoveListView> BuildMoveListView(Handle<SceneObject> parent, Rect rect) {
    Handle<SceneObject> card = AddCard(parent, "MoveList", rect);
    Handle<Text> title = AddLabel(card, "Title", {24, 16, rect.w - 48, 48}, "Moves",
                                  FontSize::Title, true, Palette::Ink);
    title->alignment = TextAlign::Left;
    const Rect listRect{32, 76, rect.w - 64, rect.h - 100};
    Handle<SceneObject> scrollObject = CreateUiObject("Scroll", card, listRect);
    Handle<ScrollView> scroll = scrollObject->AddComponent<ScrollView>();
    Handle<SceneObject> content =
        CreateUiObject("Content", scrollObject, {0, 0, listRect.w, 10}, {0, 0});
    Handle<ListLayout> layout = content->AddComponent<ListLayout>();
    layout->fitContent = true;
    scroll->content = content;
    Handle<Text> empty = AddLabel(card, "Empty", {32, 76, rect.w - 64, 48}, "No moves yet",
                                  FontSize::Body, false, Palette::Ink);
    empty->alignment = TextAlign::Left;
    Handle<MoveListView> view = card->AddComponent<MoveListView>(scroll, content, empty);
    card->SetActive(false);
    return view;
}

}  // namespace Game
