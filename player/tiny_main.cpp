// The size-first players (CMake option VORNEL_TINY): main.cpp's players
// with the engine's sample-by-sample path, no exceptions, RTTI or streams,
// and of the C++ runtime only the allocation (tiny_runtime.cpp). The build
// has checked the embedded song, so the check here does not fail, and the
// song's buffers are allocated without asking first how much memory there
// is. VORNEL_VERBOSE selects the program as for main.cpp; each system's
// start (tiny_platform_*.cpp) calls playEmbeddedSong.
#include <memory>

#include "player/embedded_song.h"
#include "player/player.h"
#include "player/system_platform.h"
#include "player/tiny_runtime.h"
#include "player/wav_image.h"
#include "sequencer/sequencer.h"
#include "song/playable_song.h"

#ifndef VORNEL_VERBOSE
#error "VORNEL_VERBOSE must be defined as 1 or 0"
#endif

int playEmbeddedSong()
{
    const PlayerSettings settings = VORNEL_VERBOSE ? verbosePlayerSettings() : quietPlayerSettings();
    outOfMemoryReport = settings.errors;
    SongRefusal refusal = SongRefusal::none;
    char problem[160];
    const std::unique_ptr<Song> song =
        readPlayableSong(embeddedSong, embeddedSongLength, refusal, problem, sizeof problem);
    if (!song) {
        reportRefusal(settings, problem);
        return 1;
    }
    const std::unique_ptr<PlaybackPlatform> platform = createPlaybackPlatform();
    Sequencer sequencer;
    sequencer.renderProgress = settings.console;
    sequencer.setRenderThreads(Sequencer::machineRenderThreads());
    const RenderOutput output = sequencer.start(*song);
    WavImage image(output.sampleCount);
    playStartedSong(sequencer, output, image, *platform, settings);
    return 0;
}
