#pragma once
// Shared by the drawing and UI tests: a headless runtime, frames on its virtual clock, and
// pixel reads of the last drawn frame.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/headless_backend.h"
#include "platform/render/painter.h"

namespace RenderTests {

using namespace Engine;

inline Color SurfacePixel(SDL_Surface* surface, int x, int y) {
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {0, 0, 0, 0};
    SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    Color c{p[0], p[1], p[2], p[3]};
    if (rgba != surface) SDL_FreeSurface(rgba);
    return c;
}

// Colours within a small tolerance (blending rounds differently between renderers).
inline ::testing::AssertionResult Near(Color actual, Color expected, int tolerance = 3) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
               << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
               << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "draughts-render-XXXXXX").string();
        _path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    std::string File(const std::string& name) const { return _path + "/" + name; }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

class RuntimeTest : public ::testing::Test {
protected:
    static constexpr float kStep = 0.05f;

    RuntimeTest() {
        auto owned = std::make_unique<HeadlessBackend>(kStep);
        backend = owned.get();
        RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Runtime>(std::move(owned), options);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    // Runs one frame with drawing on, then reads from it.
    void DrawOneFrame() {
        backend->SetDrawEveryFrame(true);
        runtime->Step();
        backend->SetDrawEveryFrame(false);
    }
    Color Pixel(int x, int y) const { return SurfacePixel(backend->Frame(), x, y); }
    void Tap(Vec2 at) {
        backend->InjectTap(at);
        runtime->Step();
    }

    HeadlessBackend* backend = nullptr;
    std::unique_ptr<Runtime> runtime;
};

}  // namespace RenderTests
