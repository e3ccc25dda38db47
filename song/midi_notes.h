#pragma once

#include <cstdint>

// Where MIDI's notes stand among a song's: the same names, A-4 being key 69
// in MIDI and note 57 in a song (C-0, note 0, is key 12).
inline constexpr int midiKeyOffset = 12;

// The V parameter (0 to 255) that plays a note as loud as a MIDI velocity
// (0 to 127) asks: velocity x 255 / 127, rounded to the nearest.
inline constexpr std::uint8_t volumeOfVelocity(std::uint8_t velocity)
{
    return static_cast<std::uint8_t>((velocity * 255u * 2u + 127u) / (2u * 127u));
}
