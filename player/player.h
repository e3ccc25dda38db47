#pragma once

#include <cstdint>

#include "player/platform.h"
#include "sequencer/line_output.h"

class Sequencer;
class WavImage;
struct RenderOutput;

// How the wait for the end of the sound decides that the song has played.
enum class WaitEnd {
    // floor(elapsed x 44100 / 1000) > n: as soon as the song's length has
    // passed (the verbose program).
    songLengthPassed,
    // elapsed x 44100 > n x 1000 + 44100: about one millisecond later (the
    // quiet program).
    oneMillisecondLater,
};

// What tells the two programs apart.
struct PlayerSettings {
    std::uint32_t leadRows = 200;
    WaitEnd waitEnd = WaitEnd::songLengthPassed;
    // "Rendered: ", "Playing: " and "Playback ended." lines; none when null.
    LineOutput* console = nullptr;
    // The one line about a song that cannot be played; none when null.
    LineOutput* errors = nullptr;
    // Also say on errors when no sound could be started (vornel play).
    bool reportSilentPlayback = false;
};

PlayerSettings verbosePlayerSettings();
PlayerSettings quietPlayerSettings();

// The programs' entry point: reads the song block, renders it into a WAV
// image in memory, plays the image while rendering ahead, and waits for the
// song's length to pass or for Escape. Returns 0, or 1 when the song is
// refused (cut short, unreadable, beyond the limits, or larger than the
// memory the platform can give) or its buffers cannot be allocated.
int playSongBlock(const std::uint8_t* block, std::uint32_t length, Platform& platform,
                  const PlayerSettings& settings);

// What the entry point does once the sequencer has started and the image
// is allocated: renders the lead into the image, starts the sound, renders
// the rest while it plays, waits for the song's length or Escape, says
// "Playback ended." and stops the sound. The caller then releases the image
// and the song.
void playStartedSong(Sequencer& sequencer, const RenderOutput& output, WavImage& image,
                     PlaybackPlatform& platform, const PlayerSettings& settings);

// Rows to render before the sound starts, when `rendered` rows of a song of
// `rows` rows of `rowSamples` samples took `renderMilliseconds`: as many as
// were rendered when rendering keeps ahead of the sound, else enough that
// the rest, rendered at that pace while the sound plays, is ready before
// the sound, which reads `aheadRows` ahead of what it plays, reaches it
// (and an eighth of the song more).
std::uint32_t rowsToRenderFirst(std::uint32_t rows, std::uint32_t rendered, std::uint32_t renderMilliseconds,
                                std::uint32_t rowSamples, std::uint32_t aheadRows);

// Writes "song refused: " and the reason on settings.errors, if any.
void reportRefusal(const PlayerSettings& settings, const char* reason);
