#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Size of the RIFF/WAVE header that precedes the samples.
inline constexpr std::size_t wavHeaderSize = 44;

// The 44-byte header of a mono 16-bit PCM WAV at 44100 samples per second
// holding sampleCount samples; all fields little-endian. The caller keeps
// sampleCount within the limits check so that 2n + 36 fits in 32 bits.
std::array<std::uint8_t, wavHeaderSize> wavHeader(std::uint32_t sampleCount);

// The header of a stereo 16-bit PCM WAV of `frames` sample pairs (left,
// right). 4 x frames + 36 must fit in 32 bits.
std::array<std::uint8_t, wavHeaderSize> stereoWavHeader(std::uint32_t frames);
