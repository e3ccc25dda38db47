#pragma once

#include <cstdint>

// One effect of a pattern cell: the letter and the two nibbles of its
// parameter byte.
struct EffectCommand {
    std::uint8_t command = 0;  // ASCII letter, 0 for none
    std::uint8_t paramHigh = 0;
    std::uint8_t paramLow = 0;
};
