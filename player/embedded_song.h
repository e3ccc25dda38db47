#pragma once

#include <cstdint>

// The song block that the program carries, generated at build time from the
// song chosen with VORNEL_SONG.
extern const std::uint8_t embeddedSong[];
extern const std::uint32_t embeddedSongLength;
