#pragma once

#include <cstddef>
#include <cstdint>

// The stereo sides as frames, left then right, as a two-channel stream or
// file holds them: `count` samples of each side into 2 x `count` samples.
inline void interleaveSides(const std::int16_t* left, const std::int16_t* right, std::size_t count,
                            std::int16_t* frames)
{
    for (std::size_t i = 0; i < count; ++i) {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
}
