#pragma once

// The files of the library in the source tree, and songs loaded from them
// with the library's instruments.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "song/instrument_library.h"
#include "song/song_loader.h"

namespace library_files {

inline const std::string folder = VORNEL_LIBRARY_DIR;

// The names (without .txt) in a part of the library, sorted.
inline std::vector<std::string> names(const std::string& part)
{
    std::vector<std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(folder + "/" + part)) {
        if (item.path().extension() == ".txt") {
            found.push_back(item.path().stem().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

inline std::string path(const std::string& part, const std::string& name)
{
    return folder + "/" + part + "/" + name + ".txt";
}

inline std::string text(const std::string& part, const std::string& name)
{
    std::ifstream file(path(part, name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline const FolderLibrary& library()
{
    static const FolderLibrary instance({folder});
    return instance;
}

// Loads a library file as a song, its `library "NAME"` from the library.
inline bool load(const std::string& part, const std::string& name, LoadedSong& loaded, std::string& error)
{
    return loadSongFile(path(part, name), loaded, error, &library());
}

}  // namespace library_files
