#include "platform/services/random.h"

namespace Platform {

RandomEngine& Random() {
    static RandomEngine engine{std::random_device{}()};
    return engine;
}

void SeedRandom(std::uint32_t seed) { Random().seed(seed); }

int RandomRange(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Random());
}

float RandomRange(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(Random());
}

float RandomValue() { return RandomRange(0.0f, 1.0f); }

}  // namespace Platform
