#pragma once
// Numbers the board view and the camera agree on.

// The world width (or height) that the camera keeps in view: the board's physical size plus
// a margin, so every board size fits a phone screen the same way.
class Constants {
public:
    static constexpr float WORLD_SIZE = 7.886f;
};
