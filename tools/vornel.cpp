#include <algorithm>
#include <iostream>
#include <new>

#include "tools/commands.h"
#include "tools/nearest_name.h"

namespace {

// A first word that is no command is named, with the command it most likely
// meant (CLI11 would only say that a command is required).
bool knownCommand(CLI::App& app, const std::string& word)
{
    std::vector<std::string> names;
    for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
        names.push_back(command->get_name());
    }
    if (word.empty() || word[0] == '-' || std::find(names.begin(), names.end(), word) != names.end()) {
        return true;
    }
    const std::string nearest = nearestName(word, names);
    std::cerr << "vornel: unknown command '" << word << "'; ";
    if (nearest.empty()) {
        std::cerr << "the commands are";
        for (const std::string& name : names) {
            std::cerr << ' ' << name;
        }
        std::cerr << " (vornel --help)\n";
    } else {
        std::cerr << "did you mean '" << nearest << "'?\n";
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"vornel: start, compile, inspect, render and play vornel songs, and bring them from and to MIDI files.\n"
                 "A SONG is a song block or a song text; - means standard input or output."};
    app.require_subcommand(1);
    app.set_version_flag("--version", "vornel " VORNEL_TOOL_VERSION, "Print the version and exit");
    // Options begin with '-' everywhere: on Windows a path such as
    // /tmp/song.wav is a path, not an option.
    app.allow_windows_style_options(false);
    int status = 0;
    addCompileCommand(app, status);
    addDumpCommand(app, status);
    addInfoCommand(app, status);
    addRenderCommand(app, status);
    addPlayCommand(app, status);
    addNewCommand(app, status);
    addLibraryCommand(app, status);
    addImportCommand(app, status);
    addExportCommand(app, status);
    if (argc > 1 && !knownCommand(app, argv[1])) {
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    } catch (const std::bad_alloc&) {
        std::cerr << "vornel: not enough memory\n";
        return 1;
    }
    return status;
}
