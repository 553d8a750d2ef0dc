#include "platform/render/screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "platform/services/log.h"

namespace Engine {

void ScreenshotQueue::WriteAll(SDL_Surface* frame) {
    for (const std::string& path : _pending) {
        if (frame && IMG_SavePNG(frame, path.c_str()) == 0) {
            _written.push_back(path);
            Platform::Log("Screenshot written to " + path);
        } else {
            _failed.push_back(path);
            Platform::LogWarning("Cannot write screenshot " + path + ": " + IMG_GetError());
        }
    }
    _pending.clear();
}

void ScreenshotQueue::WriteAllFrom(SDL_Renderer* renderer) {
    if (!Pending()) return;
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    SDL_Surface* full = outW > 0 && outH > 0 ? SDL_CreateRGBSurfaceWithFormat(
                                                   0, outW, outH, 32, SDL_PIXELFORMAT_RGBA32)
                                             : nullptr;
    SDL_Surface* frame = nullptr;
    // With a logical size the read covers the scaled viewport (letterbox bars excluded) and
    // lands at the buffer's top-left; the full-output buffer is always large enough.
    if (full && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, full->pixels,
                                     full->pitch) == 0) {
        SDL_Rect viewport;
        float sx = 1, sy = 1;
        SDL_RenderGetViewport(renderer, &viewport);
        SDL_RenderGetScale(renderer, &sx, &sy);
        int w = std::clamp(int(std::floor(viewport.w * sx)), 1, outW);
        int h = std::clamp(int(std::floor(viewport.h * sy)), 1, outH);
        frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        if (frame) {
            SDL_Rect source{0, 0, w, h};
            SDL_SetSurfaceBlendMode(full, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(full, &source, frame, nullptr);
        }
    }
    WriteAll(frame);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(full);
}

}  // namespace Engine
