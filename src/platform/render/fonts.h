#pragma once
// The game's type: DejaVu Sans, regular and bold, opened with SDL2_ttf at each size on first
// use. The file paths are a setting (SetFontPaths, the program's --font and --bold-font
// options); the defaults are where Debian's fonts-dejavu-core puts them. A font that cannot
// be opened later is reported once in the log and its text is not drawn.
#include <string>
#include <string_view>

#include "platform/engine/math.h"

typedef struct _TTF_Font TTF_Font;

namespace Engine {

// The three sizes of the look and feel, in logical pixels.
namespace FontSize {
inline constexpr int Title = 44;
inline constexpr int Body = 28;
inline constexpr int Small = 22;
}  // namespace FontSize

struct Fonts {
    static constexpr const char* kDefaultRegular =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kDefaultBold =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    // Empty keeps the current path. Fonts already opened are closed so the change shows.
    static void SetFontPaths(const std::string& regular, const std::string& bold);
    static const std::string& RegularPath();
    static const std::string& BoldPath();

    // Empty when `path` names a font file SDL2_ttf can open; otherwise why not (missing, not
    // a regular file, or not a font). The program refuses such a path at start.
    static std::string CheckFontFile(const std::string& path);

    // The opened font, or null when its file cannot be opened.
    static TTF_Font* Get(int pixelSize, bool bold);

    // Size in pixels of the text as drawn: one line, or wrapped at wrapWidth when > 0.
    static Vec2 Measure(std::string_view text, int pixelSize, bool bold, float wrapWidth = 0);

    // Closes every font and SDL2_ttf (also done at exit).
    static void Shutdown();
};

}  // namespace Engine
