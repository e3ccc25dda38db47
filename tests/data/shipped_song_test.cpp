// The song the players carry: the layout of its block, the shape of its
// instrument trees, its patterns, and that data/song.txt compiles to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "player/embedded_song.h"
#include "sequencer/sequencer.h"
#include "song/song_limits.h"
#include "song/song_reader.h"
#include "song/song_text.h"
#include "song/song_writer.h"
#include "support/test_names.h"
#include "synth/envelopes.h"
#include "synth/oscillator.h"
#include "synth/simple_nodes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected length of the embedded block. The last byte fact also counts back from it.
constexpr std::uint32_t shippedLength = 4954;

Bytes embeddedBytes()
{
    // A fresh copy of the embedded array on each call.
    return Bytes(embeddedSong, embeddedSong + embeddedSongLength);
}

Bytes bytesAt(std::uint32_t offset, std::size_t count)
{
    const Bytes block = embeddedBytes();
    // A range that runs past the end gives an empty vector, so a fact with a bad offset fails its
    // comparison instead of reading out of bounds. For example, offset 4950 with count 5 reaches
    // 4955, which is more than 4954.
    if (offset + count > block.size()) {
        return {};
    }
    return Bytes(block.begin() + offset, block.begin() + offset + count);
}

std::unique_ptr<Song> readEmbeddedSong()
{
    SongReader reader(embeddedSong, embeddedSongLength);
    // Each test reads its own Song, so no state passes from one test to another.
    return readSong(reader);
}

// Every node of a tree, parents before children.
void forEachNode(const Instrument* node, const std::function<void(const Instrument&)>& visit)
{
    // Empty inputs are skipped, so visit sees only the nodes that exist, depth first.
    if (node == nullptr) {
        return;
    }
    visit(*node);
    for (const Instrument* input : node->inputs) {
        forEachNode(input, visit);
    }
}

bool isOscillator(const Instrument& node)
{
    // The same range that TypeCode::sine to TypeCode::square covers in the engine.
    return node.typeCode >= 7 && node.typeCode <= 10;
}

// ---------------------------------------------------------------- block bytes

TEST(ShippedSongBlock, Is4954BytesLong)
{
    EXPECT_EQ(embeddedSongLength, shippedLength);
}

// One expectation about the block: a label, the offset, and the bytes expected there.
struct ByteFact {
    const char* what;
    std::uint32_t offset;
    Bytes bytes;
};

// Lets gtest name a failing parameter by its label and offset instead of dumping its bytes.
void PrintTo(const ByteFact& fact, std::ostream* out)
{
    *out << fact.what << " at byte " << fact.offset;
}

class ShippedSongBytes : public testing::TestWithParam<ByteFact> {};

TEST_P(ShippedSongBytes, HoldTheGivenValues)
{
    const ByteFact& fact = GetParam();
    // An out-of-range slice comes back empty and fails here.
    EXPECT_EQ(bytesAt(fact.offset, fact.bytes.size()), fact.bytes) << fact.what << " at byte " << fact.offset;
}

Bytes patternZeroStart()
{
    // The two bytes that the slide test reads first at byte 378, then eight 0x55 bytes, then five
    // more.
    Bytes start = {0x40, 0x0f};
    start.insert(start.end(), 8, 0x55);
    start.insert(start.end(), {0x03, 0x28, 0x01, 0x01, 0x02});
    return start;
}

// Each case is named by testNameOf of its label. The last fact sits seventeen bytes before the
// end.
INSTANTIATE_TEST_SUITE_P(
    Layout, ShippedSongBytes,
    testing::Values(
        ByteFact{"four instruments", 0, {0x04}},
        ByteFact{"amplify, adsr, sine, triangle, square", 1, {0x05, 0x01, 0x07, 0x09, 0x0a}},
        ByteFact{"innermost oscillator", 5,
                 {0x0a, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xdc, 0x43, 0x02, 0x00,
                  0x00, 0x00, 0x80, 0x3f}},
        ByteFact{"first ADSR's parameters", 65,
                 {0x28, 0x02, 0x00, 0x00, 0xec, 0x0c, 0x00, 0x00, 0xcd, 0xcc, 0x74, 0x3f, 0xf6, 0x99, 0x00, 0x00,
                  0x1d, 0x15, 0x00, 0x00}},
        ByteFact{"first root's empty inputs 1 to 3", 85, {0x00, 0x00, 0x00}},
        ByteFact{"first root's gain", 88, {0x0a, 0x1a, 0xa5, 0x3e}},
        ByteFact{"second tree's root", 92, {0x05}},
        ByteFact{"eleven patterns", 377, {0x0b}},
        ByteFact{"pattern 0 header, track 0 mask, rows 0 and 2", 378, patternZeroStart()},
        ByteFact{"order, tempo and master volume", shippedLength - 17,
                 {0x0d, 0x00, 0x01, 0x05, 0x0a, 0x07, 0x02, 0x08, 0x09, 0x06, 0x07, 0x00, 0x03, 0x04, 0x64, 0x00,
                  0x50}}),
    [](const auto& info) { return testNameOf(info.param.what); });

TEST(ShippedSongBlock, RecordsEndWhereTheNextBegins)
{
    SongReader reader(embeddedSong, embeddedSongLength);
    ASSERT_EQ(reader.readByte(), 4);
    std::vector<std::uint32_t> ends;
    for (int i = 0; i < 4; ++i) {
        // A null tree means the reader stopped partway through a record, and the recorded
        // positions would be wrong.
        InstrumentTree tree = readInstrument(reader);
        ASSERT_NE(tree, nullptr);
        // The reader's position after a tree is where the next record starts.
        ends.push_back(reader.position);
    }
    // Byte 92 is where the "second tree's root" fact expects code 0x05, and byte 377 is where the
    // pattern count fact sits.
    EXPECT_EQ(ends.front(), 92u) << "the second tree begins at byte 92";
    EXPECT_EQ(ends.back(), 377u) << "the pattern count is at byte 377";
    EXPECT_FALSE(reader.failed);
}

TEST(ShippedSongBlock, FirstEffectIsTheLeadSlideInPatternZeroTrackThreeRowSeven)
{
    SongReader reader(embeddedSong, embeddedSongLength);
    // Byte 378 is where pattern 0 starts, just after the pattern count.
    reader.position = 378;
    ASSERT_EQ(reader.readByte(), 64);
    ASSERT_EQ(reader.readByte(), 0x0f);
    std::vector<PatternCell> track(64);
    for (int t = 0; t < 3; ++t) {
        // readTrack parses all of tracks 0 to 2 and moves the reader past them. None of their
        // cells may carry an effect.
        readTrack(reader, track);
        for (const PatternCell& cell : track) {
            EXPECT_EQ(cell.effects[0].command, 0) << "track " << t;
            EXPECT_EQ(cell.effects[1].command, 0) << "track " << t;
        }
    }
    // Track 3: its row mask, then the cells of the rows before row 7.
    std::uint8_t rowMask = reader.readByte();
    for (int i = 1; i < 8; ++i) {
        reader.readByte();
    }
    for (int row = 0; row < 7; ++row) {
        // A row has a stored cell only when its mask bit is set, so readCell is called only for
        // those rows.
        if ((rowMask >> row) & 1) {
            const PatternCell cell = readCell(reader);
            EXPECT_EQ(cell.effects[0].command, 0) << "row " << row;
            EXPECT_EQ(cell.effects[1].command, 0) << "row " << row;
        }
    }
    // Row 7 must have a cell for the bytes that follow to be its cell.
    ASSERT_TRUE((rowMask >> 7) & 1);
    // Row 7's cell is compared as raw bytes, not parsed.
    EXPECT_EQ(bytesAt(reader.position, 5), (Bytes{0x0b, 0x48, 0x03, 0x53, 0x29}));
}

// ---------------------------------------------------------------- the song read back

TEST(ShippedSong, ReadsWithItsCountsOrderTempoAndVolume)
{
    SongReader reader(embeddedSong, embeddedSongLength);
    const std::unique_ptr<Song> song = readSong(reader);
    ASSERT_NE(song, nullptr);
    // Reading must stop exactly at the end, with no bytes left over.
    EXPECT_EQ(reader.position, shippedLength) << "the master volume is the last byte";
    EXPECT_EQ(song->instrumentCount, 4);
    EXPECT_EQ(song->patternCount, 11);
    EXPECT_EQ(song->order, (std::vector<std::uint8_t>{0, 1, 5, 10, 7, 2, 8, 9, 6, 7, 0, 3, 4}));
    EXPECT_EQ(song->tempo, 100);
    EXPECT_EQ(song->masterVolume, 80);
    // The song must stay within the limits, so no message is expected.
    EXPECT_EQ(checkSongLimits(*song), "");
}

TEST(ShippedSong, FirstInstrumentIsTheRingModulatedBass)
{
    const std::unique_ptr<Song> song = readEmbeddedSong();
    ASSERT_NE(song, nullptr);
    // A null result from dynamic_cast means the root is not an Amplify node.
    const auto* root = dynamic_cast<const Instrument_Amplify*>(song->instruments[0].get());
    ASSERT_NE(root, nullptr);
    // bit_cast compares the exact bit pattern that was read, not a float that merely equals it.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(root->gain), 0x3ea51a0au);
    const auto* adsr = dynamic_cast<const Instrument_ADSR*>(root->inputs[0]);
    ASSERT_NE(adsr, nullptr);
    EXPECT_EQ(adsr->attack, 552u);
    EXPECT_EQ(adsr->decay, 3308u);
    EXPECT_EQ(adsr->sustain, 0.95625f);
    EXPECT_EQ(adsr->release, 39414u);
    EXPECT_EQ(adsr->gateLength, 5405u);

    const Instrument* sine = adsr->inputs[0];
    ASSERT_NE(sine, nullptr);
    // Each oscillator's input 0 is the next one: sine, then triangle, then square.
    const Instrument* triangle = sine->inputs[0];
    ASSERT_NE(triangle, nullptr);
    const auto* square = dynamic_cast<const Instrument_Osc*>(triangle->inputs[0]);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(sine->typeCode, 7u);
    EXPECT_EQ(triangle->typeCode, 9u);
    EXPECT_EQ(square->typeCode, 10u);
    EXPECT_EQ(square->inputs[0], nullptr);
    EXPECT_EQ(square->harmonics[0], 1.0f);
    // Only the innermost square's first harmonic is nonzero.
    EXPECT_TRUE(std::all_of(square->harmonics.begin() + 1, square->harmonics.end(), [](float h) { return h == 0.0f; }));
}

TEST(ShippedSong, EveryInstrumentIsAmplifyOverAdsrOverSoundNodes)
{
    const std::unique_ptr<Song> song = readEmbeddedSong();
    ASSERT_NE(song, nullptr);
    for (std::size_t i = 0; i < song->instruments.size(); ++i) {
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        const Instrument* root = song->instruments[i].get();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->typeCode, 5u);
        const Instrument* adsr = root->inputs[0];
        ASSERT_NE(adsr, nullptr);
        EXPECT_EQ(adsr->typeCode, 1u);
        ASSERT_NE(adsr->inputs[0], nullptr) << "the envelope shapes a sound";
        // The amplify root and the envelope each use input 0 alone.
        for (int k = 1; k < 4; ++k) {
            EXPECT_EQ(root->inputs[k], nullptr);
            EXPECT_EQ(adsr->inputs[k], nullptr);
        }
        forEachNode(adsr->inputs[0], [](const Instrument& node) {
            EXPECT_NE(node.typeCode, 1u) << "no second envelope";
            EXPECT_NE(node.typeCode, 5u) << "no second gain stage";
            EXPECT_NE(node.typeCode, 6u) << "no Instrument_Interp";
        });
    }
}

TEST(ShippedSong, EveryOscillatorRunsAt440TimesItsPitchNode)
{
    const std::unique_ptr<Song> song = readEmbeddedSong();
    ASSERT_NE(song, nullptr);
    int oscillators = 0;
    for (const InstrumentTree& root : song->instruments) {
        forEachNode(root.get(), [&](const Instrument& node) {
            if (!isOscillator(node)) {
                return;
            }
            ++oscillators;
            // With ratio 1 at pitch 57, every oscillator sounds at 440 Hz there.
            EXPECT_EQ(static_cast<const Instrument_Osc&>(node).baseFrequency, 440.0f);
            // Input 1 must be a Pitch node.
            EXPECT_NE(dynamic_cast<const Instrument_Pitch*>(node.inputs[1]), nullptr);
        });
    }
    EXPECT_GE(oscillators, 6);
}

TEST(ShippedSong, InstrumentTwoIsAToneAndPlaysNote45At220Hz)
{
    const std::unique_ptr<Song> song = readEmbeddedSong();
    ASSERT_NE(song, nullptr);
    int oscillators = 0;
    forEachNode(song->instruments[1].get(), [&](const Instrument& node) {
        oscillators += isOscillator(node) ? 1 : 0;
        EXPECT_NE(node.typeCode, 11u) << "no noise in the tone instrument";
    });
    EXPECT_GE(oscillators, 1);

    // A note 45 tone repeats every 44100 / 220 samples: count its rising
    // zero crossings over one second, after the attack.
    const InstrumentTree voice(song->instruments[1]->cloneTree());
    voice->resetTree();
    NoteState state;
    // ratio(45) is 0.5, which gives 440 x 0.5 = 220 Hz.
    state.pitch = 45.0f;
    int crossings = 0;
    float previous = 0.0f;
    // 45100 samples: the first 1000 are skipped, and crossings are counted over the next 44100,
    // one second.
    for (int i = 0; i < 44100 + 1000; ++i) {
        const float value = voice->sample(state);
        // A rising crossing goes from a negative value to one at or above zero.
        if (i >= 1000 && previous < 0.0f && value >= 0.0f) {
            ++crossings;
        }
        previous = value;
    }
    // The margin of 1 allows for a crossing that falls just inside or outside the window's edges.
    EXPECT_NEAR(crossings, 220, 1);
}

TEST(ShippedSong, EveryNoteNamesOneOfTheFourInstruments)
{
    const std::unique_ptr<Song> song = readEmbeddedSong();
    ASSERT_NE(song, nullptr);
    for (std::size_t p = 0; p < song->patterns.size(); ++p) {
        for (int t = 0; t < channelCount; ++t) {
            const std::vector<PatternCell>& track = song->patterns[p]->tracks[t];
            for (std::size_t row = 0; row < track.size(); ++row) {
                // Only note values above 2 must name an instrument, and instrument numbers run
                // from 1 to 4.
                if (track[row].note > 2) {
                    EXPECT_GE(track[row].instrumentNumber, 1) << "pattern " << p << " track " << t << " row " << row;
                    EXPECT_LE(track[row].instrumentNumber, 4) << "pattern " << p << " track " << t << " row " << row;
                }
            }
        }
    }
}

TEST(ShippedSong, UsesEveryEffectLetter)
{
    const std::unique_ptr<Song> song = readEmbeddedSong();
    ASSERT_NE(song, nullptr);
    std::set<char> letters;
    for (const auto& pattern : song->patterns) {
        for (const auto& track : pattern->tracks) {
            for (const PatternCell& cell : track) {
                for (const EffectCommand& effect : cell.effects) {
                    // Command 0 is an empty effect slot.
                    if (effect.command != 0) {
                        letters.insert(static_cast<char>(effect.command));
                    }
                }
            }
        }
    }
    // The set must match exactly, so a letter that is missing or added fails.
    EXPECT_EQ(letters, (std::set<char>{'F', 'H', 'J', 'P', 'Q', 'S', 'V'}));
}

// The whole song, rendered as the players render it: no mix value wraps
// around, and the loudest sample lies between -3 and -0.3 dBFS.
TEST(ShippedSong, RendersWithoutWrapsAndPeaksJustBelowFullScale)
{
    const std::unique_ptr<Song> song = readEmbeddedSong();
    ASSERT_NE(song, nullptr);
    Sequencer sequencer;
    const RenderOutput output = sequencer.start(*song);
    ASSERT_TRUE(output.valid);
    // 13 is the length of the order and 64 the number of rows a pattern holds.
    EXPECT_EQ(output.sampleCount, 13u * 64u * 6u * 1102u);
    std::vector<std::int16_t> image(output.sampleCount);
    // stepRow renders one row per call until it returns false.
    while (stepRow(sequencer, image.data(), output)) {
    }
    double peak = 0.0;
    std::uint32_t wrapped = 0;
    for (float mix : sequencer.mixBuffer) {
        // This repeats convertMixSample's scaling and truncation but keeps the result as a double,
        // so a value past the int16 range is counted instead of wrapping.
        const double scaled = std::trunc(scaleMixSample(mix, song->masterVolume));
        wrapped += (scaled > 32767.0 || scaled < -32768.0) ? 1 : 0;
        peak = std::max(peak, std::fabs(scaled));
    }
    EXPECT_EQ(wrapped, 0u);
    // Relative to 32768: -3 dBFS is about 23198 and -0.3 dBFS about 31657, so the peak must fall
    // between those two values.
    const double peakDbfs = 20.0 * std::log10(peak / 32768.0);
    EXPECT_GE(peakDbfs, -3.0);
    EXPECT_LE(peakDbfs, -0.3);
}

// ---------------------------------------------------------------- the song text

TEST(ShippedSongText, CompilesToTheEmbeddedBlock)
{
    // Binary mode keeps the text's bytes, line endings included, exactly as they are on disk.
    std::ifstream file(VORNEL_SOURCE_DIR "/data/song.txt", std::ios::binary);
    ASSERT_TRUE(file) << "data/song.txt is missing";
    std::stringstream text;
    text << file.rdbuf();

    SongRecords records;
    TextError error;
    ASSERT_TRUE(parseSongText(text.str(), records, error))
        << "data/song.txt:" << error.line << ":" << error.column << ": " << error.message;
    const Bytes compiled = encodeBlock(records);
    const Bytes embedded = embeddedBytes();
    // The four-iterator form stops at the end of the shorter range. The sizes are checked
    // separately, and the message gives the first byte that differs.
    const auto mismatch = std::mismatch(compiled.begin(), compiled.end(), embedded.begin(), embedded.end());
    EXPECT_EQ(compiled.size(), embedded.size());
    EXPECT_TRUE(mismatch.first == compiled.end() && mismatch.second == embedded.end())
        << "first difference at byte " << (mismatch.first - compiled.begin());
}

}  // namespace
