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

// The kind in a file's first line "# NAME (KIND): what it is", or "" when
// the line has another shape.
inline std::string headingKind(const std::string& text, const std::string& name)
{
    const std::string first = text.substr(0, text.find('\n'));
    const std::string start = "# " + name + " (";
    const std::size_t close = first.find("): ");
    if (first.rfind(start, 0) != 0 || close == std::string::npos || close < start.size() ||
        close + 3 >= first.size() || first[close + 3] == ' ') {
        return "";
    }
    const std::string kind = first.substr(start.size(), close - start.size());
    const bool lowerWord = !kind.empty() && std::all_of(kind.begin(), kind.end(), [](char c) {
        return c >= 'a' && c <= 'z';
    });
    return lowerWord ? kind : "";
}

// The name in a file's first line, the word after "# ".
inline std::string headingName(const std::string& text)
{
    const std::string first = text.substr(0, text.find('\n'));
    if (first.rfind("# ", 0) != 0) {
        return "";
    }
    return first.substr(2, first.find(' ', 2) - 2);
}

// Loads a library file as a song, its `library "NAME"` from the library.
inline bool load(const std::string& part, const std::string& name, LoadedSong& loaded, std::string& error)
{
    return loadSongFile(path(part, name), loaded, error, &library());
}

}  // namespace library_files
