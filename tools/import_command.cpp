/*
 * Registers and runs the import subcommand, which turns a MIDI file into song text. importSong
 * parses the options, reads the file's bytes, decodes them with readMidiFile and converts them
 * with importMidi. Before anything is written, the resulting text is loaded with the song loader
 * and checked for playability. Then two guards run, one refusing any existing regular file and one
 * shared with the other commands, followed by the write. Warnings and a one-line summary go to
 * standard error afterwards, so standard output holds only the text when OUT is -.
 */
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "song/midi_file.h"
#include "song/midi_import.h"
#include "song/song_loader.h"
#include "tools/commands.h"
#include "tools/library_location.h"
#include "tools/output_file.h"
#include "tools/output_guard.h"

namespace {

// Far beyond any real MIDI file (a large orchestral score is a few hundred
// kB); keeps a wrong argument from filling memory.
constexpr std::size_t maxMidiSize = 16u * 1024u * 1024u;

struct ImportArguments {
    std::string midi;
    std::string out;
    int rowsPerBeat = 4;
    int rowsPerPattern = 64;
    std::string channels;
    std::string tracks;
    std::vector<std::string> instruments;
    bool force = false;
};

// Reads the whole file, or standard input for "-", in 64 KiB chunks. A short read ends the loop,
// and ferror tells a read error from the end of the file.
bool readMidiBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    const std::string name = path == "-" ? "<stdin>" : path;
#ifdef _WIN32
    if (path == "-") {
        _setmode(_fileno(stdin), _O_BINARY);  // a MIDI file is bytes
    }
#endif
    std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = name + ": " + std::strerror(errno);
        return false;
    }
    std::uint8_t buffer[65536];
    bool fine = true;
    while (fine) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file);
        bytes.insert(bytes.end(), buffer, buffer + count);
        // Checked after appending, so up to one chunk beyond the limit is held before giving up.
        if (bytes.size() > maxMidiSize) {
            error = name + ": larger than " + std::to_string(maxMidiSize / (1024 * 1024)) + " MiB; not a MIDI file to import";
            fine = false;
        } else if (count < sizeof buffer) {
            if (std::ferror(file) != 0) {
                error = name + ": " + std::strerror(errno);
                fine = false;
            }
            break;
        }
    }
    // Standard input is left open for the rest of the program.
    if (file != stdin) {
        std::fclose(file);
    }
    return fine;
}

// "1,3-5,10" into a mask of numbers 1 to `highest` (bit 0 for 1).
bool parseNumberList(const std::string& text, int highest, std::vector<bool>& taken, const char* what,
                     std::string& error)
{
    // Each comma-separated item is a number or a range; "1,3-5" with highest 16 sets entries 0, 2,
    // 3 and 4. A bad item fails the whole list and leaves taken partly filled.
    taken.assign(static_cast<std::size_t>(highest), false);
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        char extra = 0;
        // The trailing %c catches extra text: "3x" fills two fields and fails. In the single form,
        // the comma expression sets last to first, so one range check covers both forms.
        const bool read = dash == std::string::npos
                              ? std::sscanf(item.c_str(), "%d%c", &first, &extra) == 1 && (last = first, true)
                              : std::sscanf(item.c_str(), "%d-%d%c", &first, &last, &extra) == 2;
        // The character check refuses what %d would accept, such as a sign or leading spaces
        // ("+3", " 3"); first > last refuses "5-2".
        if (!read || item.find_first_not_of("0123456789-") != std::string::npos || first < 1 || last > highest ||
            first > last) {
            error = std::string("expected ") + what + " numbers 1 to " + std::to_string(highest) +
                    " separated by commas (ranges as 2-5), got '" + text + "'";
            return false;
        }
        // Overlapping items set the same entries again, which is harmless.
        for (int n = first; n <= last; ++n) {
            taken[static_cast<std::size_t>(n - 1)] = true;
        }
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// Copies the numeric options, then turns the lists and instrument choices into MidiImportOptions;
// an option left empty on the command line leaves its field as MidiImportOptions has it.
bool readOptions(const ImportArguments& arguments, MidiImportOptions& options, std::string& error)
{
    options.rowsPerBeat = arguments.rowsPerBeat;
    options.rowsPerPattern = arguments.rowsPerPattern;
    options.sourceName = arguments.midi == "-" ? "<stdin>" : arguments.midi;
    if (!arguments.channels.empty()) {
        std::vector<bool> channels;
        if (!parseNumberList(arguments.channels, 16, channels, "MIDI channel", error)) {
            return false;
        }
        // The 16-entry list becomes bit c for MIDI channel c + 1, so "10" sets bit 9.
        options.channels = 0;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            options.channels = static_cast<std::uint16_t>(options.channels | (channels[c] ? 1u << c : 0u));
        }
    }
    // Track numbers may go up to 65535 and are kept as a list with that many entries.
    if (!arguments.tracks.empty() && !parseNumberList(arguments.tracks, 65535, options.tracks, "track", error)) {
        return false;
    }
    for (const std::string& choice : arguments.instruments) {
        const std::size_t equals = choice.find('=');
        int channel = 0;
        char extra = 0;
        const std::string number = choice.substr(0, equals);
        const std::string name = equals == std::string::npos ? "" : choice.substr(equals + 1);
        // Accepts only digits before '=', a value of 1 to 16, and a name that isLibraryName
        // accepts; the %c again refuses trailing text.
        if (equals == std::string::npos || std::sscanf(number.c_str(), "%d%c", &channel, &extra) != 1 ||
            number.find_first_not_of("0123456789") != std::string::npos || channel < 1 || channel > 16 ||
            !isLibraryName(name)) {
            error = "--instrument: expected CH=NAME, a MIDI channel 1 to 16 and a library instrument, got '" +
                    choice + "'";
            return false;
        }
        std::string text;
        std::string source;
        std::string reason;
        // The instrument must also be found in the library now, so a missing one fails here rather
        // than in the later compile check.
        if (!toolLibrary().findInstrument(name, text, source, reason)) {
            error = "--instrument " + choice + ": " + reason;
            return false;
        }
        // A later choice for the same channel replaces an earlier one.
        options.instruments[static_cast<std::size_t>(channel - 1)] = name;
    }
    return true;
}

// A song text is never written over an existing file, as `new` does not.
bool mayCreate(const std::string& out, bool force, std::string& error)
{
    struct stat existing{};
    // Allowed when forced, for standard output, when stat fails (no such file), or when the path
    // is not a regular file.
    if (force || out == "-" || ::stat(out.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) {
        return true;
    }
    error = out + ": already exists; vornel import writes no song over another file (--force writes it all the same)";
    return false;
}

int importSong(const ImportArguments& arguments)
{
    MidiImportOptions options;
    std::string error;
    std::vector<std::uint8_t> bytes;
    // Options are checked before any bytes are read, so a bad option fails without consuming
    // standard input.
    if (!readOptions(arguments, options, error) || !readMidiBytes(arguments.midi, bytes, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    // The timing covers decoding, conversion and the compile check, but not reading the file or
    // writing the text.
    const auto started = std::chrono::steady_clock::now();
    MidiFile file;
    if (!readMidiFile(bytes.data(), bytes.size(), file, error)) {
        std::cerr << options.sourceName << ": " << error << '\n';
        return 1;
    }
    MidiImport imported;
    if (!importMidi(file, options, imported, error)) {
        std::cerr << options.sourceName << ": " << error << '\n';
        return 1;
    }
    // What is written must compile and play: the engine's own loader says so.
    LoadedSong song;
    // The text is loaded as song text under a name that marks it as imported, and it must also
    // pass the playability check.
    if (!loadSongBytes(options.sourceName + " as imported", std::vector<std::uint8_t>(imported.text.begin(), imported.text.end()),
                       SongForm::text, song, error, &toolLibrary()) ||
        !checkPlayable(song, error)) {
        std::cerr << options.sourceName << ": the imported song does not compile: " << error << '\n';
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // mayCreate runs first and refuses any existing regular file; the shared guard then checks the
    // output against the MIDI path that was read.
    if (!mayCreate(arguments.out, arguments.force, error) ||
        !mayWriteOutput(arguments.out, arguments.midi, Written::songText, arguments.force, error) ||
        !writeOutputFile(arguments.out, imported.text, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    // Printed only after the write has succeeded.
    for (const std::string& warning : imported.warnings) {
        std::cerr << options.sourceName << ": warning: " << warning << '\n';
    }
    char timing[64];
    std::snprintf(timing, sizeof timing, " (imported in %.0f ms)", seconds * 1000.0);
    std::cerr << options.sourceName << ": " << imported.summary << "; " << countText(imported.rows) << " rows, "
              << countText(imported.text.size()) << " bytes of text" << timing << '\n';
    return 0;
}

}  // namespace

void addImportCommand(CLI::App& app, int& status)
{
    // Static so that the parser's bindings stay valid after this function returns.
    static ImportArguments arguments;
    auto* command = app.add_subcommand("import", "Make a song text from a MIDI file");
    command->add_option("MIDI", arguments.midi, "MIDI file to read (format 0 or 1); - for standard input")
        ->required();
    command->add_option("OUT", arguments.out, "Song text to write; - for standard output")->required();
    command->add_option("--rows-per-beat", arguments.rowsPerBeat, "Rows a quarter note (default 4)")
        ->check(CLI::Range(1, 32));
    command->add_option("--rows-per-pattern", arguments.rowsPerPattern, "Rows a pattern (default 64)")
        ->check(CLI::Range(1, 255));
    command->add_option("--channels", arguments.channels, "MIDI channels to take, 1 to 16 (default: all)")
        ->type_name("LIST");
    command->add_option("--tracks", arguments.tracks, "MIDI tracks to take, counted from 1 (default: all)")
        ->type_name("LIST");
    // Repeatable: each occurrence adds one CH=NAME string, which readOptions checks later.
    command->add_option("--instrument", arguments.instruments,
                        "Library instrument for a MIDI channel, as CH=NAME (repeatable; on channel 10 the "
                        "notes then play as notes, not drums)")
        ->type_name("CH=NAME");
    addForceFlag(*command, arguments.force);
    command->footer("Notes are quantised to the nearest row; the song takes the file's first tempo. Each "
                    "MIDI channel gets as many song channels as it sounds notes at once; where more than 8 "
                    "sound at once the softest, then shortest notes are dropped. The choices are comments at "
                    "the top of the text; a summary line on standard error says how many notes were kept. "
                    "Never writes over an existing file unless --force is given. See docs/midi.md.");
    command->callback([&status] { status = importSong(arguments); });
}
