#pragma once

#include <cstdint>

#include "song/song.h"

// Bytes that rendering a song's instruments may hold at once, for the
// memory check before it is rendered (the whole-song buffers come on top):
// on every channel, the largest tree its cells name, copied into the
// channel and its release voice and, when the song retriggers (Q or J),
// into the copies that a row's retriggers cut off; the block renderer's
// working memory for the channel and its release voice in one block,
// counted twice (a block that outgrows the buffer at hand holds that
// buffer and the heap's memory it takes besides); and the renderer's own
// buffers and tables. An upper bound, roughly.
std::uint64_t instrumentRenderMemory(const Song& song);
