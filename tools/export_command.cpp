/*
 * Registers the export subcommand, which loads a playable song and writes it as a Standard MIDI
 * File. exportSong gathers the library's instrument names and lets exportMidi build the bytes and
 * warnings. It then checks the output guard and writes; warnings are printed only after a
 * successful write.
 */
#include <iostream>

#include "song/library_trees.h"
#include "song/midi_export.h"
#include "song/song_loader.h"
#include "tools/commands.h"
#include "tools/library_listing.h"
#include "tools/library_location.h"
#include "tools/output_file.h"
#include "tools/output_guard.h"

namespace {

struct ExportArguments {
    std::string song;
    std::string out;
    bool midi = false;
    bool force = false;
};

int exportSong(const ExportArguments& arguments)
{
    LoadedSong input;
    std::string error;
    if (!loadPlayableSongFile(arguments.song, input, error, &toolLibrary())) {
        std::cerr << error << '\n';
        return 1;
    }
    std::vector<std::string> names;
    // Every instrument entry in the library folders is collected by name, then passed with the
    // song's records to libraryInstrumentNames, whose result goes to exportMidi.
    for (const LibraryEntry& entry : libraryEntries(libraryFolders(), "instruments")) {
        names.push_back(entry.name);
    }
    // The export is built before the output check, so a refused output still costs the conversion
    // but writes nothing.
    const MidiExport exported = exportMidi(*input.song, libraryInstrumentNames(input.records, names, toolLibrary()));
    if (!mayWriteOutput(arguments.out, arguments.song, Written::midiFile, arguments.force, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    // A char view over the exported bytes, as writeOutputFile takes.
    const std::string_view bytes(reinterpret_cast<const char*>(exported.bytes.data()), exported.bytes.size());
    if (!writeOutputFile(arguments.out, bytes, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    for (const std::string& warning : exported.warnings) {
        std::cerr << input.name << ": warning: " << warning << '\n';
    }
    return 0;
}

}  // namespace

void addExportCommand(CLI::App& app, int& status)
{
    static ExportArguments arguments;
    auto* command = app.add_subcommand("export", "Write a song as a MIDI file");
    // A required flag, so the command line must name the format.
    command->add_flag("--midi", arguments.midi, "As a Standard MIDI File (the one format there is)")->required();
    command->add_option("SONG", arguments.song, "Song text or block to read; - for standard input")->required();
    command->add_option("OUT", arguments.out, "MIDI file to write; - for standard output")->required();
    addForceFlag(*command, arguments.force);
    command->footer("One track for each song channel that plays notes (MIDI channels 1 to 8), the tempo and "
                    "a 4/4 time signature; notes from the row that starts them to their note-off, cut or "
                    "next note, the channel's volume (V) as velocity, and a program change for each library "
                    "instrument of a General MIDI family. What MIDI cannot carry (slides, retriggers) is "
                    "counted in a warning. Never written over the song read or a file that holds text, "
                    "unless --force is given. See docs/midi.md.");
    command->callback([&status] { status = exportSong(arguments); });
}
