/*
 * Implements the "library" subcommand. It finds the library folders and fails with a hint when
 * there are none. Otherwise it prints the first folder, any further folders, and then the
 * instruments, example songs and templates in aligned columns. Everything is buffered and printed
 * at once, and the status reflects whether standard output took it.
 */
#include <algorithm>
#include <iostream>
#include <sstream>

#include "tools/commands.h"
#include "tools/library_listing.h"
#include "tools/library_location.h"

namespace {

void listPart(std::ostream& out, const std::vector<std::string>& folders, const std::string& part,
              const std::string& heading)
{
    const std::vector<LibraryEntry> entries = libraryEntries(folders, part);
    out << heading << " (" << entries.size() << "):\n";
    for (const LibraryEntry& entry : entries) {
        std::string name = "  " + entry.name;
        // The name column, including its two-space indent, is padded to 22 characters and always
        // keeps at least one space. A longer name shifts its row instead of being cut; for
        // example, "  bass-sub" (10 characters) is padded to 22.
        name.resize(std::max<std::size_t>(name.size() + 1, 22), ' ');
        std::string kind = entry.kind;
        // The kind column works the same way with a width of 9.
        kind.resize(std::max<std::size_t>(kind.size() + 1, 9), ' ');
        out << name << kind << entry.description << '\n';
    }
}

int listLibrary()
{
    const std::vector<std::string> folders = libraryFolders();
    if (folders.empty()) {
        std::cerr << "vornel: no instrument library was found (set VORNEL_LIBRARY to its folder)\n";
        return 1;
    }
    std::ostringstream out;
    // The front folder is searched first; the others follow under an aligned "and:" prefix.
    out << "library: " << folders.front() << '\n';
    for (std::size_t i = 1; i < folders.size(); ++i) {
        out << "    and: " << folders[i] << '\n';
    }
    listPart(out, folders, "instruments", "instruments, for instrument N = library \"NAME\"");
    listPart(out, folders, "songs", "example songs, for vornel new SONG.txt --from NAME");
    listPart(out, folders, "templates", "templates, for vornel new SONG.txt --from NAME");
    std::cout << out.str() << std::flush;
    return std::cout ? 0 : 1;
}

}  // namespace

void addLibraryCommand(CLI::App& app, int& status)
{
    auto* command = app.add_subcommand("library", "List the instrument library, the example songs and templates");
    command->footer("The library is looked for in each folder of VORNEL_LIBRARY (separated by ':', on Windows "
                    "';'), then in library/ beside the vornel program, in ../share/vornel/library from it (an "
                    "installed vornel), and in the source tree vornel was built from.");
    // `status` is captured by reference and must outlive the parsing that runs this callback.
    command->callback([&status] { status = listLibrary(); });
}
