#pragma once

#include <string>

#include "song/song_loader.h"

// loadPlayableSongFile with the tool's library, and then refused with the song's name when the
// whole-song buffers would not fit in the memory the system can give (the
// renderer would refuse it too, later and without the name).
bool loadRenderableSongFile(const std::string& path, LoadedSong& input, std::string& error);
