#pragma once
// The flags of the rule variants, painted by our own code into pictures at start-up: one
// simple, recognisable national design per variant (International gets a globe), with
// rounded corners. A rule names its two pictures as "flags/<id>_on" (the selected tile's,
// in full colour) and "flags/<id>_off" (the tile's own, a little muted); an id without a
// design gets a neutral chequered flag, so a new variant still shows something.
// Pictures are made once per name and size, and shared. Main thread only.
#include <string>
#include <string_view>

#include "platform/render/sprite.h"

namespace MainMenu {

class FlagPainter {
public:
    static constexpr int kWidth = 150;  // 3:2, the size the tiles show them at
    static constexpr int kHeight = 100;

    // The ids that have a design of their own, in the help panel's order.
    static constexpr std::string_view kVariants[] = {"american",  "international", "canadian",
                                                     "brazilian", "portuguese",    "italian",
                                                     "english",   "czech"};

    // The picture a rule names ("flags/italian_on"); a name that is not of that form gives
    // the neutral flag, in full colour.
    static Engine::SpritePtr Picture(const std::string& pictureName);
    // The flag of a variant id, in full colour (`active`) or muted.
    static Engine::SpritePtr Flag(std::string_view variantId, bool active, int width = kWidth,
                                  int height = kHeight);
    static bool HasDesign(std::string_view variantId);
};

}  // namespace MainMenu
