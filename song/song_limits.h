#pragma once

#include <string>

#include "song/song.h"

// The limits a song must meet before it is rendered. Returns an empty
// string when the song meets them all, otherwise a one-line message that
// names the first limit it breaks.
std::string checkSongLimits(const Song& song);
