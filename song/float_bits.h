#pragma once

#include <cstdint>
#include <cstring>

// The bits of a single-precision number and back, as std::bit_cast does;
// spelled with memcpy so that standard libraries without bit_cast build it.
inline float floatFromBits(std::uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline std::uint32_t bitsOfFloat(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
