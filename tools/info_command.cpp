/*
 * Implements the "info" subcommand, which loads one song and prints a report about it. The song
 * can be a text or a compiled block, and instruments are resolved from the tool's library. `info`
 * loads the song and sends load errors to standard error. `describe` writes the report to a string
 * stream: records with their byte offsets in the block, then tempo, volume, pan, length, limit
 * checks and warnings. The report is printed in one write, and the exit status is 1 when loading
 * or writing fails.
 */
#include <iostream>
#include <sstream>

#include "song/song_limits.h"
#include "song/song_loader.h"
#include "song/song_pan.h"
#include "song/song_text.h"
#include "song/song_warnings.h"
#include "tools/channel_list.h"
#include "tools/commands.h"
#include "tools/duration_text.h"
#include "tools/library_location.h"

namespace {

// The channels whose tracks a pattern stores, counted from 1.
std::string storedChannels(std::uint8_t mask)
{
    const std::string list = channelListText(mask);
    // An empty channel list becomes "no tracks" rather than the phrase "tracks for channels " with
    // nothing after it.
    return list.empty() ? "no tracks" : "tracks for channels " + list;
}

void describe(const LoadedSong& input, std::ostream& out)
{
    const SongRecords& records = input.records;
    const Song& song = *input.song;
    // For a text, offsets.size is the size of the block the text compiles to, so every offset
    // below refers to that block.
    out << "song: " << input.name << (input.fromText ? " (song text, compiles to " : " (song block, ")
        << input.offsets.size << " bytes)\n";

    out << "instruments: " << records.instruments.size() << '\n';
    for (std::size_t i = 0; i < records.instruments.size(); ++i) {
        // Instruments are numbered from 1 in the report, while patterns below keep their index
        // from 0.
        out << "  instrument " << i + 1 << " at byte " << input.offsets.instruments[i] << " = ";
        // A null instrument record prints as "empty"; the node text is expected to end its own
        // line, as "empty\n" does.
        out << (records.instruments[i] ? writeNodeText(*records.instruments[i], 2) : std::string("empty\n"));
    }

    out << "patterns: " << records.patterns.size() << '\n';
    for (std::size_t p = 0; p < records.patterns.size(); ++p) {
        const PatternRecord& pattern = records.patterns[p];
        out << "  pattern " << p << " at byte " << input.offsets.patterns[p] << ": "
            << static_cast<int>(pattern.rowCount) << " rows, " << storedChannels(pattern.channelMask) << '\n';
    }

    out << "order (" << records.order.size() << " entries, at byte " << input.offsets.order << "):";
    for (std::uint8_t entry : records.order) {
        out << ' ' << static_cast<int>(entry);
    }
    out << '\n';

    const std::uint32_t samplesPerTick = samplesPerTickAt(song.tempo);
    // A row is taken as six ticks; for example, 882 samples per tick prints 5292 per row.
    out << "tempo: " << song.tempo << " bpm, " << samplesPerTick << " samples per tick, " << 6 * samplesPerTick
        << " per row\n";
    out << "master volume: " << static_cast<int>(song.masterVolume) << " / 255\n";
    const std::uint8_t panned = pannedChannels(song);
    // A pan mask of 0 means that no channel is panned.
    out << "pan: "
        << (panned == 0 ? std::string("none (stereo gives two sides each equal to the mono output)")
                        : "channels " + channelListText(panned) + " (stereo differs from mono)")
        << '\n';
    const std::uint64_t samples = songSampleCount(song);
    out << "length: " << samples << " samples, " << durationText(samples) << " (m:ss.hh)\n";
    const std::string broken = checkSongLimits(song);
    // checkSongLimits returns an empty string when every limit is met, and a description
    // otherwise.
    out << "limits: " << (broken.empty() ? "met" : "broken: " + broken) << '\n';
    const std::vector<SongWarning> warnings = checkSongWarnings(song);
    // The count is shown only when there are warnings; each warning then follows on its own
    // indented line.
    out << "warnings: " << (warnings.empty() ? "none" : std::to_string(warnings.size())) << '\n';
    for (const SongWarning& warning : warnings) {
        out << "  " << songWarningText(warning) << '\n';
    }
}

int info(const std::string& path)
{
    LoadedSong input;
    std::string error;
    if (!loadSongFile(path, input, error, &toolLibrary())) {
        std::cerr << error << '\n';
        return 1;
    }
    // The report is buffered whole so that it reaches standard output in one write.
    std::ostringstream text;
    describe(input, text);
    std::cout << text.str() << std::flush;
    // Checking the stream after the flush turns a failed write, such as a closed pipe, into status
    // 1.
    return std::cout ? 0 : 1;
}

}  // namespace

void addInfoCommand(CLI::App& app, int& status)
{
    // The option binds to this variable by reference and the callback reads it after this function
    // returns, so the variable is static.
    static std::string song;
    auto* command = app.add_subcommand("info", "Describe a song: instruments, patterns, order, tempo, length, limits");
    command->add_option("SONG", song, "Song block or text; - for standard input")->required();
    command->footer("Byte offsets are positions in the song block (compiled first for a text). Warnings name "
                    "what the song may hold but almost surely holds by a slip: notes on instruments it does "
                    "not define, effects that change nothing, patterns no order entry plays.");
    // `status` is captured by reference, so the caller's int must outlive the parsing that runs
    // this callback.
    command->callback([&status] { status = info(song); });
}
