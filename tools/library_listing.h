#pragma once

// What the library holds: its instruments, example songs and templates,
// each a song text whose first line reads "# NAME (KIND): DESCRIPTION".

#include <string>
#include <vector>

struct LibraryEntry {
    std::string name;  // the file name without .txt: what `library "NAME"` and --from take
    std::string kind;  // drums, bass, lead, ... for instruments; song; template
    std::string description;
    std::string path;
};

// The entries of one part of the library ("instruments", "songs" or
// "templates") over the folders; where two folders have the same name the
// first wins. Sorted by name.
std::vector<LibraryEntry> libraryEntries(const std::vector<std::string>& folders, const std::string& part);

// The path of NAME.txt in the first folder whose part has it; "" when none.
std::string findLibraryFile(const std::vector<std::string>& folders, const std::string& part,
                            const std::string& name);
