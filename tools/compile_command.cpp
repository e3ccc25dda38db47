/*
 * Registers and runs the compile subcommand, which loads a song, reports its warnings and writes
 * its encoded block either as raw bytes or as C source. compile first checks the option
 * combination and the array name and returns 2 on a usage error. Then it loads the song and asks
 * the output guard before encoding, so a failed load or a refused output writes nothing and
 * returns 1.
 */
#include <iostream>

#include "song/song_loader.h"
#include "song/song_writer.h"
#include "tools/c_array.h"
#include "tools/commands.h"
#include "tools/library_location.h"
#include "tools/output_file.h"
#include "tools/output_guard.h"
#include "tools/warning_lines.h"

namespace {

// Filled by the command-line parser; the parser limits format to "block" or "c".
struct CompileArguments {
    std::string song;
    std::string out;
    bool ignoreLimits = false;
    std::string format = "block";
    std::string name;
    bool force = false;
};

int compile(const CompileArguments& arguments)
{
    std::string error;
    // Usage errors return 2, like the parser's own usage exits, and are caught before any file is
    // read.
    if (!arguments.name.empty() && arguments.format != "c") {
        std::cerr << "vornel compile: --name names the C array; it goes with --format c\n";
        return 2;
    }
    // The name is derived even for a raw block, but a problem with it is reported only with
    // --format c.
    const std::string arrayName = arguments.name.empty() ? cArrayName(arguments.out) : arguments.name;
    if (const std::string problem = cNameProblem(arrayName); arguments.format == "c" && !problem.empty()) {
        std::cerr << "vornel compile: --name " << arrayName << ": " << problem << '\n';
        return 2;
    }
    LoadedSong input;
    // With --ignore-limits the song is loaded without the playability check, so a song the player
    // would refuse can still be compiled.
    const bool loaded = arguments.ignoreLimits ? loadSongFile(arguments.song, input, error, &toolLibrary())
                                               : loadPlayableSongFile(arguments.song, input, error, &toolLibrary());
    if (!loaded) {
        std::cerr << error << '\n';
        return 1;
    }
    // Warnings are printed but never stop the write.
    printSongWarnings(std::cerr, input.name, *input.song);
    // The guard is told which kind of output is written, C text or a block, along with the input
    // path.
    if (!mayWriteOutput(arguments.out, arguments.song,
                        arguments.format == "c" ? Written::songBlockAsC : Written::songBlock, arguments.force, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    const std::vector<std::uint8_t> block = encodeBlock(input.records);
    const std::string source =
        arguments.format == "c" ? songBlockAsC(block, input.name, arrayName) : std::string();
    // Both views point into locals (source or block) that live until the write returns.
    const std::string_view bytes = arguments.format == "c"
                                       ? std::string_view(source)
                                       : std::string_view(reinterpret_cast<const char*>(block.data()), block.size());
    if (!writeOutputFile(arguments.out, bytes, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

void addCompileCommand(CLI::App& app, int& status)
{
    // Static so that the fields the parser binds to outlive this function; the callback reads them
    // after parsing without capturing them.
    static CompileArguments arguments;
    auto* command = app.add_subcommand("compile", "Turn a song text into a song block");
    command->add_option("SONG", arguments.song, "Song text (or block) to read; - for standard input")->required();
    command->add_option("OUT", arguments.out, "Song block to write; - for standard output")->required();
    command->add_flag("--ignore-limits", arguments.ignoreLimits,
                      "Write the block even if the song breaks the limits a player needs");
    command->add_option("--format", arguments.format,
                        "block (the default), or c: the block as a C array for a program to #include, "
                        "named vornel_song_ and OUT's file name unless --name is given")
        ->check(CLI::IsMember({"block", "c"}));
    command->add_option("--name", arguments.name,
                        "With --format c: the C array's name IDENT (IDENT_length holds its length)")
        ->type_name("IDENT");
    addForceFlag(*command, arguments.force);
    command->footer("The block is written whole or not at all, and never over the song text read nor "
                    "over another file that holds text, unless --force is given. A song that breaks the "
                    "limits (tempo 0, empty order list, ...) is refused unless --ignore-limits is given. "
                    "Warnings on standard error name what the song holds but almost surely by a slip "
                    "(a note on an instrument it does not define, an effect that changes nothing, a "
                    "pattern no order entry plays); the block is written all the same.");
    // status is captured by reference, so the caller's int must outlive the parse.
    command->callback([&status] { status = compile(arguments); });
}
