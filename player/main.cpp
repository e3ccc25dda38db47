// The entry point of both players. VORNEL_VERBOSE selects the build:
// 1 for vornel_player (progress on the console, a lead of 200 rows), 0 for
// vornel_quiet (silent, a lead of 10 rows). The command line is ignored.
#include <new>

#include "player/embedded_song.h"
#include "player/player.h"
#include "player/system_platform.h"

#ifndef VORNEL_VERBOSE
#error "VORNEL_VERBOSE must be defined as 1 or 0"
#endif

int main()
{
    const PlayerSettings settings = VORNEL_VERBOSE ? verbosePlayerSettings() : quietPlayerSettings();
    try {
        const auto platform = createSystemPlatform();
        return playSongBlock(embeddedSong, embeddedSongLength, *platform, settings);
    } catch (const std::bad_alloc&) {
        if (settings.errors != nullptr) {
            settings.errors->writeLine("not enough memory to play the song");
        }
        return 1;
    }
}
