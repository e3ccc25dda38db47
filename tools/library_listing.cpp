/*
 * Lists the text files in one part of the library across several folders. When two folders hold
 * the same name, the first folder in the list wins. Each entry's kind and description are parsed
 * from the file's first line, and a std::map keeps the result in name order. findLibraryFile looks
 * up a single name in the same folder order.
 */
#include "tools/library_listing.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "song/instrument_library.h"

namespace {

// Fills kind and description from the first line; an entry without that
// line still lists, with what its name says.
void readHeading(LibraryEntry& entry)
{
    // A file that cannot be opened yields an empty line, so kind and description keep the empty
    // values they were given at 316.
    std::ifstream file(entry.path);
    std::string line;
    std::getline(file, line);
    const std::string head = "# " + entry.name + " (";
    const std::size_t close = line.find("): ");
    // For example, name "bass-sub" with the line "# bass-sub (bass): Deep sine" gives kind "bass"
    // and description "Deep sine". Requiring close > head.size() rejects an empty kind. The first
    // "): " in the line is the one used.
    if (line.rfind(head, 0) == 0 && close != std::string::npos && close > head.size()) {
        entry.kind = line.substr(head.size(), close - head.size());
        entry.description = line.substr(close + 3);
    }
}

}  // namespace

std::vector<LibraryEntry> libraryEntries(const std::vector<std::string>& folders, const std::string& part)
{
    std::map<std::string, LibraryEntry> found;
    for (const std::string& folder : folders) {
        std::error_code error;
        // With the error_code overload, a missing part folder gives an empty range instead of
        // throwing.
        for (const auto& item : std::filesystem::directory_iterator(folder + "/" + part, error)) {
            const std::filesystem::path& path = item.path();
            const std::string name = path.stem().string();
            // Folders are visited in order, so the count check lets an earlier folder's file win
            // over a later one with the same name.
            if (path.extension() != ".txt" || !isLibraryName(name) || found.count(name) != 0) {
                continue;
            }
            LibraryEntry entry{name, "", "", path.string()};
            readHeading(entry);
            found.emplace(name, std::move(entry));
        }
    }
    std::vector<LibraryEntry> entries;
    // std::map iterates in key order, so the entries come out sorted by name byte by byte.
    for (auto& [name, entry] : found) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string findLibraryFile(const std::vector<std::string>& folders, const std::string& part,
                            const std::string& name)
{
    // Names that isLibraryName rejects give "" before any path is built.
    if (!isLibraryName(name)) {
        return "";
    }
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + part + "/" + name + ".txt";
        // A file counts as found when it can be opened for reading.
        if (std::ifstream(path)) {
            return path;
        }
    }
    return "";
}
