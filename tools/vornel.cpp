#include <iostream>
#include <new>

#include "tools/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"vornel: start, compile, inspect, render and play vornel songs.\n"
                 "A SONG is a song block or a song text; - means standard input or output."};
    app.require_subcommand(1);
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
