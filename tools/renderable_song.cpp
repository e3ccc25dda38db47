/*
 * Loads a song with the tool's library and refuses it, naming the song, when rendering it would
 * need more memory than the system can give.
 */
#include "tools/renderable_song.h"

#include "player/memory_budget.h"
#include "tools/library_location.h"

bool loadRenderableSongFile(const std::string& path, LoadedSong& input, std::string& error, bool stereo,
                            std::uint32_t windowSamples)
{
    if (!loadPlayableSongFile(path, input, error, &toolLibrary())) {
        return false;
    }
    // A window of 0 counts whole-song buffers; any other counts only that window.
    const RenderMemoryNeed need =
        windowSamples == 0 ? renderMemoryNeed(*input.song, stereo) : streamMemoryNeed(*input.song, windowSamples);
    const std::string shortage = memoryShortage(need, systemMemoryAvailable());
    if (!shortage.empty()) {
        error = input.name + ": " + shortage;
        return false;
    }
    return true;
}
