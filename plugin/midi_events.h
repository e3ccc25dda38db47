#pragma once

#include <cstdint>

#include "plugin/live_voices.h"

// The most events one block carries to the voices; more are dropped.
inline constexpr std::uint32_t maxLiveEvents = 512;

// The key event a MIDI message at `frame` is: a note-on (a velocity of 0
// is a note-off) or a note-off, on any channel. False for every other
// message (pitch bend, controllers such as the mod wheel, ...), which
// instrument mode ignores.
bool liveEventOf(std::uint32_t frame, const std::uint8_t* data, std::uint32_t size, LiveEvent& event);
