// Writes seed songs for the fuzz corpora, each as a song text and as its
// block:
//   fuzz_seed_songs OUTDIR [SONG.txt ...]
// OUTDIR/text/NAME.txt and OUTDIR/block/NAME.bin for every song text given
// (and OUTDIR/midi/NAME.mid, the song exported as a MIDI file),
// and for generated songs: random trees of every node kind, patterns of
// notes, cuts and every effect letter, at tempos from 1 to 65535; and songs
// of the shapes a file may hold though a musician rarely writes them: sums
// of hundreds of oscillators with every harmonic, chains down to the
// deepest level a song may have, trees of thousands of nodes. The same
// songs on every run.
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "song/midi_export.h"
#include "song/song_limits.h"
#include "song/song_loader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/random_song.h"
#include "support/song_records_of.h"
#include "support/xorshift.h"

namespace {

// From a fixed seed, so that every run writes the same songs.
class Random : public Xorshift32 {
public:
    // The seed is fixed, so the sequence of draws, and with it every generated song, is the same
    // on each run.
    Random() : Xorshift32(2463534242u) {}
    // The bits of a float from `lowest` to `highest`, as a record holds it.
    std::uint32_t f32(float lowest, float highest)
    {
        // The draw is scaled by 1/65536, so the result sits on an even grid between lowest and
        // highest. For example, f32(20, 2000) with unit 0.5 gives the bits of 1010.0f, stored raw
        // because the record keeps floats as their bit patterns.
        const float unit = static_cast<float>(below(1u << 16)) / 65536.0f;
        return std::bit_cast<std::uint32_t>(lowest + unit * (highest - lowest));
    }
};

std::unique_ptr<NodeRecord> makeNode(Random& random, int depth)
{
    auto node = std::make_unique<NodeRecord>();
    // Type codes start at 1, and the switch below picks a value range for each code.
    node->typeCode = static_cast<std::uint8_t>(1 + random.below(11));
    // Recursion stops at depth 4, so a tree is at most five levels deep. Root inputs are filled
    // with chance(60) and deeper ones with chance(30), which makes trees thin out below the root.
    if (depth < 4) {
        for (auto& input : node->inputs) {
            if (random.chance(depth == 0 ? 60 : 30)) {
                input = makeNode(random, depth + 1);
            }
        }
    }
    for (int i = 0; i < fixedValueCount(node->typeCode); ++i) {
        std::uint32_t value = 0;
        switch (node->typeCode) {
        case 1:  // attack, decay, sustain, release, gate
            // For type 1, index 2 is stored as float bits while the other indexes are plain
            // integers, so one record mixes both encodings.
            value = i == 2 ? random.f32(0.0f, 1.0f) : random.below(i == 4 ? 20000 : 5000);
            break;
        case 6:  // duration
            value = random.below(30000);
            break;
        case 7: case 8: case 9: case 10:  // base frequency
            value = random.f32(20.0f, 2000.0f);
            break;
        case 11:  // amplitude
            value = random.f32(0.0f, 3.0f);
            break;
        default:  // gain
            value = random.f32(-2.0f, 2.0f);
            break;
        }
        node->fixedValues.push_back(value);
    }
    // Each chosen optional entry sets bit j of presence and fills slot j. Unchosen slots keep
    // their default values and their presence bits stay clear.
    const int entries = optionalEntryCount(node->typeCode);
    for (int j = 0; j < entries; ++j) {
        if (random.chance(30)) {
            node->presence = static_cast<std::uint16_t>(node->presence | 1u << j);
            node->optionalValues[static_cast<std::size_t>(j)] = random.f32(-1.0f, 1.0f);
        }
    }
    return node;
}

CellRecord makeCell(Random& random, std::size_t instruments)
{
    static const char letters[] = "VHPQJSFX";
    CellRecord cell;
    cell.present = true;
    // Only the low four flag bits are used. Bit 0 keeps the note, bit 1 keeps the instrument, and
    // bits 2 and 3 switch on effect slots 0 and 1.
    cell.flags = static_cast<std::uint8_t>(random.below(16));
    // Notes 1 and 2 are drawn on their own branch, separate from the range that starts at 3, so
    // those two codes turn up far more often than any single ordinary note.
    cell.note = static_cast<std::uint8_t>(random.chance(20) ? 1 + random.below(2) : 3 + random.below(100));
    // The range is two wider than the instrument count, so cells also name instrument 0 and one
    // number past the last instrument.
    cell.instrumentNumber = static_cast<std::uint8_t>(random.below(static_cast<std::uint32_t>(instruments) + 2));
    for (std::size_t slot = 0; slot < 2; ++slot) {
        if ((cell.flags >> (2 + slot) & 1) != 0) {
            cell.effectCommand[slot] = static_cast<std::uint8_t>(letters[random.below(8)]);
            cell.effectParameter[slot] = static_cast<std::uint8_t>(random.below(256));
        }
    }
    // The note and instrument are always drawn and only cleared afterwards, so a cell whose flags
    // lack bit 0 or bit 1 stores 0 there.
    if ((cell.flags & 1) == 0) {
        cell.note = 0;
    }
    if ((cell.flags & 2) == 0) {
        cell.instrumentNumber = 0;
    }
    return cell;
}

SongRecords makeSong(Random& random)
{
    static const std::uint16_t tempos[] = {1, 7, 60, 100, 125, 300, 1000, 4000, 65535};
    SongRecords song;
    // Some instrument slots are left null, so songs also name instruments that have no tree.
    const std::uint32_t instruments = 1 + random.below(4);
    for (std::uint32_t i = 0; i < instruments; ++i) {
        song.instruments.push_back(random.chance(90) ? makeNode(random, 0) : nullptr);
    }
    const std::uint32_t patterns = 1 + random.below(3);
    for (std::uint32_t p = 0; p < patterns; ++p) {
        PatternRecord pattern;
        pattern.rowCount = static_cast<std::uint8_t>(1 + random.below(16));
        pattern.channelMask = static_cast<std::uint8_t>(random.below(256));
        for (std::size_t t = 0; t < pattern.tracks.size(); ++t) {
            // Every track gets rowCount empty cells first, so tracks that the mask leaves out
            // still match the pattern's length.
            pattern.tracks[t].assign(pattern.rowCount, CellRecord{});
            if ((pattern.channelMask >> t & 1) == 0) {
                continue;
            }
            for (CellRecord& cell : pattern.tracks[t]) {
                if (random.chance(40)) {
                    cell = makeCell(random, instruments);
                }
            }
        }
        song.patterns.push_back(std::move(pattern));
    }
    const std::uint32_t entries = 1 + random.below(4);
    for (std::uint32_t e = 0; e < entries; ++e) {
        // Order entries are drawn from the patterns just built, so each one names an existing
        // pattern.
        song.order.push_back(static_cast<std::uint8_t>(random.below(patterns)));
    }
    // The tempo table covers both ends of the 16-bit range as well as common values.
    song.tempo = tempos[random.below(std::size(tempos))];
    song.masterVolume = static_cast<std::uint8_t>(random.below(256));
    return song;
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    // The stream's state after the flush reports a failure to open as well as a failure to write.
    return static_cast<bool>(out.flush());
}

bool writeSong(const std::filesystem::path& folder, const std::string& name, const SongRecords& records)
{
    // With &&, the block file is not written if the text file fails, and the caller sees false in
    // either case.
    const std::vector<std::uint8_t> block = encodeBlock(records);
    return writeFile(folder / "text" / (name + ".txt"), writeSongText(records)) &&
           writeFile(folder / "block" / (name + ".bin"), std::string(block.begin(), block.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: fuzz_seed_songs OUTDIR [SONG.txt ...]\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // The three folders are created before any file is written. The non-error_code overload throws
    // if creation fails.
    std::filesystem::create_directories(folder / "text");
    std::filesystem::create_directories(folder / "block");
    std::filesystem::create_directories(folder / "midi");

    for (int i = 2; i < argc; ++i) {
        LoadedSong loaded;
        std::string error;
        // A song that fails to load ends the run with status 1, before any generated song is
        // written.
        if (!loadSongFile(argv[i], loaded, error)) {
            std::cerr << error << '\n';
            return 1;
        }
        // The name is the file name without its extension, so "songs/intro.txt" writes intro.txt,
        // intro.bin and intro.mid.
        const std::string name = std::filesystem::path(argv[i]).stem().string();
        std::ifstream in(argv[i], std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::vector<std::uint8_t> block = encodeBlock(loaded.records);
        // The text as written, comments and all.
        const std::string text = loaded.fromText ? original : writeSongText(loaded.records);
        if (!writeFile(folder / "text" / (name + ".txt"), text) ||
            !writeFile(folder / "block" / (name + ".bin"), std::string(block.begin(), block.end()))) {
            std::cerr << "cannot write " << name << '\n';
            return 1;
        }
        // The MIDI export runs only when checkSongLimits reports no problems. A song beyond the
        // limits still gets its text and block files, but no .mid file.
        if (checkSongLimits(*loaded.song).empty()) {
            const std::vector<std::uint8_t> midi = exportMidi(*loaded.song, {}).bytes;
            if (!writeFile(folder / "midi" / (name + ".mid"), std::string(midi.begin(), midi.end()))) {
                std::cerr << "cannot write " << name << '\n';
                return 1;
            }
        }
    }
    Random random;
    // The 24 songs come from one generator in sequence, so each song depends on the draws made for
    // every song before it.
    for (int i = 0; i < 24; ++i) {
        std::ostringstream name;
        name << "generated-" << i;
        if (!writeSong(folder, name.str(), makeSong(random))) {
            std::cerr << "cannot write " << name.str() << '\n';
            return 1;
        }
    }
    // Three shapes with seeds 0 to 2 make nine more songs, named like "wide-0". They come from
    // random_song with their own seeds rather than from the generator above.
    const std::pair<const char*, random_song::Shape> shapes[] = {
        {"wide", random_song::Shape::wide}, {"deep", random_song::Shape::deep}, {"huge", random_song::Shape::huge}};
    for (const auto& [shapeName, shape] : shapes) {
        for (std::uint32_t seed = 0; seed < 3; ++seed) {
            random_song::Options options;
            options.shape = shape;
            const std::string name = std::string(shapeName) + "-" + std::to_string(seed);
            if (!writeSong(folder, name, songRecordsOf(*random_song::randomSong(seed, options)))) {
                std::cerr << "cannot write " << name << '\n';
                return 1;
            }
        }
    }
    // Status 0 is returned only after every input song and every generated song has been written.
    return 0;
}
