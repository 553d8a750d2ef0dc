#pragma once
// The one shared, seedable uniform random generator of the game. Everything that draws a
// random number (computer player, shuffles, fake players) uses it, so a seed replays a run.
#include <cstdint>
#include <random>

namespace Platform {

using RandomEngine = std::mt19937;

RandomEngine& Random();
void SeedRandom(std::uint32_t seed);

// Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
int RandomRange(int minInclusive, int maxExclusive);
// Uniform float in [minInclusive, maxInclusive].
float RandomRange(float minInclusive, float maxInclusive);
// Uniform float in [0, 1].
float RandomValue();

}  // namespace Platform
