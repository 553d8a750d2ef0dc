#pragma once
// A player's turn-time display.
#include <cstdint>

#include "rules/unit_type.h"

namespace Game {

// Implemented by the avatar tile and the plain progress bar of the match screen.
class IProgressBar {
public:
    virtual ~IProgressBar() = default;
    // Whether the display shows a running turn.
    virtual bool Active() const = 0;
    virtual void SetActive(bool active) = 0;
    // Seconds left in the turn.
    virtual float Value() const = 0;
    virtual void SetValue(float secondsLeft) = 0;
    // Opponent pieces this player has captured.
    virtual void SetKill(std::int32_t kills) = 0;
    virtual ::UnitType UnitType() const = 0;
    virtual void SetUnitType(::UnitType type) = 0;
};

}  // namespace Game
