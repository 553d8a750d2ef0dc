/*
 * Runs frames without a window, painting into a memory surface through a software renderer.
 * Surface, renderer and painter are made together when a frame must first be drawn or a caller
 * asks for the painter. Fingerprints come from a second painter that has no renderer, so they need
 * none of these. BeginFrame opens a frame only when drawing is wanted, and EndFrame does nothing
 * unless one is open.
 */
#include "platform/render/headless_backend.h"

#include <SDL.h>

#include <stdexcept>

#include "platform/render/painter.h"

namespace Engine {

HeadlessBackend::HeadlessBackend(float fixedDeltaTime, int width, int height)
    : _fixedDeltaTime(fixedDeltaTime > 0 ? fixedDeltaTime : 1.0f / 60.0f),
      _width(width),
      _height(height) {}

HeadlessBackend::~HeadlessBackend() {
    _painter.reset();  // its textures go before their renderer
    // The renderer draws into the surface, so it must go before the surface is freed.
    if (_renderer) SDL_DestroyRenderer(_renderer);
    SDL_FreeSurface(_surface);
}

void HeadlessBackend::EnsureTarget() {
    // The painter is made last, so once it exists the surface and renderer do too.
    if (_painter) return;
    _surface = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!_surface)
        throw std::runtime_error(std::string("Cannot make the off-screen picture: ") +
                                 SDL_GetError());
    _renderer = SDL_CreateSoftwareRenderer(_surface);
    if (!_renderer)
        throw std::runtime_error(std::string("Cannot make the software renderer: ") +
                                 SDL_GetError());
    _painter = std::make_unique<Painter>(_renderer, _width, _height);
}

Painter& HeadlessBackend::FramePainter() {
    EnsureTarget();
    return *_painter;
}

Painter* HeadlessBackend::BeginFingerprint() {
    if (!_fingerprinter) _fingerprinter = Painter::Fingerprinting(_width, _height);
    _fingerprinter->BeginFingerprint();
    return _fingerprinter.get();
}

unsigned long long HeadlessBackend::EndFingerprint() {
    return _fingerprinter ? _fingerprinter->Fingerprint() : 0;
}

Painter* HeadlessBackend::BeginFrame() {
    if (!_drawEveryFrame && !_screenshots.Pending()) return nullptr;
    EnsureTarget();
    _inFrame = true;
    _painter->Clear(clearColor);
    return _painter.get();
}

void HeadlessBackend::EndFrame() {
    if (!_inFrame) return;
    _inFrame = false;
    ++_drawnFrames;
    // The software renderer batches its drawing; flush before reading the picture.
    SDL_RenderFlush(_renderer);
    _screenshots.WriteAll(_surface);
    _painter->EndFrame();
}

}  // namespace Engine
