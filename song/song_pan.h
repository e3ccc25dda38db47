#pragma once

#include <cstdint>

#include "song/song.h"

// The channels (bit 0 for channel 1) that the song's pan effect moves off
// the middle somewhere in its order list: a "P" set up with a parameter
// other than 80, by its own letter or by a letter that is no effect in a
// slot that holds it. With none, the stereo sides each equal the mono
// output.
std::uint8_t pannedChannels(const Song& song);
