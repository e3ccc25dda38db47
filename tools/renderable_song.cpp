#include "tools/renderable_song.h"

#include "player/memory_budget.h"

bool loadRenderableSongFile(const std::string& path, LoadedSong& input, std::string& error)
{
    if (!loadPlayableSongFile(path, input, error)) {
        return false;
    }
    const std::string shortage = memoryShortage(renderMemoryNeed(*input.song), systemMemoryAvailable());
    if (!shortage.empty()) {
        error = input.name + ": " + shortage;
        return false;
    }
    return true;
}
