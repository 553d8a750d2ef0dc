#include "computer_level_choice.h"

#include "platform/widgets/text.h"
#include "shell/flow/computer_level.h"
#include "screens/ui_style.h"

namespace MainMenu {

using namespace Engine;

Handle<Button> AddComputerLevelChoice(Handle<SceneObject> parent) {
    Handle<Button> chip =
        Shared::UI::Style::AddButton(parent, "ComputerLevel", {520, 8, 112, 88},
                                     ComputerLevelName(StoredComputerLevel()), true);
    Handle<Text> label = chip->Label();
    if (label) label->fontSize = 24;
    chip->onClick.AddListener([label] {
        const ComputerLevel next = NextComputerLevel(StoredComputerLevel());
        StoreComputerLevel(next);
        if (Text* text = label.Get()) text->text = ComputerLevelName(next);
    });
    return chip;
}

}  // namespace MainMenu
