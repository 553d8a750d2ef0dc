// draughts-make-art OUTDIR: draws the game's pictures into OUTDIR (avatars/, coins/, crown.png,
// icon.png, squares/). Needs no display: it draws on memory surfaces with SDL2's software renderer.
#include <filesystem>
#include <iostream>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

#include "art.h"

// Returns 2 for wrong usage, 1 when start-up or a picture fails, and 0 once everything is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: draughts-make-art OUTDIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // No SDL subsystem is requested, as drawing happens in memory. IMG_Init returns the formats it
    // has ready, so the PNG bit is tested rather than the whole value.
    if (SDL_Init(0) != 0 || (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
        std::cerr << "draughts-make-art: SDL start-up failed: " << SDL_GetError() << '\n';
        return 1;
    }
    int written = 0;
    try {
        // Saving a picture does not create its folder, so these must exist first; folders already
        // there are left as they are.
        for (const char* folder : {"avatars", "coins", "squares"}) {
            std::filesystem::create_directories(out / folder);
        }
        // Counts every path it hands out. The total is printed only if no picture threw: 8
        // avatars, 6 coin pictures, crown, icon and 2 squares make 18.
        auto file = [&](const std::filesystem::path& relative) {
            ++written;
            return (out / relative).string();
        };
        for (int i = 0; i < Art::AVATAR_COUNT; ++i) {
            Art::DrawAvatar(i, file("avatars/avatar_" + std::to_string(i) + ".png"));
        }
        Art::DrawCoin(file("coins/coin.png"));
        for (int level = 1; level <= Art::COIN_PACK_COUNT; ++level) {
            Art::DrawCoinPack(level, file("coins/pack_" + std::to_string(level) + ".png"));
        }
        Art::DrawCrown(file("crown.png"));
        Art::DrawAppIcon(file("icon.png"));
        Art::DrawMarbleSquare(true, file("squares/marble_dark.png"));
        Art::DrawMarbleSquare(false, file("squares/marble_light.png"));
    } catch (const std::exception& error) {
        // The first failure ends the run, and pictures already written stay in place.
        std::cerr << "draughts-make-art: " << error.what() << '\n';
        IMG_Quit();
        SDL_Quit();
        return 1;
    }
    std::cout << "draughts-make-art: wrote " << written << " pictures to " << out.string() << '\n';
    IMG_Quit();
    SDL_Quit();
    return 0;
}
