#include "tools/renderable_song.h"

#include "player/memory_budget.h"
#include "tools/library_location.h"

bool loadRenderableSongFile(const std::string& path, LoadedSong& input, std::string& error, bool stereo)
{
    if (!loadPlayableSongFile(path, input, error, &toolLibrary())) {
        return false;
    }
    const std::string shortage = memoryShortage(renderMemoryNeed(*input.song, stereo), systemMemoryAvailable());
    if (!shortage.empty()) {
        error = input.name + ": " + shortage;
        return false;
    }
    return true;
}
