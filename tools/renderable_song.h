#pragma once

#include <cstdint>
#include <string>

#include "song/song_loader.h"

// loadPlayableSongFile with the tool's library, and then refused with the song's name when the
// whole-song buffers (or, given `windowSamples`, a window of at least that
// many samples: streamMemoryNeed) and the copies of its instruments would
// not fit in the memory the system can give (rendering would fail later, or
// the system would run out of memory first); `stereo` counts the whole-song
// stereo sides' buffers too.
bool loadRenderableSongFile(const std::string& path, LoadedSong& input, std::string& error, bool stereo = false,
                            std::uint32_t windowSamples = 0);
