#pragma once
// Secrets of the account service: session tickets and realtime tokens are long random values
// from the operating system's generator, and only their SHA-256 digests are stored, so a copy
// of the database opens no session.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace AccountRules {

// Fills the bytes with random values. The default reads the kernel's generator; tests may
// set their own (deterministic ids make failures reproducible).
using RandomSource = std::function<void(unsigned char* bytes, std::size_t count)>;
RandomSource OperatingSystemRandom();

// `bytes` random bytes as lower-case hex (2 characters per byte).
std::string RandomHex(const RandomSource& random, std::size_t bytes);

std::array<std::uint8_t, 32> Sha256(std::string_view data);
// The digest as lower-case hex: what the stores keep in place of a secret.
std::string Sha256Hex(std::string_view data);

// Compares two texts in a time that does not depend on where they first differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace AccountRules
