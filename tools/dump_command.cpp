/*
 * Registers the dump subcommand. It loads a song block or text without the playability check and
 * writes it out as song text, to standard output by default.
 */
#include <iostream>

#include "song/song_loader.h"
#include "tools/library_location.h"
#include "song/song_text.h"
#include "tools/commands.h"
#include "tools/output_file.h"
#include "tools/output_guard.h"

namespace {

struct DumpArguments {
    std::string song;
    std::string out = "-";
    bool force = false;
};

int dump(const DumpArguments& arguments)
{
    LoadedSong input;
    std::string error;
    if (!loadSongFile(arguments.song, input, error, &toolLibrary())) {
        std::cerr << error << '\n';
        return 1;
    }
    // The guard gets the input path, so writing over the song just read is refused unless --force
    // is given.
    if (!mayWriteOutput(arguments.out, arguments.song, Written::songText, arguments.force, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    // The text is rebuilt from the loaded records rather than copied from the input, which is why
    // the comments of a song text do not survive a dump.
    if (!writeOutputFile(arguments.out, writeSongText(input.records), error)) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

void addDumpCommand(CLI::App& app, int& status)
{
    // Static because the parser binds to its fields, which must outlive this function.
    static DumpArguments arguments;
    auto* command = app.add_subcommand("dump", "Turn a song block into song text");
    command->add_option("SONG", arguments.song, "Song block (or text) to read; - for standard input")->required();
    command->add_option("OUT", arguments.out, "Song text to write; standard output when left out or -");
    addForceFlag(*command, arguments.force);
    command->footer("Compiling the text gives back the same block, byte for byte, for every block "
                    "that 'vornel compile' wrote. The text may replace another song text, but not the "
                    "song read (a text dumped over itself loses its comments) unless --force is given.");
    command->callback([&status] { status = dump(arguments); });
}
