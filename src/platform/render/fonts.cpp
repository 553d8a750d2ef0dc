/*
 * Opens fonts through SDL2_ttf on first use and keeps them in one process-wide cache by pixel size
 * and weight, along with the wrapped text sizes measured from them. SDL2_ttf is started by
 * whichever call first needs it and stopped once the fonts are closed. Changing the paths or
 * shutting down closes the cached fonts, so a font pointer must not be kept across either.
 */
#include "platform/render/fonts.h"

#include <SDL_ttf.h>

#include <filesystem>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "platform/services/log.h"

namespace Engine {
namespace {

// Closes the fonts before SDL2_ttf itself, also at program exit.
struct FontCache {
    std::string regular = Fonts::kDefaultRegular;
    std::string bold = Fonts::kDefaultBold;
    std::map<std::pair<int, bool>, TTF_Font*> open;
    std::set<std::string> reported;  // paths that failed, warned about once
    // Wrapped sizes: SDL2_ttf 2.20 has no wrapped measure, so each is rendered once.
    std::map<std::tuple<std::string, int, bool, int>, Vec2> measured;
    bool ttfReady = false;

    void CloseAll() {
        for (auto& [key, font] : open)
            if (font) TTF_CloseFont(font);
        open.clear();
        // These sizes came from the fonts just closed and may be wrong for the next ones.
        measured.clear();
    }
    ~FontCache() { Shutdown(); }
    void Shutdown() {
        CloseAll();
        if (ttfReady) TTF_Quit();
        // With the flag down a second shutdown does not quit twice, and a later Get starts
        // SDL2_ttf again.
        ttfReady = false;
    }
};

FontCache& Cache() {
    static FontCache cache;
    return cache;
}

}  // namespace

void Fonts::SetFontPaths(const std::string& regular, const std::string& bold) {
    FontCache& cache = Cache();
    if (!regular.empty()) cache.regular = regular;
    if (!bold.empty()) cache.bold = bold;
    cache.CloseAll();
    cache.reported.clear();
}

const std::string& Fonts::RegularPath() {
    return Cache().regular;
}
const std::string& Fonts::BoldPath() {
    return Cache().bold;
}

std::string Fonts::CheckFontFile(const std::string& path) {
    // With an error code these queries return false on failure instead of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "no such file: " + path;
    if (!std::filesystem::is_regular_file(path, ec)) return "not a regular file: " + path;
    FontCache& cache = Cache();
    if (!cache.ttfReady) {
        if (TTF_Init() != 0) return std::string("cannot start SDL2_ttf: ") + TTF_GetError();
        cache.ttfReady = true;
    }
    TTF_Font* font = TTF_OpenFont(path.c_str(), FontSize::Body);
    if (!font) return "not a font SDL2_ttf can open: " + path + " (" + TTF_GetError() + ")";
    TTF_CloseFont(font);
    return {};
}

TTF_Font* Fonts::Get(int pixelSize, bool bold) {
    FontCache& cache = Cache();
    if (pixelSize <= 0) return nullptr;
    auto key = std::make_pair(pixelSize, bold);
    // The stored pointer may be null, which stands for an earlier failure at this size and weight.
    if (auto found = cache.open.find(key); found != cache.open.end()) return found->second;
    if (!cache.ttfReady) {
        if (TTF_Init() != 0) {
            Platform::LogWarning(std::string("Cannot start SDL2_ttf: ") + TTF_GetError());
            return nullptr;
        }
        cache.ttfReady = true;
    }
    const std::string& path = bold ? cache.bold : cache.regular;
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    // The insert succeeds only for a path not yet in the set, so one bad file asked for at several
    // sizes is logged once.
    if (!font && cache.reported.insert(path).second)
        Platform::LogWarning("Cannot open font " + path + ": " + TTF_GetError());
    cache.open[key] = font;  // a failure is remembered too, so it is not retried every frame
    return font;
}

Vec2 Fonts::Measure(std::string_view text, int pixelSize, bool bold, float wrapWidth) {
    TTF_Font* font = Get(pixelSize, bold);
    if (!font || text.empty()) return {};
    std::string copy(text);
    if (wrapWidth > 0) {
        auto& measured = Cache().measured;
        // The key and the render both cut the width to whole pixels, so 300.2 and 300.9 share one
        // entry.
        auto key = std::make_tuple(copy, pixelSize, bold, int(wrapWidth));
        if (auto found = measured.find(key); found != measured.end()) return found->second;
        SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, copy.c_str(),
                                                              {255, 255, 255, 255}, int(wrapWidth));
        Vec2 size{};
        if (surface) size = {float(surface->w), float(surface->h)};
        // SDL accepts null here, and the zero size of a failed render is remembered like any
        // other.
        SDL_FreeSurface(surface);
        // The table is emptied as a whole once it has passed 512 sizes; texts still in use are
        // simply measured again.
        if (measured.size() > 512) measured.clear();
        measured[key] = size;
        return size;
    }
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0) return {};
    return {float(w), float(h)};
}

void Fonts::Shutdown() {
    Cache().Shutdown();
}

}  // namespace Engine
