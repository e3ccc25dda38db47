#pragma once

#include <cstdint>

// Samples a second of everything the engine renders, and of every output.
inline constexpr std::uint32_t sampleRate = 44100;
