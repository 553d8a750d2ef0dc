#pragma once
// Screenshots asked of a back end: written as PNG from the next drawn frame. Both back ends
// keep what they wrote and what failed, so the program can tell its caller.
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;

namespace Engine {

class ScreenshotQueue {
public:
    void Request(const std::string& pngPath) { _pending.push_back(pngPath); }
    bool Pending() const { return !_pending.empty(); }
    // Writes every pending request from this picture (a frame's pixels).
    void WriteAll(SDL_Surface* frame);
    // Reads the renderer's output (its viewport, in output pixels), then WriteAll.
    void WriteAllFrom(SDL_Renderer* renderer);

    const std::vector<std::string>& Written() const { return _written; }
    const std::vector<std::string>& Failed() const { return _failed; }

private:
    std::vector<std::string> _pending, _written, _failed;
};

}  // namespace Engine
